// The terminal view on the headless display: its size and preferred size, the scroll bar and the
// scroll hold, the wheel, selections and the clipboard copies, pasting (asked first when the text
// would run lines on the device), the key table, the dialog code, the colours and fonts of the
// painted runs, a scroll that equals a full repaint, and the rate-limited asynchronous bell.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/Timer.h"
#include "base/ValueEvent.h"
#include "gui/control/Menu.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/DialogCodes.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

// Keeps the bytes of each event as an entry of their own, so a test can tell one event from two.
class SentBytes : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* value = dynamic_cast<ValueEvent<string>*>(event);
    // A failed ASSERT returns from onEvent, so value is not read when the event carries no string;
    // the test itself goes on.
    ASSERT_NE(value, nullptr);
    sent.emplace_back(value->value().data(), value->value().size());
  }
  std::vector<std::string> sent;
};

class Counter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    EXPECT_EQ(event, nullptr);
    ++count;
  }
  int count = 0;
};

std::string clipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr))
    return "<not opened>";
  // The block stays the clipboard's property: it is unlocked but not freed, and its text is copied
  // out before the clipboard is closed.
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(block))) {
      text = p;
      GlobalUnlock(block);
    }
  } else {
    text = "<none>";
  }
  CloseClipboard();
  return text;
}

void putClipboardText(std::string const& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (!text.empty()) {
    // SetClipboardData wants a movable block and CF_TEXT a terminating zero, hence the extra byte.
    // Once set, the block belongs to the system, so it is not freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    auto* p = static_cast<char*>(GlobalLock(block));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, p);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

class TerminalViewTest : public guitest::GuiTest {
 protected:
  // The order matters. The context exists before the view is made, the resize listener is attached
  // before the view gets its size, so that this first size is counted, and the focus is set so
  // that key presses through the display reach the view. The preferred size gives exactly 80 by 24
  // cells.
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
    frame_ = widget("frame");
    frame_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    frame_->window->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    view_ = createTerminalView(frame_->window);
    ASSERT_TRUE(view_);
    sent_ = new SentBytes;
    view_->setOutputListener(sent_);
    resized_ = new Counter;
    view_->setResizeListener(resized_);
    preferred_ = view_->getPreferredSize(-1, -1);
    view_->getWindow()->setRect(nullptr, Rect(Point{0, 0}, preferred_), 0);
    view_->getWindow()->setFocus();
    pump();
  }
  // The listeners go first, so that nothing is reported to them while the window is destroyed. The
  // view is released before the context, which therefore outlives this fixture's use of it.
  void TearDown() override {
    view_->setOutputListener(nullptr);
    view_->setResizeListener(nullptr);
    view_->getWindow()->destroy();
    view_ = nullptr;
    context_.reset();
    guitest::GuiTest::TearDown();
  }
  void pump() {
    MSG m;
    // Runs until the queue is empty and does not wait for more. The WM_CHAR that TranslateMessage
    // posts for a key is picked up by a later turn of the same loop, so a key press is handled
    // completely on return.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  LRESULT send(UINT msg, WPARAM wParam, LPARAM lParam = 0) {
    return view_->getWindow()->sendMessage(msg, wParam, lParam);
  }
  // Key presses through the display, so that the Shift state is the one the view reads.
  void key(int vk, bool shift = false) {
    if (shift)
      hl::keyDown(VK_SHIFT);
    hl::pressKey(vk);
    if (shift)
      hl::keyUp(VK_SHIFT);
    pump();
  }
  // Each line ends in a line feed, so n lines take n + 1 rows: on a fresh 24-row view 23 lines
  // leave no history, 24 leave one line, and 100 leave 100 + 1 - 24 = 77.
  void lines(int count, const char* prefix = "line") {
    std::string bytes;
    for (int i = 0; i < count; ++i)
      bytes += std::string(prefix) + std::to_string(i) + "\r\n";
    view_->write(bytes.c_str());
  }
  // cell.y counts from the oldest history line; taking off the scroll position gives the row in
  // the window, so the cell has to be in view. The extra pixel lands inside the cell and not on
  // its edge. With the position at 77, cell {3, 77} gives y = 1 and x = three cell widths + 1.
  LPARAM at(Point cell) const {
    int x = cell.x * view_->cellWidth() + 1;
    int y = (cell.y - view_->scrollPosition()) * view_->cellHeight() + 1;
    return LPARAM((y << 16) | x);
  }
  void drag(Point from, Point to) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(from));
    send(WM_MOUSEMOVE, MK_LBUTTON, at(to));
    send(WM_LBUTTONUP, 0, at(to));
  }
  SCROLLINFO scrollInfo() {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(view_->getWindow()->getHandle(), SB_VERT, &info);
    return info;
  }
  COLORREF pixel(int x, int y) { return hl::pixel(view_->getWindow()->getHandle(), x, y); }
  // The colours found in one cell, and how many of its pixels are not the background.
  std::set<COLORREF> cellColours(Point cell, COLORREF background, int* ink) {
    // Here the cell's row counts from the top of the window, not from the start of the history as
    // in at().
    std::set<COLORREF> colours;
    *ink = 0;
    for (int y = 0; y < view_->cellHeight(); ++y)
      for (int x = 0; x < view_->cellWidth(); ++x) {
        COLORREF c = pixel(cell.x * view_->cellWidth() + x, cell.y * view_->cellHeight() + y);
        colours.insert(c);
        *ink += c != background;
      }
    return colours;
  }
  std::string lastSent() { return sent_->sent.empty() ? "" : sent_->sent.back(); }

  // Optional, so that it can be built after the base class's SetUp and destroyed before its
  // TearDown.
  std::optional<BaseContext> context_;
  guitest::TestWidget* frame_ = nullptr;
  ref_ptr<TerminalView> view_;
  ref_ptr<SentBytes> sent_;
  ref_ptr<Counter> resized_;
  Point preferred_;
};

