// The track select composites: the time-interval field's positions and labels ("default", the
// presets in range, an unlabelled last position), values that are and are not presets, the
// slider moved onto a preset and past the last one, the default list of a list field, the edit
// composite following typing and the slider, and a disabled composite ignoring its parts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "drawing/FontManager.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Edit.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditView.h"
#include "platform/Loop.h"

namespace {

class CompositeFires : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++fired; }
  int fired = 0;
};

class TrackCompositeTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    registerObjectTypes();
    peer_.emplace();
    ASSERT_TRUE(peer_->ready());
    peer_->connect();
    ASSERT_TRUE(peer_->runUntilState(2));
    std::string dir = "/usr/share/fonts/truetype/dejavu/";
    peer_->session->setFontManager(ref_ptr<FontManager>(new FontManager(
        vector<string>{(dir + "DejaVuSans.ttf").c_str(), (dir + "DejaVuSans-Bold.ttf").c_str()})));
    host_ = widget("host");
    ASSERT_TRUE(host_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
    host_->window->setRect(nullptr, Rect(0, 0, 600, 200), 0);
    fires_ = new CompositeFires;
  }
  void TearDown() override {
    control_ = nullptr;
    field_ = nullptr;
    host_->window->destroy();
    platform::pumpUntilIdle();
    peer_.reset();
    guitest::GuiTest::TearDown();
  }
  template <class T>
  T* make(Field* field) {
    field_ = field;
    control_ = field->createControl(host_->window);
    control_->changeEvent()->addListener(fires_);
    return static_cast<T*>(control_.get());
  }
  // The slider moved by the user to a position: its value set, then its change told.
  static void moveSlider(TrackSelect* slider, double position) {
    vector<double> v = slider->value();
    v[2] = position;
    slider->setValue(&v);
    static_cast<Dependee*>(slider->changeEvent())->fire(nullptr);
  }

  std::optional<testing_session::SessionPeer> peer_;
  guitest::TestWidget* host_ = nullptr;
  ref_ptr<Field> field_;
  ref_ptr<ValueControl> control_;
  ref_ptr<CompositeFires> fires_;
};

std::string comboText(TrackSelectWithCombo* composite) {
  auto* view = static_cast<ComboView*>(composite->comboView());
  return view->getCombo()->getText().c_str();
}

TEST_F(TrackCompositeTest, TheProbeIntervalFieldOffersItsPresetsWithADefault) {
  uint32_t interval = 0;
  auto* composite = make<TrackSelectWithCombo>(
      createTrackSelectComboField("Probe Interval", &interval, peer_->session, 1, 86400, true));
  TrackSelect* slider = composite->slider();
  ASSERT_TRUE(slider);
  // The slider gets its positions with the first value.
  uint32_t first = 0;
  composite->setValue(&first);
  EXPECT_EQ(slider->value()[0], 0);
  EXPECT_EQ(slider->value()[1], 19) << "default, 18 presets from 1 s to 1 day, and one past them";
  std::vector<std::string> names = {"default", "1s",  "2s",  "5s", "10s", "15s", "30s", "1m",  "2m", "5m",
                                    "10m",     "15m", "30m", "1h", "2h",  "3h",  "6h",  "12h", "1d", ""};
  for (unsigned i = 0; i < names.size(); ++i)
    EXPECT_EQ(std::string(slider->labelLayout()->formatValue(double(i)).c_str()), names[i])
        << "position " << i;

  ref_ptr<IConvertor> seconds = newTimeIntervalConvertor(1, 86400, 1);
  struct Case {
    uint32_t value;
    double position;
  } cases[] = {{300, 9}, {301, 19}, {1, 1}, {86400, 18}};
  for (Case const& c : cases) {
    uint32_t v = c.value;
    composite->setValue(&v);
    EXPECT_EQ(slider->value()[2], c.position) << c.value;
    EXPECT_EQ(comboText(composite), std::string(seconds->toString(&v).c_str())) << c.value;
    uint32_t out = 0;
    composite->getValue(&out);
    EXPECT_EQ(out, c.value);
  }

  // The user moves the slider onto "1h": the combo shows an hour, one change from the composite.
  fires_->fired = 0;
  moveSlider(slider, 13);
  uint32_t out = 0;
  composite->getValue(&out);
  EXPECT_EQ(out, 3600u);
  EXPECT_EQ(fires_->fired, 1);
  // Past the last preset nothing else changes and nothing fires.
  moveSlider(slider, 19);
  composite->getValue(&out);
  EXPECT_EQ(out, 3600u);
  EXPECT_EQ(fires_->fired, 1);
}

