// The combo box over a test enumeration: a pending selection that waits for its entry, the
// target chosen when the selected entry goes, a rename in a sorted box keeping the selection, a
// rename to the same name repainting nothing, typed text kept across changes, a reset keeping
// the selection and top row, resets that sort and measure only what is new and leave unchanged
// rows alone, the size of an empty box, the room given to the dropped list, and the dialog codes
// while the list is dropped.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BarsBench.h"
#include "GuiBench.h"
#include "base/CallbackList.h"
#include "gui/control/ComboBox.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/DialogCodes.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

// A small enumeration whose entries the test adds, renames and removes, telling its listeners.
class Names final : public IEnum {
 public:
  // The listener list exists from construction on, so a box can subscribe at once, even to an
  // enumeration that is still empty.
  Names() { listeners_.create(); }
  BaseObject* find(uint32_t id) override {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  // A null entry starts the walk. Otherwise upper_bound finds the smallest id above the given one,
  // so the walk ascends by unsigned id, whatever the order of the additions: ids added as 3, 0,
  // 0xFFFFFFFF, 5 come out as 0, 3, 5, 0xFFFFFFFF.
  BaseObject* next(BaseObject* entry) override {
    auto it = entry ? entries_.upper_bound(entry->getId()) : entries_.begin();
    return it == entries_.end() ? nullptr : it->second.get();
  }
  IBase* subscribe(EnumCallback callback) override { return listeners_.connect(callback); }

  // A quiet change reaches no listener. Tests use it to fill the enumeration before the box
  // exists, or to leave a change for a later reset to discover. Adding an id that is already
  // present replaces its object.
  void add(uint32_t id, const char* name, bool quiet = false) {
    entries_[id] = new BaseObject(id, name);
    if (!quiet)
      listeners_.fire(enum_change::added, entries_[id].get());
  }
  // The id must be present already: operator[] would otherwise insert a null pointer, and setName
  // would be called through it. The object stays the same, only its name changes.
  void rename(uint32_t id, const char* name, bool quiet = false) {
    entries_[id]->setName(name);
    if (!quiet)
      listeners_.fire(enum_change::changed, entries_[id].get());
  }
  // The entry leaves the map before the listeners hear of it, so one that walks the enumeration
  // during the callback no longer meets it. The local reference keeps the object alive until the
  // callback has returned.
  void remove(uint32_t id) {
    ref_ptr<BaseObject> gone = entries_[id];
    entries_.erase(id);
    listeners_.fire(enum_change::removed, gone.get());
  }
  void reset() { listeners_.fire(enum_change::reset, nullptr); }

 private:
  // Ordered by id, which makes id order the enumeration's order and therefore the row order of an
  // unsorted box filled from it.
  std::map<uint32_t, ref_ptr<BaseObject>> entries_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
};

class ComboBoxTest : public guitest::GuiTest {
 protected:
  // Only the parent window and an empty enumeration are made here. The box comes later from
  // make(), so that a test can first choose which entries it is created with.
  void SetUp() override {
    guitest::GuiTest::SetUp();
    dialog_ = widget("dialog");
    dialog_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    dialog_->window->setRect(nullptr, Rect(10, 10, 410, 310), 0);
    names_ = new Names;
  }
  // The box may never have been made, or may have lost its window already, hence both checks. It
  // goes before the base class takes down the windows beneath it.
  void TearDown() override {
    if (combo_ && combo_->getWindow())
      combo_->getWindow()->destroy();
    combo_ = nullptr;
    guitest::GuiTest::TearDown();
  }
  // Entries present now become rows during creation. The selection count is zeroed and the
  // listener attached only afterwards, so selections_ tells of events after creation and not of
  // the first selection. A test that calls this again destroys the former window itself.
  ComboBox* make(bool editable, bool sorted) {
    combo_ = createComboBox(dialog_->window, names_, editable, sorted, nullptr, -1, -1);
    combo_->getWindow()->setRect(nullptr, Rect(10, 10, 210, 31), 0);
    selections_ = 0;
    combo_->selectionEvent()->addListener(new guitest::FunctionListener([this](IEvent*) { ++selections_; }));
    return combo_;
  }
  // 0 is a valid entry id here, so an absent selection is reported as 0xDEAD, an id that none of
  // the tests adds.
  uint32_t selected() {
    uint32_t id = 0;
    return combo_->getSelectedId(&id) ? id : 0xDEAD;
  }
  // Asks the native control for its rows instead of the box's own bookkeeping, so comparing this
  // with rowIds() shows whether the two agree.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    HWND h = combo_->getWindow()->getHandle();
    int count = int(SendMessageW(h, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // CB_GETLBTEXT is told no buffer size, so a row's text with its terminator must fit 64
      // units. The narrowing below drops the high byte, which is harmless for the ASCII names used
      // here.
      char16_t text[64] = {};
      SendMessageW(h, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      std::string narrow;
      for (char16_t* c = text; *c; ++c)
        narrow += char(*c);
      out.push_back(narrow);
    }
    return out;
  }

  guitest::TestWidget* dialog_ = nullptr;
  ref_ptr<Names> names_;
  ref_ptr<ComboBox> combo_;
  int selections_ = 0;
};

TEST_F(ComboBoxTest, APendingSelectionWaitsForItsEntry) {
  names_->add(1, "alpha", true);
  make(false, false);
  EXPECT_EQ(selected(), 1u) << "list mode selects a row at once";
  EXPECT_EQ(selections_, 0) << "nothing the user did";
  // No entry has id 7 yet, so the request stays pending and the current row remains selected.
  combo_->setSelectedId(7);
  EXPECT_EQ(selected(), 1u);
  names_->add(5, "epsilon");
  EXPECT_EQ(selected(), 1u) << "a selection is kept while the pending entry has not come";
  names_->remove(1);
  EXPECT_EQ(selected(), 5u) << "the pending entry has no row: the first row";
  EXPECT_EQ(selections_, 1);
  names_->add(7, "eta");
  EXPECT_EQ(selected(), 5u) << "a row is selected: the pending id waits";
  // Id 3 has no entry when 5 goes, so the choice falls on the first row, which is now 7. When 3
  // arrives it joins at the end, as additions to an unsorted box do, and takes no selection away.
  combo_->setSelectedId(3);
  names_->remove(5);
  EXPECT_EQ(selected(), 7u);
  names_->add(3, "gamma");
  EXPECT_EQ(rows(), (std::vector<std::string>{"eta", "gamma"}));
  EXPECT_EQ(selected(), 7u);
  EXPECT_EQ(combo_->rowIds(), (vector<uint32_t>{7, 3}));
}

TEST_F(ComboBoxTest, APendingIdIsSelectedWhenItsEntryIsAddedToAnEmptyBox) {
  make(false, false);
  // With no rows there is nothing to fall back on, so the addition itself completes the request.
  combo_->setSelectedId(9);
  names_->add(9, "nine");
  EXPECT_EQ(selected(), 9u);
  EXPECT_EQ(selections_, 1) << "and the selection event fires";
}

TEST_F(ComboBoxTest, RemovingTheSelectedEntryChoosesTheNextTarget) {
  // Names walks by id, so in the first case 0xFFFFFFFF is the last row and 0 the first: the entry
  // of id -1 wins by its id and not by its place.
  struct Case {
    const char* what;
    std::vector<uint32_t> ids;
    uint32_t want;
  } cases[] = {
      {"the entry of id -1 first", {3, 0, 0xFFFFFFFF, 5}, 0xFFFFFFFF},
      {"else the entry of id 0", {3, 0, 5}, 0},
      {"else the first row", {3, 4, 5}, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    names_ = new Names;
    for (uint32_t id : c.ids)
      names_->add(id, ("n" + std::to_string(id)).c_str(), true);
    make(false, false);
    // Selecting from code fires no event, so the single event expected below comes from the
    // removal.
    combo_->setSelectedId(5);
    ASSERT_EQ(selected(), 5u);
    names_->remove(5);
    EXPECT_EQ(selected(), c.want);
    EXPECT_EQ(selections_, 1);
    combo_->getWindow()->destroy();
  }
}

TEST_F(ComboBoxTest, ARenameInASortedBoxKeepsTheEntrySelectedAtItsNewRow) {
  names_->add(1, "alpha", true);
  names_->add(2, "mike", true);
  names_->add(3, "zulu", true);
  make(false, true);
  combo_->setSelectedId(2);
  // The row moves from the middle to the end, from index 1 to index 2. The selection must follow
  // the entry and not the index, and no event may fire, since the selected id is the same.
  names_->rename(2, "zz top");
  EXPECT_EQ(rows(), (std::vector<std::string>{"alpha", "zulu", "zz top"}));
  EXPECT_EQ(combo_->rowIds(), (vector<uint32_t>{1, 3, 2}));
  EXPECT_EQ(selected(), 2u);
  names_->add(4, "bravo");
  // A single insertion goes before rows of equal name, so 5 lands ahead of 1. A reset orders ties
  // differently, by the enumeration.
  names_->add(5, "alpha");
  EXPECT_EQ(combo_->rowIds(), (vector<uint32_t>{5, 1, 4, 3, 2})) << "a new name before equal ones";
  EXPECT_EQ(selections_, 0);
}

TEST_F(ComboBoxTest, ARenameToTheSameNameRepaintsNothing) {
  names_->add(1, "alpha", true);
  names_->add(2, "bravo", true);
  make(false, false);
  HWND h = combo_->getWindow()->getHandle();
  // Paints whatever is outstanding, so that an update region found later can only come from the
  // rename.
  UpdateWindow(h);
  ASSERT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  names_->rename(2, "bravo");
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  // The counterpart: a real rename does leave an update region, which shows that the check above
  // is able to see one.
  names_->rename(2, "charlie");
  EXPECT_TRUE(GetUpdateRect(h, nullptr, FALSE));
  EXPECT_EQ(rows(), (std::vector<std::string>{"alpha", "charlie"}));
}

TEST_F(ComboBoxTest, TypedTextSurvivesChangesAndAResetKeepsTheSelection) {
  names_->add(1, "alpha", true);
  make(true, false);
  combo_->setText("typed by hand");
  names_->add(2, "bravo");
  names_->rename(1, "apple");
  names_->reset();
  EXPECT_EQ(std::string(combo_->getText().c_str()), "typed by hand");

  combo_->getWindow()->destroy();
  // Adding 100 gives every number three digits, so the sorted order is also the numeric one: id 3
  // is "entry 103" and id 30 is "entry 130". Without it "entry 10" would sort before "entry 3".
  for (uint32_t id = 3; id < 40; ++id)
    names_->add(id, ("entry " + std::to_string(100 + id)).c_str(), true);
  make(false, true);
  combo_->setSelectedId(30);
  HWND h = combo_->getWindow()->getHandle();
  SendMessageW(h, CB_SETTOPINDEX, 20, 0);
  // The control may settle on another top row than the one asked for, so its own answer is the
  // value the reset has to preserve.
  LRESULT top = SendMessageW(h, CB_GETTOPINDEX, 0, 0);
  names_->reset();
  EXPECT_EQ(selected(), 30u);
  EXPECT_EQ(SendMessageW(h, CB_GETTOPINDEX, 0, 0), top);
  EXPECT_EQ(std::string(combo_->getText().c_str()), "entry 130");
  EXPECT_EQ(selections_, 0);
}

// A reset keeps what came back under its old name (order and measured width) and sorts and
// measures what is new: rows and auto width after resets over entries renamed and added
// silently, ties in the enumeration's order.
TEST_F(ComboBoxTest, AResetSortsAndMeasuresWhatIsNew) {
  names_->add(1, "delta", true);
  names_->add(2, "alpha", true);
  names_->add(3, "charlie", true);
  make(false, true);
  combo_->setAutoWidth(true);
  int width = combo_->getPreferredSize(0, 0).x;
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> rows;
    std::vector<uint32_t> ids;
    int widthChange;  // -1 narrower, 0 the same, 1 wider
  };
  // The cases run in turn on one box, each starting from what the last one left, and widthChange
  // compares with the width after the previous case. In the last one, entries 1 and 4 are both
  // "delta" and keep id order, while the long name that set the width is gone.
  Case const cases[] = {
      {"nothing changed", [] {}, {"alpha", "charlie", "delta"}, {2, 3, 1}, 0},
      {"a longer name",
       [this] { names_->rename(2, "zulu with a much longer name", true); },
       {"charlie", "delta", "zulu with a much longer name"},
       {3, 1, 2},
       1},
      {"a new entry",
       [this] { names_->add(4, "bravo", true); },
       {"bravo", "charlie", "delta", "zulu with a much longer name"},
       {4, 3, 1, 2},
       0},
      {"ties keep the enumeration's order",
       [this] {
         names_->rename(4, "delta", true);
         names_->rename(2, "a", true);
       },
       {"a", "charlie", "delta", "delta"},
       {2, 3, 1, 4},
       -1},
  };
  for (Case const& c : cases) {
    c.change();
    names_->reset();
    EXPECT_EQ(rows(), c.rows) << c.what;
    EXPECT_EQ(std::vector<uint32_t>(combo_->rowIds().begin(), combo_->rowIds().end()), c.ids) << c.what;
    int now = combo_->getPreferredSize(0, 0).x;
    // Gives the sign of the change: from 90 to 120 is 1 - 0 = 1, from 120 to 90 is 0 - 1 = -1, and
    // equal widths give 0.
    EXPECT_EQ((now > width) - (now < width), c.widthChange) << c.what << ": " << width << " -> " << now;
    width = now;
  }
}

// Counts the resets the combo's window is sent, beneath the toolkit's own procedure.
int resetsSeen = 0;
WNDPROC comboProcBelow = nullptr;
// A window procedure carries no state of its own, so the count and the replaced procedure live
// outside it. Every message is passed on, counted or not, and the control behaves as before.
LRESULT CALLBACK countingComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CB_RESETCONTENT)
    ++resetsSeen;
  return CallWindowProcW(comboProcBelow, hwnd, msg, wParam, lParam);
}