TEST_F(TerminalViewTest, ANewViewIs80By24AndPrefersThatSizeButNeverLessThan64) {
  EXPECT_EQ(view_->getColumns(), 80);
  EXPECT_EQ(view_->getRows(), 24);
  EXPECT_EQ(preferred_,
            (Point{view_->cellWidth() * 80 + GetSystemMetrics(SM_CXVSCROLL), view_->cellHeight() * 24}));
  EXPECT_EQ(view_->getPreferredSize(10, 20), (Point{64, 64}));
  EXPECT_EQ(view_->getPreferredSize(300, -1).y, view_->cellHeight() * 24);
  EXPECT_GE(resized_->count, 1);
  int before = resized_->count;
  // The preferred width includes the scroll bar, so ten cell widths less leave 70 columns. A
  // height of 3 pixels still gives one row. Both dimensions change in one call, which counts as
  // one resize.
  view_->getWindow()->setRect(nullptr, Rect(0, 0, preferred_.x - view_->cellWidth() * 10, 3), 0);
  EXPECT_EQ(view_->getColumns(), 70);
  EXPECT_EQ(view_->getRows(), 1);
  EXPECT_EQ(resized_->count, before + 1);
}

TEST_F(TerminalViewTest, TheScrollBarIsDisabledWithoutHistoryAndThenSpansHistoryAndRows) {
  SCROLLINFO none = scrollInfo();
  EXPECT_EQ(none.nMin, none.nMax);
  lines(23);
  EXPECT_EQ(view_->getScreen()->history(), 0u);
  EXPECT_EQ(scrollInfo().nMin, scrollInfo().nMax);
  lines(1);
  ASSERT_EQ(view_->getScreen()->history(), 1u);
  // The range counts lines, from 0 to history + rows - 1 = 1 + 23 = 24. With a page of 24 the
  // thumb's last position is 24 - 24 + 1 = 1, the scroll position that shows the newest lines.
  SCROLLINFO one = scrollInfo();
  EXPECT_EQ(one.nMin, 0);
  EXPECT_EQ(one.nMax, 24);
  EXPECT_EQ(one.nPage, 24u);
  EXPECT_EQ(view_->scrollPosition(), 1);
}

