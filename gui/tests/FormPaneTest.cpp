// The form pane: the label column (none without labels, lined up with a nested form), the last
// row stretching to the bottom, hidden rows taking no room, stretch off, row insertion and
// removal, and the rows' state saved by position.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/layout/FormPane.h"
#include "gui/window/WindowClasses.h"

namespace {

// Takes what is offered between its least and most size; keeps one value between runs when it
// is registered.
class Field : public RefCountedAs<IWindowHandler>, public IPersistent {
 public:
  Field(Point least, Point most) : least_(least), most_(most) {}
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  Point getPreferredSize(int w, int h) override {
    // No hint, or a negative one, gives the least size, and unboundedSize or more gives the most.
    // Any other hint is answered as it stands. For 50 to 80: 0 gives 50, unboundedSize gives 80,
    // and 300 gives 300.
    auto axis = [](int hint, int lo, int hi) { return hint <= 0 ? lo : hint >= unboundedSize ? hi : hint; };
    return Point{axis(w, least_.x, most_.x), axis(h, least_.y, most_.y)};
  }
  // Lets go of the registration as soon as the window is destroyed, without waiting for the last
  // reference to the field.
  void onDestroy() override { registration = nullptr; }
  // Each call is logged, so an empty list means that load was not called at all. A message without
  // "v" would log 0.
  void load(OldMessage const& message) override { loads.push_back(message.getU32("v", 0)); }
  void save(OldMessage& message) override { message.setU32("v", value); }

  ref_ptr<Window> window;
  // Null unless a test registers the field. Only registered fields have state for the form to
  // save.
  ref_ptr<PersistentDependence> registration;
  uint32_t value = 0;
  std::vector<uint32_t> loads;

 private:
  Point least_, most_;
};

class FormPaneTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    host_ = widget("host");
    ASSERT_TRUE(host_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    host_->window->setRect(nullptr, Rect(0, 0, 600, 400), 0);
    form_ = createFormPane(host_->window);
    ASSERT_TRUE(form_);
  }
  void TearDown() override {
    // The form and the fields are released before the base fixture tears down what they were built
    // on.
    form_ = nullptr;
    fields_.clear();
    guitest::GuiTest::TearDown();
  }
  // By default a field has no upper limit on either axis. The parent must be the form that is to
  // lay the field out, or the host for a window outside any row.
  Field* field(IBase* parent, Point least, Point most = Point{unboundedSize, unboundedSize}) {
    fields_.push_back(new Field(least, most));
    fields_.back()->window =
        createCanvasWindow(parent, fields_.back(), WS_CHILD | WS_VISIBLE, 0, false, false);
    return fields_.back();
  }
  // Least and most are equal, so the size asked for is the same with no hint and with an unbounded
  // one.
  Field* label(Point size) { return field(form_, size, size); }
  void place(Rect const& r) { form_->getWindow()->setRect(nullptr, r, 0); }

  guitest::TestWidget* host_ = nullptr;
  ref_ptr<FormPane> form_;
  std::vector<ref_ptr<Field>> fields_;
};

Rect rectOf(Field* f) {
  // The rectangle is relative to the parent window, so rectangles from two different forms cannot
  // be compared directly.
  return f->window->getRect();
}

TEST_F(FormPaneTest, WithoutLabelsThereIsNoLabelColumnAndTheLastRowStretches) {
  Field* first = field(form_, Point{50, 20});
  Field* last = field(form_, Point{50, 20});
  // The arguments are label, control, extra and reference row. A null reference appends the row at
  // the end.
  form_->insertRowAfter(nullptr, first, nullptr, nullptr);
  form_->insertRowAfter(nullptr, last, nullptr, nullptr);
  place(Rect(0, 0, 200, 150));
  // The value includes the left margin of 12, which is all that remains when no row has a label.
  EXPECT_EQ(form_->getLabelWidth(), 12);
  // The margins are 12 at the left and top and 11 at the right and bottom, with 6 between rows. So
  // the right edge is 200 - 11 = 189, the first row ends at 12 + 20 = 32, the second starts at 38,
  // and the bottom is 150 - 11 = 139.
  EXPECT_EQ(rectOf(first), Rect(12, 12, 189, 32)) << "the minimum height, the column's width";
  EXPECT_EQ(rectOf(last), Rect(12, 38, 189, 139)) << "down to the bottom margin";
  form_->setStretch(false);
  EXPECT_EQ(form_->getPreferredSize(0, 0), (Point{12 + 50 + 11, 12 + 20 + 6 + 20 + 11}));
}