// A reset that brings every row back under its name at its place leaves the control's rows as
// they are; any other reset empties and fills it. Unsorted rows keep the places additions gave
// them, so a reset puts an entry added at the end with a smaller id back in enumeration order.
TEST_F(ComboBoxTest, AResetEmptiesTheControlOnlyWhenItsRowsChange) {
  struct Case {
    const char* what;
    bool sorted;
    std::function<void()> change;
    std::vector<std::string> rows;
    bool refilled;
  };
  // Silent changes are found only by the reset, so they force a refill. A removal that was told
  // has already taken its row out, leaving the reset nothing to do. The told addition of id 0
  // stands last until the reset, while the enumeration puts it first.
  Case const cases[] = {
      {"sorted, nothing changed", true, [] {}, {"alpha", "bravo", "delta"}, false},
      {"sorted, a silent rename",
       true,
       [this] { names_->rename(2, "echo", true); },
       {"alpha", "delta", "echo"},
       true},
      {"sorted, a silent addition",
       true,
       [this] { names_->add(7, "charlie", true); },
       {"alpha", "bravo", "charlie", "delta"},
       true},
      {"sorted, a removal already followed", true, [this] { names_->remove(2); }, {"alpha", "delta"}, false},
      {"unsorted, nothing changed", false, [] {}, {"delta", "bravo", "alpha"}, false},
      {"unsorted, an addition told at the end with a smaller id",
       false,
       [this] { names_->add(0, "zulu"); },
       {"zulu", "delta", "bravo", "alpha"},
       true},
  };
  for (Case const& c : cases) {
    names_ = new Names;
    names_->add(1, "delta", true);
    names_->add(2, "bravo", true);
    names_->add(3, "alpha", true);
    if (combo_)
      combo_->getWindow()->destroy();
    make(false, c.sorted);
    HWND h = combo_->getWindow()->getHandle();
    c.change();
    comboProcBelow = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingComboProc)));
    resetsSeen = 0;
    names_->reset();
    // The former procedure is put back before the rows are read and before the next round destroys
    // the window.
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboProcBelow));
    EXPECT_EQ(rows(), c.rows) << c.what;
    EXPECT_EQ(resetsSeen, c.refilled ? 1 : 0) << c.what;
    std::vector<uint32_t> ids(combo_->rowIds().begin(), combo_->rowIds().end());
    EXPECT_EQ(ids.size(), c.rows.size()) << c.what;
    // Stops at the shorter list, so a size mismatch reported above does not become a read past the
    // end. Looking each id up by name ties the id list to the texts in the control.
    for (size_t i = 0; i < ids.size() && i < c.rows.size(); ++i)
      EXPECT_EQ(std::string(names_->getName(ids[i]).c_str()), c.rows[i]) << c.what << " row " << i;
  }
}