TEST_F(TrackCompositeTest, AListFieldWithoutPresetsTakesTheDefaultListInItsRange) {
  uint32_t count = 5;
  auto* composite = make<TrackSelectWithCombo>(
      createTrackSelectComboListField("Tries", &count, peer_->session, 1, 100, false, {}));
  TrackSelect* slider = composite->slider();
  composite->setValue(&count);
  std::vector<std::string> offered = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                      "10", "12", "14", "16", "18", "20", "25", "50", "100"};
  EXPECT_EQ(slider->value()[1], double(offered.size()));
  for (unsigned i = 0; i < offered.size(); ++i)
    EXPECT_EQ(std::string(slider->labelLayout()->formatValue(double(i)).c_str()), offered[i]) << i;
  EXPECT_EQ(makePresets({7, 3}), (vector<uint32_t>{7, 3})) << "a list of its own is kept as it is";
  // A value the convertor refuses puts the slider past the last preset and makes the composite
  // invalid with the view's message.
  auto* view = static_cast<ComboView*>(composite->comboView());
  view->getCombo()->setText("many");
  view->onChanged(nullptr);
  EXPECT_FALSE(composite->isValid());
  EXPECT_FALSE(composite->errorText().empty());
  EXPECT_EQ(slider->value()[2], double(offered.size()));
}

// A value the field's view refuses is reported under the field's name: the inner combo or edit
// view was made without one, and the status bar read "Error in  - time interval ... expected".
TEST_F(TrackCompositeTest, ConversionErrorsNameTheirField) {
  uint32_t value = 0;
  struct Case {
    char const* name;
    Field* field;
  } const cases[] = {
      {"Label Refresh Interval",
       createTrackSelectComboField("Label Refresh Interval", &value, peer_->session, 1, 86400, false)},
      {"Probe Down Count",
       createTrackSelectComboListField("Probe Down Count", &value, peer_->session, 1, 100, false, {})},
      {"Scale", createTrackSelectEditField("Scale", &value, peer_->session, 1, 1000)},
  };
  for (Case const& c : cases) {
    ref_ptr<Field> field = c.field;
    ASSERT_TRUE(field->createWidget(host_->window, nullptr)) << c.name;
    value = 0;
    field->load();
    IView* inner = nullptr;
    if (auto* combo = dynamic_cast<TrackSelectWithCombo*>(field->getControl()))
      inner = combo->comboView();
    else if (auto* edit = dynamic_cast<TrackSelectWithEdit*>(field->getControl()))
      inner = edit->editView();
    ASSERT_TRUE(inner) << c.name;
    // The edit box shows a loaded value as it is: a text it cannot read is typed instead.
    if (auto* edit = dynamic_cast<EditView*>(inner))
      edit->getEdit()->setText("12abc");
    ASSERT_FALSE(inner->isValid()) << c.name;
    std::string const head = std::string("Error in ") + c.name + " - ";
    string title, text;
    inner->describeError(title, text, false);
    EXPECT_EQ(std::string(title.c_str()), std::string("Error in ") + c.name);
    EXPECT_EQ(std::string(text.c_str()).substr(0, head.size()), head) << text.c_str();
    if (!field->isValid()) {
      field->describeError(title, text, false);
      EXPECT_EQ(std::string(text.c_str()).substr(0, head.size()), head) << text.c_str();
    }
  }
}