TEST_F(FormPaneTest, LabelsFormOneRightAlignedColumnAndExtrasFollowTheControl) {
  Field* l1 = label(Point{30, 14});
  Field* c1 = field(form_, Point{50, 20});
  Field* l2 = label(Point{44, 14});
  Field* c2 = field(form_, Point{40, 10});
  // At 16 the extra is taller than its row's control (10) and label (14), so it sets that row's
  // least height in the preferred size below.
  Field* x2 = label(Point{16, 16});
  form_->insertRowAfter(l1, c1, nullptr, nullptr);
  form_->insertRowAfter(l2, c2, x2, nullptr);
  // This changes only the preferred size. In the layout the last row still reaches the bottom
  // margin, as the rectangles below show.
  form_->setStretch(false);
  place(Rect(0, 0, 200, 150));
  EXPECT_EQ(form_->getLabelWidth(), 12 + 44);
  // The wider label, 44, puts the column's right edge at 56. This one starts at 56 - 30 = 26 and
  // is centred on its control: 12 + (20 - 14) / 2 = 15.
  EXPECT_EQ(rectOf(l1), Rect(26, 15, 56, 29));
  // Controls start 6 after the label column, at 62. Without an extra, the control runs to the
  // right margin.
  EXPECT_EQ(rectOf(c1), Rect(62, 12, 189, 32));
  // The last row: its control as high as the room left, its label and extra centred on it.
  int height = 139 - 38;
  EXPECT_EQ(rectOf(l2), Rect(12, 38 + (height - 14) / 2, 56, 38 + (height - 14) / 2 + 14));
  // The control gives up the extra's 16 and a gap of 6: 127 - 22 = 105 wide, so it ends at 167 and
  // the extra starts at 173.
  EXPECT_EQ(rectOf(c2), Rect(62, 38, 62 + 127 - 16 - 6, 139));
  EXPECT_EQ(rectOf(x2).left, 62 + 127 - 16 - 6 + 6);
  EXPECT_GE(form_->getPreferredSize(unboundedSize, unboundedSize).x, unboundedSize)
      << "a maximum query answers the fields' maximum";
  // The widest control row is the second: its control and its extra widget with the gap.
  EXPECT_EQ(form_->getPreferredSize(0, 0), (Point{12 + 44 + 6 + 40 + 6 + 16 + 11, 12 + 20 + 6 + 16 + 11}));
}

TEST_F(FormPaneTest, AHiddenControlTakesNoRoomAndHidesItsLabelAndExtra) {
  Field* l1 = label(Point{30, 14});
  Field* c1 = field(form_, Point{50, 20});
  Field* x1 = label(Point{10, 10});
  Field* c2 = field(form_, Point{50, 20}, Point{50, 20});
  form_->insertRowAfter(l1, c1, x1, nullptr);
  form_->insertRowAfter(nullptr, c2, nullptr, nullptr);
  // Only the control is hidden by hand. Its label and extra must follow from the layout.
  c1->window->show(false);
  form_->setStretch(false);
  place(Rect(0, 0, 200, 150));
  EXPECT_EQ(rectOf(l1), Rect());
  EXPECT_EQ(rectOf(c1), Rect());
  EXPECT_EQ(rectOf(x1), Rect());
  // The gap between rows goes with the hidden row. Otherwise this would be 18, or 38 with the
  // row's own height.
  EXPECT_EQ(rectOf(c2).top, 12) << "the next row starts at the top";
  EXPECT_EQ(form_->getPreferredSize(0, 0).y, 12 + 20 + 11);
}

TEST_F(FormPaneTest, StretchRaisesThePreferredSizeToTheOfferOnlyWhenOn) {
  form_->insertRowAfter(nullptr, field(form_, Point{50, 20}, Point{80, 20}), nullptr, nullptr);
  // Stretch is on from the start, so the whole offer is answered although the field wants at most
  // 80 by 20.
  EXPECT_EQ(form_->getPreferredSize(300, 200), (Point{300, 200}));
  form_->setStretch(false);
  EXPECT_EQ(form_->getPreferredSize(unboundedSize, unboundedSize), (Point{12 + 80 + 11, 12 + 20 + 11}));
}