TEST_F(TerminalViewTest, AWriteOfManyLinesLeavesTheScrollBarAndPixelsAsLineByLineWrites) {
  std::string bytes;
  for (int i = 0; i < 100; ++i)
    bytes += "line " + std::to_string(i) + "\r\n";
  view_->write(bytes.c_str());
  int history = int(view_->getScreen()->history());
  ASSERT_EQ(history, 77);
  SCROLLINFO info = scrollInfo();
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, history + 23);
  EXPECT_EQ(info.nPage, 24u);
  EXPECT_EQ(view_->scrollPosition(), history);
  HWND hwnd = view_->getWindow()->getHandle();
  auto pixels = [&] {
    std::vector<COLORREF> out;
    for (int y = 0; y < view_->cellHeight() * 24; y += 2)
      for (int x = 0; x < view_->cellWidth() * 20; x += 3)
        out.push_back(hl::pixel(hwnd, x, y));
    return out;
  };
  std::vector<COLORREF> written = pixels();
  view_->getWindow()->invalidate(false);
  view_->getWindow()->update();
  EXPECT_TRUE(written == pixels());
  // A held view stays where it was through a write of many lines; the range still grows.
  key(VK_PRIOR, true);
  ASSERT_TRUE(view_->scrollHold());
  view_->write(bytes.c_str());
  EXPECT_EQ(view_->scrollPosition(), history - 24);
  EXPECT_EQ(scrollInfo().nMax, int(view_->getScreen()->history()) + 23);
}

TEST_F(TerminalViewTest, ShiftScrollKeysHoldTheViewUntilAnOrdinaryKey) {
  lines(100);
  int history = int(view_->getScreen()->history());
  ASSERT_EQ(view_->scrollPosition(), history);
  // A page is the 24 visible rows, and Shift with Up adds one line, so the view stands at history
  // - 24 and then at history - 25. Scroll keys send nothing, and output that arrives during the
  // hold leaves the position alone.
  key(VK_PRIOR, true);
  EXPECT_EQ(view_->scrollPosition(), history - 24);
  EXPECT_TRUE(view_->scrollHold());
  key(VK_UP, true);
  EXPECT_EQ(view_->scrollPosition(), history - 25);
  EXPECT_TRUE(sent_->sent.empty());
  lines(10, "more");
  EXPECT_EQ(view_->scrollPosition(), history - 25);
  key('X');
  EXPECT_FALSE(view_->scrollHold());
  EXPECT_EQ(view_->scrollPosition(), int(view_->getScreen()->history()));
  EXPECT_EQ(lastSent(), "x");
  // Shift with Left is not a scroll key: it sends and ends no hold it did not make.
  key(VK_LEFT, true);
  EXPECT_EQ(lastSent(), "\033[D");
}

TEST_F(TerminalViewTest, TheWheelTurnsWholeNotchesIntoLinesAndKeepsTheRest) {
  lines(50);
  int live = view_->scrollPosition();
  // A wheel notch is 120, so 60 moves nothing until a second half completes it. The wheel sets no
  // hold. -240 is two notches down, but just one line is left to go; the uint16_t keeps the sign
  // from spreading into the upper bits of WPARAM.
  send(WM_MOUSEWHEEL, WPARAM(60) << 16);
  EXPECT_EQ(view_->scrollPosition(), live);
  send(WM_MOUSEWHEEL, WPARAM(60) << 16);
  EXPECT_EQ(view_->scrollPosition(), live - 1);
  EXPECT_FALSE(view_->scrollHold());
  send(WM_MOUSEWHEEL, WPARAM(uint16_t(-240)) << 16);
  EXPECT_EQ(view_->scrollPosition(), live);
}