TEST_F(TrackCompositeTest, TheEditCompositeFollowsTypingAndTheSlider) {
  uint32_t scale = 0;
  auto* composite =
      make<TrackSelectWithEdit>(createTrackSelectEditField("Scale", &scale, peer_->session, 1, 1000));
  auto* view = static_cast<EditView*>(composite->editView());
  Edit* edit = view->getEdit();
  ASSERT_TRUE(edit);
  uint32_t v = 5;
  composite->setValue(&v);
  EXPECT_EQ(std::string(edit->getText().c_str()), "5");
  EXPECT_EQ(composite->slider()->value()[2], 5);

  fires_->fired = 0;
  edit->setText("20");
  EXPECT_EQ(composite->slider()->value()[2], 20) << "typing moves the slider";
  EXPECT_GE(fires_->fired, 1);

  fires_->fired = 0;
  moveSlider(composite->slider(), 300);
  EXPECT_EQ(std::string(edit->getText().c_str()), "300") << "the slider writes the edit box";
  EXPECT_EQ(fires_->fired, 1);
  composite->getValue(&v);
  EXPECT_EQ(v, 300u);

  // Disabled: the parts still take input, but the composite ignores it.
  composite->setEnabled(false);
  fires_->fired = 0;
  edit->setText("40");
  EXPECT_EQ(composite->slider()->value()[2], 300);
  moveSlider(composite->slider(), 60);
  EXPECT_EQ(std::string(edit->getText().c_str()), "40");
  EXPECT_EQ(fires_->fired, 0);
}

// Each text typed into the edit composite's box, starting from 50: a text the integer view
// refuses leaves the slider where it was and the value as it was; a text the view corrects in
// place (beyond the maximum, or below a minimum that typing more digits cannot reach) moves the
// slider to the corrected value; the change event fires either way.
TEST_F(TrackCompositeTest, TheEditCompositeMovesTheSliderOnlyForTextsTheViewTakes) {
  struct Case {
    uint32_t minimum;
    uint32_t maximum;
    char const* typed;
    char const* shown;  // the box's text afterwards
    uint32_t value;     // the slider's position and the composite's value afterwards
  } const cases[] = {
      // Taken as typed.
      {1, 1000, "20", "20", 20},
      {1, 1000, " 30 ", " 30 ", 30},
      // Corrected by the view: beyond the maximum, and below a minimum of one digit (a text
      // without leading digits reads as 0, a negative number is below every range).
      {1, 1000, "5000", "1000", 1000},
      {1, 1000, "4294967296", "1000", 1000},
      {1, 1000, "many", "1", 1},
      {1, 1000, "0x10", "1", 1},
      {1, 1000, "-5", "1", 1},
      {10, 1000, "5000", "1000", 1000},
      // Refused: the slider and the value stay at 50.
      {1, 1000, "12abc", "12abc", 50},
      {1, 1000, "", "", 50},
      {1, 1000, "1 000", "1 000", 50},
      {10, 1000, "many", "many", 50},
      {10, 1000, "3", "3", 50},
      {10, 1000, "-5", "-5", 50},
      {0, 100, "many", "many", 50},
      {0, 100, "7%", "7%", 50},
      {0, 100, "-1", "-1", 50},
      {0, 100, "-4294967295", "-4294967295", 50},
  };
  for (Case const& c : cases) {
    std::string what =
        std::string(c.typed) + " in " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum);
    uint32_t scale = 0;
    auto* composite = make<TrackSelectWithEdit>(
        createTrackSelectEditField("Scale", &scale, peer_->session, c.minimum, c.maximum));
    Edit* edit = static_cast<EditView*>(composite->editView())->getEdit();
    ASSERT_TRUE(edit);
    uint32_t v = 50;
    composite->setValue(&v);
    fires_->fired = 0;
    edit->setText(c.typed);
    EXPECT_EQ(std::string(edit->getText().c_str()), c.shown) << what;
    EXPECT_EQ(composite->slider()->value()[2], double(c.value)) << what;
    EXPECT_GE(fires_->fired, 1) << what;
    uint32_t out = 0;
    composite->getValue(&out);
    EXPECT_EQ(out, c.value) << what;
    composite->getWindow()->destroy();
  }
}

}  // namespace
