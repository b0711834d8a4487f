// Form sections in a frame on the headless display: the case shown per selector value (a choice
// view followed at once, a variable only on load), values typed into a hidden case kept but never
// stored, a value with no case hiding every card, and sections nested in a case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlBench.h"
#include "form/FormTesting.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"

namespace {

using namespace formtest;

class FormSectionTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form_ = createForm(frame->window, nullptr, false);
  }
  void TearDown() override {
    if (IWindow* outer = windowOf(form_.get()))
      outer->destroy();
    form_ = nullptr;
    ControlTest::TearDown();
  }
  void show() { place(windowOf(form_.get()), Rect(0, 0, 400, 300)); }
  // Which cards of the section have the visible style, as "01" strings.
  static std::string shownCards(FormSection* section) {
    std::string out;
    for (ref_ptr<FormCase> const& c : section->cases())
      out += c->pane->getWindow()->hasVisibleStyle() ? "1" : "0";
    return out;
  }

  ref_ptr<Form> form_;
};

TEST_F(FormSectionTest, TheSelectorPicksTheCaseThatIsShownValidatedAndStored) {
  ref_ptr<ChoiceStub> kind = new ChoiceStub(1);
  form_->addView(kind);
  FormSection* section = form_->addSection(kind);
  ASSERT_NE(section->getCardPane(), nullptr);
  EXPECT_EQ(form_->getFormPane()->rows().size(), 1u) << "the choice stub has no windows; the section is wide";
  EXPECT_EQ(form_->getFormPane()->rows()[0].extra.get(), windowOf(section->getCardPane()));
  section->addCase(0);
  ref_ptr<RowView> none = new RowView("none", true, true);
  section->addView(none);
  section->addCase(1);
  ref_ptr<RowView> gateway = new RowView("gateway", true, true, false);
  section->addView(gateway, "via");
  EXPECT_EQ(section->getPane(), section->cases()[1]->pane.get());
  EXPECT_EQ(section->getPane()->rows().size(), 1u);
  show();
  form_->load();
  settle();
  EXPECT_EQ(shownCards(section), "01");
  EXPECT_EQ(none->loads, 1) << "hidden cases are refreshed with the section";
  EXPECT_EQ(gateway->loads, 1);

  struct Step {
    char const* what;
    uint32_t value;
    char const* cards;
    bool valid;
    bool changed;
    int noneStores;
    int gatewayStores;
  } const steps[] = {
      // The shown case's invalid view makes the form invalid; nothing is stored.
      {"case 1 shown, its view invalid", 1, "01", false, true, 0, 0},
      // Switching shows case 0 at once; the invalid value typed into case 1 stays there unstored.
      {"case 0 shown", 0, "10", true, false, 1, 0},
      // A value with no case hides every card, validates and stores nothing.
      {"no case", 7, "00", true, false, 1, 0},
  };
  gateway->changed = true;
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    kind->set(step.value);
    settle();
    EXPECT_EQ(shownCards(section), step.cards);
    EXPECT_EQ(section->isValid(), step.valid);
    EXPECT_EQ(form_->isChanged(), step.changed);
    EXPECT_EQ(form_->apply(true), step.valid);
    EXPECT_EQ(none->stores, step.noneStores);
    EXPECT_EQ(gateway->stores, step.gatewayStores);
  }
  EXPECT_TRUE(gateway->changed) << "the hidden case keeps the user's input";
  kind->set(1);
  EXPECT_EQ(std::string(form_->errorText().c_str()), "text gateway");
}

TEST_F(FormSectionTest, AVariableSelectorChangesOnlyOnLoadAndSectionsNest) {
  uint32_t outerValue = 2, innerValue = 5;
  FormSection* outer = form_->addSection(&outerValue);
  outer->addCase(1);
  outer->addCase(2);
  FormSection* inner = outer->addSection(&innerValue);
  EXPECT_EQ(outer->getPane()->rows().size(), 1u) << "the nested section is a wide row of the last case";
  inner->addCase(4);
  ref_ptr<RowView> four = new RowView("four", true, true);
  inner->addView(four);
  inner->addCase(5);
  ref_ptr<RowView> five = new RowView("five", true, true);
  inner->addView(five);
  show();
  EXPECT_EQ(shownCards(outer), "10") << "the first case shows until a load";
  form_->load();
  settle();
  EXPECT_EQ(shownCards(outer), "01");
  EXPECT_EQ(shownCards(inner), "01");
  outerValue = 1;
  innerValue = 4;
  settle();
  EXPECT_EQ(shownCards(outer), "01") << "a variable tells nobody of its change";
  EXPECT_TRUE(form_->apply(true));
  EXPECT_EQ(five->stores, 1);
  EXPECT_EQ(four->stores, 0);
  form_->refresh();
  settle();
  EXPECT_EQ(shownCards(outer), "10");
  EXPECT_EQ(shownCards(inner), "10");
  form_->store();
  EXPECT_EQ(five->stores, 1) << "the inner section lies in a hidden case now";
  EXPECT_EQ(four->stores, 0);
}

}  // namespace