TEST_F(TerminalViewTest, ThumbAndBarCodesMoveWithinTheHistory) {
  lines(60);
  int history = int(view_->getScreen()->history());
  // The cases share one view and build on each other: 0, still 0, 1, then 1 + 24 = 25, then the
  // end at 60 + 1 - 24 = 37, where a further page goes nowhere.
  struct Case {
    int code;
    int expected;
  } cases[] = {
      {SB_TOP, 0},       {SB_LINEUP, 0},       {SB_LINEDOWN, 1},
      {SB_PAGEDOWN, 25}, {SB_BOTTOM, history}, {SB_PAGEDOWN, history},
  };
  for (Case const& c : cases) {
    send(WM_VSCROLL, WPARAM(c.code));
    EXPECT_EQ(view_->scrollPosition(), c.expected) << c.code;
  }
  // The message carries the code alone, so the position is put into the scroll bar first. Tracking
  // holds the view against new output, and the final thumb position ends the hold.
  view_->getWindow()->setVScrollTrackPos(5, false);
  send(WM_VSCROLL, SB_THUMBTRACK);
  EXPECT_EQ(view_->scrollPosition(), 5);
  EXPECT_TRUE(view_->scrollHold());
  lines(3);
  EXPECT_EQ(view_->scrollPosition(), 5);
  send(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_FALSE(view_->scrollHold());
}

TEST_F(TerminalViewTest, SelectionsAndCopiesPutTheCellsOnTheClipboard) {
  view_->write("0123456789\r\n01234\r\n\r\n\033(0lqqk\033(B\r\n");
  int top = int(view_->getScreen()->history());
  // The end column is left out, and the direction of the drag does not matter. A selection that
  // runs past a row's last cell takes the line break too: "01234" from 3 to 7 gives "34" and a
  // break, while a selection that ends inside the text gives none after it.
  struct Case {
    Point from, to;
    int command;
    std::string text;
  } cases[] = {
      {{3, top}, {7, top}, TerminalView::copySelectionId, "3456"},
      {{7, top}, {3, top}, TerminalView::copySelectionId, "3456"},
      {{3, top + 1}, {7, top + 1}, TerminalView::copySelectionId, "34\r\n"},
      {{8, top}, {2, top + 1}, TerminalView::copySelectionId, "89\r\n01"},
      // Line drawing goes as the characters shown, not their low bytes.
      {{0, top + 3}, {4, top + 3}, TerminalView::copySelectionId, "\u250c\u2500\u2500\u2510"},
  };
  for (Case const& c : cases) {
    drag(c.from, c.to);
    EXPECT_TRUE(view_->canCopy());
    view_->onMenuCommand(c.command);
    EXPECT_EQ(clipboardText(), c.text) << c.from.x << "," << c.from.y;
  }
  view_->onMenuCommand(TerminalView::copyAllId);
  std::string all = "0123456789\r\n01234\r\n\r\n\u250c\u2500\u2500\u2510\r\n";
  // Copy All writes a line break for each of the 24 rows, blank ones too; four are in the text
  // above, so 20 follow.
  for (int r = 4; r < 24; ++r)
    all += "\r\n";
  EXPECT_EQ(clipboardText(), all);
  view_->onMenuCommand(TerminalView::copyScreenId);
  EXPECT_EQ(clipboardText().substr(0, 19), "0123456789\r\n01234\r\n");
  // A press starts a new, empty selection.
  send(WM_LBUTTONDOWN, MK_LBUTTON, at({1, top}));
  EXPECT_FALSE(view_->canCopy());
  EXPECT_EQ(view_->selectionStart(), view_->selectionEnd());
}

TEST_F(TerminalViewTest, PasteSendsTheTextAsItIsAndAsksFirstWhenItRunsLines) {
  putClipboardText("");
  EXPECT_FALSE(view_->canPaste());
  putClipboardText("ls\r\n");
  EXPECT_TRUE(view_->canPaste());
  view_->onMenuCommand(TerminalView::pasteId);
  EXPECT_EQ(sent_->sent, std::vector<std::string>{"ls\r\n"}) << "pasted as it is, line ends too";
  sent_->sent.clear();
  view_->setConfirmMultiLinePaste(true);
  std::vector<std::string> asked;
  view_->paste();
  EXPECT_TRUE(sent_->sent.empty()) << "without anyone to ask, no line runs unasked";
  // Refuses the first time and agrees the second, so both answers are tried on the same text.
  view_->setPasteAsker([&](string const& text) {
    asked.emplace_back(text.data(), text.size());
    return asked.size() > 1;
  });
  view_->paste();
  EXPECT_TRUE(sent_->sent.empty());
  view_->paste();
  EXPECT_EQ(sent_->sent, std::vector<std::string>{"ls\r\n"});
  EXPECT_EQ(asked, (std::vector<std::string>{"ls\r\n", "ls\r\n"}));
  // Without a line end the asker is not called, and asked stays at two entries. With the setting
  // off, a text with a line feed goes out unasked as well.
  putClipboardText("pwd");
  view_->paste();
  EXPECT_EQ(lastSent(), "pwd");
  EXPECT_EQ(asked.size(), 2u);
  view_->setConfirmMultiLinePaste(false);
  putClipboardText("a\nb");
  view_->paste();
  EXPECT_EQ(lastSent(), "a\nb");
  EXPECT_EQ(asked.size(), 2u);
}

// Presses the keys from a timer once a menu loop runs (its menu holds the capture); until then
// the timer queues itself again.
ref_ptr<Timer> pressInMenu(std::vector<int> keys) {
  return new Timer(0, [keys] {
    if (!GetCapture()) {
      // Static, so that the new timer is still referenced after this callback returns; a local
      // ref_ptr would let go of it before it could fire.
      static std::vector<ref_ptr<Timer>> again;
      again.push_back(pressInMenu(keys));
      return;
    }
    for (int k : keys)
      hl::pressKey(k);
  });
}

// A right click inside the view offers Copy, Copy Screen, Copy All and Paste, Copy only with a
// selection and Paste only with text on the clipboard; each choice does its copy or paste, a
// dismissal nothing, and a click outside the cells (on the scroll bar) offers no menu. Items are
// reached from the bottom with Up, so that no grayed item is ever chosen.
TEST_F(TerminalViewTest, TheContextMenuEnablesWhatAppliesAndItsChoicesAct) {
  view_->write("0123456789\r\n01234\r\n");
  int top = int(view_->getScreen()->history());
  struct Case {
    char const* what;
    bool select;  // "3456" of the first row
    std::string clipboard;
    std::vector<int> keys;
    bool copyEnabled, pasteEnabled;
    std::string clipboardAfter;  // empty: as before
    std::vector<std::string> sent;
  };
  Case const cases[] = {
      {"Copy", true, "xyz", {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN}, true, true, "3456", {}},
      {"Copy Screen",
       false,
       "",
       {VK_UP, VK_UP, VK_UP, VK_RETURN},
       false,
       false,
       "0123456789\r\n01234\r\n",
       {}},
      {"Copy All", true, "", {VK_UP, VK_UP, VK_RETURN}, true, false, "0123456789\r\n01234\r\n", {}},
      {"Paste", false, "pwd", {VK_UP, VK_RETURN}, false, true, "", {"pwd"}},
      {"dismissed", true, "pwd", {VK_UP, VK_ESCAPE}, true, true, "", {}},
  };
  for (Case const& c : cases) {
    putClipboardText(c.clipboard);
    std::string before = clipboardText();
    // Where the case wants no selection, the press alone starts an empty one, which clears what
    // the previous case left selected.
    if (c.select)
      drag({3, top}, {7, top});
    else
      send(WM_LBUTTONDOWN, MK_LBUTTON, at({1, top}));
    send(WM_LBUTTONUP, 0, at({7, top}));
    sent_->sent.clear();
    send(WM_RBUTTONUP, 0, at({20, top + 5}));
    // The menu is still pending and its loop has not run, so its items can be examined first.
    // Position 3 is no choice: from the bottom, one Up reaches Paste at 4 and the next Copy All at
    // 2.
    IMenu* menu = pendingPopupMenu();
    ASSERT_TRUE(menu) << c.what;
    ASSERT_EQ(menu->getItemCount(), 5) << c.what;
    auto enabled = [menu](int position) {
      return (GetMenuState(menu->getHandle(), UINT(position), MF_BYPOSITION) & MF_GRAYED) == 0;
    };
    EXPECT_EQ(enabled(0), c.copyEnabled) << c.what;
    EXPECT_TRUE(enabled(1) && enabled(2)) << c.what;
    EXPECT_EQ(enabled(4), c.pasteEnabled) << c.what;
    // The keys have to be queued before the pump, because the pump runs the menu's own loop, which
    // waits for input to end it.
    ref_ptr<Timer> pressing = pressInMenu(c.keys);
    platform::pumpUntilIdle();
    EXPECT_FALSE(popupPending()) << c.what;
    std::string after = clipboardText();
    if (c.clipboardAfter.empty())
      EXPECT_EQ(after, before) << c.what;
    else
      EXPECT_EQ(after.substr(0, c.clipboardAfter.size()), c.clipboardAfter) << c.what;
    EXPECT_EQ(sent_->sent, c.sent) << c.what;
  }
  // Outside the cells: nothing pops up.
  RECT client;
  GetClientRect(view_->getWindow()->getHandle(), &client);
  send(WM_RBUTTONUP, 0, MAKELPARAM(client.right + 3, 10));
  EXPECT_FALSE(popupPending());
}

TEST_F(TerminalViewTest, KeysSendTheirByteSequences) {
  struct Case {
    int key;
    std::string bytes;
  } cases[] = {
      {VK_PRIOR, "\033[5~"},  {VK_NEXT, "\033[6~"},  {VK_END, "\033[4~"},     {VK_HOME, "\033[1~"},
      {VK_DELETE, "\033[3~"}, {VK_UP, "\033[A"},     {VK_DOWN, "\033[B"},     {VK_RIGHT, "\033[C"},
      {VK_LEFT, "\033[D"},    {VK_F1, "\033OP"},     {VK_F1 + 1, "\033OQ"},   {VK_F1 + 2, "\033OR"},
      {VK_F1 + 3, "\033OS"},  {VK_F1 + 4, "\033Ot"}, {VK_F1 + 5, "\033[17~"}, {VK_F1 + 6, "\033Ov"},
      {VK_F1 + 7, "\033Ol"},  {VK_F1 + 8, "\033Ow"}, {VK_F10, "\033Ox"},      {VK_RETURN, "\r"},
      {VK_BACK, "\b"},        {VK_TAB, "\t"},        {VK_ESCAPE, "\033"},
  };
  for (Case const& c : cases) {
    sent_->sent.clear();
    key(c.key);
    EXPECT_EQ(sent_->sent, std::vector<std::string>{c.bytes}) << c.key;
  }
  view_->write("\033[?1h");
  std::string application[] = {"\033OA", "\033OB", "\033OC", "\033OD"};
  int keys[] = {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT};
  for (int i = 0; i < 4; ++i) {
    key(keys[i]);
    EXPECT_EQ(lastSent(), application[i]);
  }
  sent_->sent.clear();
  // Control sends nothing by itself: the list must hold the single byte that C gives together with
  // it.
  hl::keyDown(VK_CONTROL);
  key('C');
  hl::keyUp(VK_CONTROL);
  pump();
  EXPECT_EQ(sent_->sent, std::vector<std::string>{"\x03"});
  // A character outside Latin-1 sends its low byte; a released key's character nothing.
  sent_->sent.clear();
  // 0x263A is cut to 0x3A. In the second message, bit 31 of lParam marks a key that is being
  // released.
  send(WM_CHAR, 0x263A);
  send(WM_CHAR, 'q', LPARAM(0x80000000u));
  EXPECT_EQ(sent_->sent, std::vector<std::string>{"\x3a"});
  // Windows delivers F10 as a system key. For another system key, here A, the view has to report
  // the message as not handled, which leaves it to the default handling.
  LRESULT notF10 = 1;
  EXPECT_FALSE(view_->onMessage(WM_SYSKEYDOWN, 'A', 0, &notF10));
}

TEST_F(TerminalViewTest, TheDialogCodeKeepsEnterEscapeAndTabForTheTerminal) {
  struct Case {
    int key;
    bool control;
    LRESULT code;
  } cases[] = {
      {VK_RETURN, false, DLGC_WANTALLKEYS},
      {VK_ESCAPE, false, DLGC_WANTALLKEYS},
      {VK_TAB, false, DLGC_WANTALLKEYS},
      {VK_TAB, true, 0},
      {'A', false, 0},
  };
  for (Case const& c : cases) {
    if (c.control) {
      hl::keyDown(VK_CONTROL);
      pump();
    }
    // A dialog asks with the pending key message in lParam. Control with Tab and ordinary keys
    // give 0, which makes no claim on them, and so does the last query, which comes without a
    // message.
    MSG m{view_->getWindow()->getHandle(), WM_KEYDOWN, WPARAM(c.key), 0, 0, {0, 0}};
    EXPECT_EQ(send(WM_GETDLGCODE, WPARAM(c.key), reinterpret_cast<LPARAM>(&m)), c.code) << c.key;
    if (c.control) {
      hl::keyUp(VK_CONTROL);
      pump();
    }
  }
  EXPECT_EQ(send(WM_GETDLGCODE, 0, 0), 0);
}

TEST_F(TerminalViewTest, BoldIsABoldFontOnTheDefaultBackgroundAndBrightOnAColouredOne) {
  COLORREF window = terminalBackground(15).colorRef();
  COLORREF blue = terminalColor(4).colorRef();
  // Four cells: bold red, plain red, bold red on blue, and 21 with red on blue. The last two must
  // match in colours and ink, as on a coloured background both attributes give bright colour 9. On
  // the default background bold keeps colour 1 and shows more ink than plain text.
  view_->write("\033[1;31mW\033[0;31mW\033[1;31;44mW\033[0;21;31;44mW\033[0m\r\n");
  int boldInk = 0, plainInk = 0, boldBlueInk = 0, brightBlueInk = 0;
  std::set<COLORREF> bold = cellColours({0, 0}, window, &boldInk);
  cellColours({1, 0}, window, &plainInk);
  std::set<COLORREF> boldBlue = cellColours({2, 0}, blue, &boldBlueInk);
  std::set<COLORREF> brightBlue = cellColours({3, 0}, blue, &brightBlueInk);
  EXPECT_TRUE(bold.count(terminalColor(1).colorRef()));
  EXPECT_FALSE(bold.count(terminalColor(9).colorRef()));
  EXPECT_GT(boldInk, plainInk);
  // Glyph edges blend with the blue; only colour 9 gets the red channel above colour 1's 155.
  int reddest = 0;
  for (COLORREF c : boldBlue)
    reddest = std::max(reddest, int(GetRValue(c)));
  EXPECT_GT(reddest, 200);
  EXPECT_EQ(boldBlue, brightBlue);
  EXPECT_EQ(boldBlueInk, brightBlueInk);
}

TEST_F(TerminalViewTest, TheCursorAndTheSelectionAreShownInTheirColours) {
  view_->write("ab");
  COLORREF cursor = Color::rgb(255, 130, 198).colorRef();
  int w = view_->cellWidth();
  EXPECT_EQ(pixel(2 * w + 1, 1), cursor);
  EXPECT_EQ(pixel(3 * w + 1, 1), terminalBackground(15).colorRef());
  // The cursor leaves column 2, so that cell must be painted again in the default background.
  view_->write("\r");
  EXPECT_EQ(pixel(0, 0), cursor);
  EXPECT_EQ(pixel(2 * w + 1, 1), terminalBackground(15).colorRef());
  int top = int(view_->getScreen()->history());
  // Selects from column 1 of the first row to column 5 of the second. The second row holds no
  // text, so its fill lies past the line's end and is black even at column 6, beyond the end of
  // the drag.
  drag({1, top}, {5, top + 1});
  view_->getWindow()->update();
  // Selected cells swap their colours; past a selected line end the fill is black too.
  EXPECT_EQ(pixel(w, 0), terminalBackground(0).colorRef());
  EXPECT_EQ(pixel(20 * w, 1), terminalBackground(0).colorRef());
  EXPECT_EQ(pixel(3 * w, view_->cellHeight() + 1), terminalBackground(0).colorRef());
  EXPECT_EQ(pixel(6 * w, view_->cellHeight() + 1), terminalBackground(0).colorRef());
  EXPECT_EQ(pixel(3 * w, 2 * view_->cellHeight() + 1), terminalBackground(15).colorRef());
}

TEST_F(TerminalViewTest, AScrolledViewEqualsAFullRepaint) {
  std::string bytes;
  for (int i = 0; i < 80; ++i)
    bytes +=
        "\033[3" + std::to_string(i % 8) + "m" + std::string(size_t(i % 50), char('a' + i % 26)) + "\r\n";
  view_->write(bytes.c_str());
  HWND hwnd = view_->getWindow()->getHandle();
  int height = view_->cellHeight() * 24;
  int width = view_->cellWidth() * 60;
  // 80 lines leave a history of 57, so the positions run 54, 34, 36, 35 and 46: both directions,
  // without reaching either end. Each step is less than 24 rows, so part of the old picture stays
  // in view.
  for (int step : {-3, -20, 2, -1, 11}) {
    view_->scrollBy(step);
    std::vector<COLORREF> scrolled;
    for (int y = 0; y < height; y += 2)
      for (int x = 0; x < width; x += 3)
        scrolled.push_back(hl::pixel(hwnd, x, y));
    view_->getWindow()->invalidate(false);
    view_->getWindow()->update();
    std::vector<COLORREF> repainted;
    for (int y = 0; y < height; y += 2)
      for (int x = 0; x < width; x += 3)
        repainted.push_back(hl::pixel(hwnd, x, y));
    EXPECT_TRUE(scrolled == repainted) << step;
  }
}

TEST_F(TerminalViewTest, TheBellRingsLaterAndAtMostOnceIn200Milliseconds) {
  auto& display = static_cast<hl::HeadlessDisplay&>(platform::display());
  int before = display.bellCount();
  std::string many(1000, '\a');
  view_->write(many.c_str());
  EXPECT_EQ(display.bellCount(), before) << "the bell waits for the loop";
  pump();
  EXPECT_EQ(display.bellCount(), before + 1);
  // The test moves the clock by hand. The bell at 150 ms falls within 200 ms of the first ring and
  // stays silent; at 150 + 50 = 200 the next one may ring, once for its two bytes.
  clock_->advanceMs(150);
  view_->write("\a");
  pump();
  EXPECT_EQ(display.bellCount(), before + 1);
  clock_->advanceMs(50);
  view_->write("\a\a");
  pump();
  EXPECT_EQ(display.bellCount(), before + 2);
}

}  // namespace