TEST_F(ComboBoxTest, AnEmptyBoxMeasuresLikeUnknownAndTheListGetsItsRoom) {
  make(false, false);
  ref_ptr<DC> dc = createWindowDC(combo_->getWindow());
  dc->selectFont(getDefaultFont());
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  // An edge and the font's internal leading count on both sides, the scroll bar once. The expected
  // widths below are a text width plus this sum.
  int borders =
      2 * (GetSystemMetrics(SM_CXEDGE) + int(metrics.tmInternalLeading)) + GetSystemMetrics(SM_CXVSCROLL);
  int unknown = dc->getTextExtent("(unknown)").x;
  Point size = combo_->getPreferredSize(0, 0);
  EXPECT_EQ(size.x, std::max(unknown, 30) + borders);
  EXPECT_EQ(size.y, 15 + 6);
  EXPECT_EQ(combo_->getPreferredSize(500, 0).x, 500);
  // A set width counts in widths of the letter W, so it replaces the measured text, whereas the
  // 500 passed above is returned as it is.
  combo_->setWidth(20);
  EXPECT_EQ(combo_->getPreferredSize(0, 0).x, 20 * dc->getTextExtent("W").x + 7 + borders);

  Rect field = combo_->getWindow()->getRect();
  EXPECT_LT(field.height(), 100) << "the window stays the size of its field";
}