TEST_F(FormPaneTest, NestedFormsLineUpTheirLabelColumns) {
  Field* outerLabel = label(Point{60, 14});
  Field* outerField = field(form_, Point{50, 20}, Point{50, 20});
  ref_ptr<FormPane> inner = createFormPane(form_.get());
  // With no margins of its own, the inner form's labels can line up by column width alone.
  inner->setMargins(0, 0, 0, 0);
  inner->setStretch(false);
  Field* innerLabel = field(inner.get(), Point{30, 14}, Point{30, 14});
  Field* innerField = field(inner.get(), Point{50, 20}, Point{50, 20});
  inner->insertRowAfter(innerLabel, innerField, nullptr, nullptr);
  form_->insertRowAfter(outerLabel, outerField, nullptr, nullptr);
  // A wide row also covers the label column, so the inner form has room there for its own labels.
  form_->insertWideRowAfter(inner.get(), nullptr);
  place(Rect(0, 0, 300, 200));
  Rect innerRect = inner->getWindow()->getRect();
  // Inner rectangles are relative to the inner form, so its left edge is added first. The outer
  // label is the wider, 60 against 30, so the shared edge is at 12 + 60 = 72 and the inner column
  // has to widen to meet it.
  EXPECT_EQ(innerRect.left + rectOf(innerLabel).right, rectOf(outerLabel).right);
  EXPECT_EQ(innerRect.left + rectOf(innerField).left, rectOf(outerField).left);
}

TEST_F(FormPaneTest, RowsAreInsertedByReferenceAndLeaveWhenEmpty) {
  Field* a = field(form_, Point{10, 10});
  Field* b = field(form_, Point{10, 10});
  Field* c = field(form_, Point{10, 10});
  Field* stray = field(host_->window, Point{10, 10});
  Field* l = label(Point{5, 5});
  form_->insertRowAfter(nullptr, a, nullptr, nullptr);
  form_->insertRowBefore(nullptr, b, nullptr, stray);  // no row holds it: appended
  // Traced: a is appended, b is appended after it because stray is in no row, and c goes before b,
  // which gives a, c, b.
  form_->insertRowBefore(l, c, nullptr, b);
  auto controls = [this] {
    std::vector<IWindow*> out;
    for (FormRow const& row : form_->rows())
      out.push_back(row.control.get());
    return out;
  };
  EXPECT_EQ(controls(), (std::vector<IWindow*>{a->window, c->window, b->window}));
  form_->removeWindow(l->window);
  EXPECT_EQ(form_->rows().size(), 3u) << "a row keeps its control without its label";
  // The row is found by its control, which is how a label can be put back after it has been
  // removed.
  form_->setRowLabel(c, l);
  EXPECT_EQ(form_->rows()[1].label.get(), static_cast<IWindow*>(l->window.get()));
  // Nothing tells the form to drop the row; it must notice that the window is gone.
  a->window->destroy();
  EXPECT_EQ(controls(), (std::vector<IWindow*>{c->window, b->window}))
      << "a destroyed only member takes its row";
}

TEST_F(FormPaneTest, StateIsSavedByRowPositionAndEmptyStateIsNotPassedOn) {
  Field* plain = field(form_, Point{10, 10});
  Field* kept = field(form_, Point{10, 10});
  Field* third = field(form_, Point{10, 10});
  for (Field* f : {plain, kept, third})
    form_->insertRowAfter(nullptr, f, nullptr, nullptr);
  kept->registration = createPersistentDependence(kept, kept);
  third->registration = createPersistentDependence(third, third);
  kept->value = 7;
  third->value = 9;
  EXPECT_EQ(getPersistent(form_.get()), static_cast<IPersistent*>(form_.get()));
  OldMessage saved;
  form_->save(saved);
  // The first field has no registration, so its position is left out. The numbering still counts
  // it, and the next field is saved under field-1.
  EXPECT_FALSE(saved.find("field-0"));
  EXPECT_EQ(saved.getCompactMessage("field-1").getU32("v"), 7u);
  EXPECT_EQ(saved.getCompactMessage("field-2").getU32("v"), 9u);

  // The rows shift: the state under field-2 goes to whatever control is third now.
  form_->removeWindow(plain->window);
  Field* newcomer = field(form_, Point{10, 10});
  newcomer->registration = createPersistentDependence(newcomer, newcomer);
  form_->insertRowAfter(nullptr, newcomer, nullptr, nullptr);
  // The rows are now kept, third, newcomer. So field-0 goes to kept, field-1 with its 7 to third,
  // and field-2 with its 9 to newcomer.
  OldMessage stored = saved;
  // Stores a message that is present but empty, a different case from a position that is absent.
  stored.setCompactMessage("field-0", OldMessage());
  form_->load(stored);
  EXPECT_EQ(kept->loads, (std::vector<uint32_t>{})) << "an empty stored message is not passed on";
  EXPECT_EQ(third->loads, (std::vector<uint32_t>{7}));
  EXPECT_EQ(newcomer->loads, (std::vector<uint32_t>{9}));
}

}  // namespace