TEST_F(ComboBoxTest, DialogCodesWhileDroppedAndEntriesRemovedUnderTheDroppedList) {
  for (uint32_t id = 1; id <= 12; ++id)
    names_->add(id, ("row " + std::to_string(id)).c_str(), true);
  make(false, false);
  HWND h = combo_->getWindow()->getHandle();
  // WM_GETDLGCODE may carry the message being decided on, or null when the question is general.
  // These are the messages asked about, built by hand and never dispatched.
  MSG escape{h, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  MSG enter{h, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  MSG letter{h, WM_KEYDOWN, 'A', 0, 0, {}};
  constexpr LRESULT plain = DLGC_WANTARROWS | DLGC_WANTCHARS;
  EXPECT_EQ(SendMessageW(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&escape)), plain);
  EXPECT_EQ(SendMessageW(h, WM_GETDLGCODE, 0, 0), plain);
  HandleManager loop;
  // The pressed keys go to the focused window, so the box needs the focus before Down can open its
  // list.
  combo_->getWindow()->setFocus();
  guitest::pressKey(loop, VK_DOWN);
  ASSERT_TRUE(combo_->isDroppedDown()) << "Down opens the list of an extended interface";
  // While the list is open, the box claims Escape and Enter for itself, so that the dialog does
  // not take them for its cancel and default buttons. Other keys get the ordinary answer.
  EXPECT_EQ(SendMessageW(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&escape)), plain | DLGC_WANTMESSAGE);
  EXPECT_EQ(SendMessageW(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)), plain | DLGC_WANTMESSAGE);
  EXPECT_EQ(SendMessageW(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&letter)), plain);

  // The dropped list loses rows under it, the selected one among them, and is painted again.
  uint32_t before = selected();
  // Row 1 was selected at creation and is the first to go, so a new target is chosen while the
  // list is open. The checks ask only that some row is selected, not which one.
  for (uint32_t id = 1; id <= 12; id += 2)
    names_->remove(id);
  names_->reset();
  platform::pumpUntilIdle();
  EXPECT_EQ(combo_->rowIds(), (vector<uint32_t>{2, 4, 6, 8, 10, 12}));
  EXPECT_NE(selected(), 0xDEADu);
  EXPECT_NE(before, 0xDEADu);
  guitest::pressKey(loop, VK_ESCAPE);
  EXPECT_FALSE(combo_->isDroppedDown());
}

}  // namespace
