// The COMBOBOX control on the headless display: the rows against CB_GETLBTEXT and the current
// row through inserts, deletes and resets; the user's acts through the real input path as
// sequences of the parent's notifications (the list opened by Down and by a click, F4 ignored
// with the extended interface, rows chosen by a click, Enter or type-ahead while closed, Escape
// and clicks outside closing it without a word, typing into an editable combo); the window
// holding only the field; the owner-drawn field and rows; the display's input grab held just
// while the list shows; and bad input.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlForm.h"
#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/system/Text.h"
#include "platform/text/FontMatch.h"

using trace::CheckL;
using trace::CheckW;
using trace::expectSequence;
using trace::Log;
using trace::Parent;

namespace {

namespace input = platform::headless;

constexpr int formX = 50, formY = 50;
constexpr int listId = 20, editId = 21;
constexpr int fieldX = 130, fieldY = 10, fieldW = 200;
constexpr int itemHeight = 18;
constexpr int room = 200;  // the list's room below the field: 11 rows of 18 and the border

struct Drawn {
  UINT itemID;
  UINT itemState;
  int top;  // rcItem.top
  bool field;
};

class ComboBoxTest : public trace::ControlFormTest {
 protected:
  void SetUp() override {
    openForm(u"comboform", formX, formY, 400, 300);
    if (HasFatalFailure())
      return;
    Log::get().react = [this](HWND hwnd, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (hwnd == form_ && m == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        EXPECT_EQ(d->CtlType, ODT_COMBOBOX);
        EXPECT_EQ(d->hwndItem, list_);
        drawn_.push_back(
            {d->itemID, d->itemState, int(d->rcItem.top), (d->itemState & ODS_COMBOBOXEDIT) != 0});
        return TRUE;
      }
      if (hwnd == form_ && m == WM_COMMAND && onCommand_)
        onCommand_(l);
      return std::nullopt;
    };
    // A sibling just below the list combo's field, where a list-high window would lie over it.
    trace::registerClass(u"combosibling");
    sibling_ =
        trace::create("sibling", u"combosibling", WS_CHILD | WS_VISIBLE, form_, fieldX, 40, fieldW, 30);
    list_ = CreateWindowExW(0, u"COMBOBOX", u"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST |
                                CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                            fieldX, fieldY, fieldW, itemHeight + 6 + room, form_,
                            reinterpret_cast<HMENU>(std::uintptr_t(listId)), nullptr, nullptr);
    ASSERT_TRUE(list_);
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageW(list_, CB_SETITEMHEIGHT, WPARAM(-1), itemHeight);
    SendMessageW(list_, CB_SETITEMHEIGHT, 0, itemHeight);
    SendMessageW(list_, CB_SETEXTENDEDUI, TRUE, 0);
    fill(list_, 30);
    edit_ = CreateWindowExW(0, u"COMBOBOX", u"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_HASSTRINGS,
                            fieldX, 150, fieldW, 24 + room, form_,
                            reinterpret_cast<HMENU>(std::uintptr_t(editId)), nullptr, nullptr);
    ASSERT_TRUE(edit_);
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageW(edit_, CB_SETEXTENDEDUI, TRUE, 0);
    fill(edit_, 5);
    platform::pumpUntilIdle();
    Log::get().only({WM_COMMAND, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU});
    Log::get().clear();
    drawn_.clear();
  }
  static void fill(HWND combo, int n) {
    for (int i = 0; i < n; ++i)
      SendMessageW(combo, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>((u"row " + platform::toU16(std::to_string(i).c_str())).c_str()));
  }
  static std::string rows(HWND combo) {
    std::string out;
    int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::u16string text(std::size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, u'\0');
      text.resize(
          std::size_t(SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()))));
      out += (i ? "," : "") + platform::toU8(text);
    }
    return out;
  }
  static int current(HWND combo) { return int(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  static bool dropped(HWND combo) { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  static std::u16string text(HWND w) {
    std::u16string out(std::size_t(GetWindowTextLengthW(w)) + 1, u'\0');
    out.resize(std::size_t(GetWindowTextW(w, out.data(), int(out.size()))));
    return out;
  }
  void press(int vk) {
    input::pressKey(vk);
    platform::pumpUntilIdle();
  }
  void type(const std::u16string& chars) {
    input::typeChars(chars);
    platform::pumpUntilIdle();
  }
  void clickAt(int x, int y) {
    input::click(x, y);
    platform::pumpUntilIdle();
  }
  // Screen points: the list combo's field, and row `row` of its dropped list (below the field,
  // inside its one-pixel border).
  POINT field() const { return POINT{formX + fieldX + 40, formY + fieldY + 12}; }
  POINT rowPoint(int row) const {
    int top = int(SendMessageW(list_, CB_GETTOPINDEX, 0, 0));
    return POINT{formX + fieldX + 40,
                 formY + fieldY + itemHeight + 6 + 1 + (row - top) * itemHeight + itemHeight / 2};
  }
  HWND droppedList() const {
    HWND capture = GetCapture();
    return capture && capture != list_ && capture != edit_ ? capture : nullptr;
  }
  static trace::Expect note(const char* who, int id, WORD code) {
    return {who, WM_COMMAND, Parent | CheckW, MAKEWPARAM(WORD(id), code)};
  }
  static trace::Expect commit(int id) { return note("form", id, CBN_SELCHANGE); }
  static trace::Expect ended(int id) { return note("form", id, CBN_SELENDOK); }

  HWND sibling_ = nullptr;
  HWND list_ = nullptr;
  HWND edit_ = nullptr;
  std::vector<Drawn> drawn_;
  std::function<void(LPARAM)> onCommand_;
};

TEST_F(ComboBoxTest, RowsFollowInsertsDeletesAndResets) {
  HWND c = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 100,
                           form_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(c);
  auto add = [c](const char16_t* s) { return SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); };
  auto insert = [c](int at, const char16_t* s) {
    return SendMessageW(c, CB_INSERTSTRING, WPARAM(INT_PTR(at)), reinterpret_cast<LPARAM>(s));
  };
  auto remove = [c](int at) { return SendMessageW(c, CB_DELETESTRING, WPARAM(INT_PTR(at)), 0); };
  auto select = [c](int at) { return SendMessageW(c, CB_SETCURSEL, WPARAM(INT_PTR(at)), 0); };
  struct Case {
    const char* name;
    std::function<LRESULT()> op;
    LRESULT answer;
    const char* rows;
    int current;
  } const cases[] = {
      {"rows stay in the order added", [&] { return add(u"c"); }, 0, "c", -1},
      {"added at the end",
       [&] {
         add(u"a");
         return add(u"b");
       },
       2, "c,a,b", -1},
      {"a row becomes current", [&] { return select(1); }, 1, "c,a,b", 1},
      {"an insert before the current row moves it down", [&] { return insert(0, u"x"); }, 0, "x,c,a,b", 2},
      {"an insert after it leaves it", [&] { return insert(3, u"y"); }, 3, "x,c,a,y,b", 2},
      {"an insert at the count appends", [&] { return insert(5, u"z"); }, 5, "x,c,a,y,b,z", 2},
      {"-1 appends", [&] { return insert(-1, u"w"); }, 6, "x,c,a,y,b,z,w", 2},
      {"past the count is refused", [&] { return insert(8, u"v"); }, CB_ERR, "x,c,a,y,b,z,w", 2},
      {"a delete before the current row moves it up", [&] { return remove(0); }, 6, "c,a,y,b,z,w", 1},
      {"a delete after it leaves it", [&] { return remove(5); }, 5, "c,a,y,b,z", 1},
      {"deleting the current row clears the selection", [&] { return remove(1); }, 4, "c,y,b,z", -1},
      {"a bad delete is refused", [&] { return remove(4); }, CB_ERR, "c,y,b,z", -1},
      {"a negative delete is refused", [&] { return remove(-1); }, CB_ERR, "c,y,b,z", -1},
      {"selecting past the end clears",
       [&] {
         select(2);
         return select(9);
       },
       CB_ERR, "c,y,b,z", -1},
      {"-1 clears",
       [&] {
         select(3);
         return select(-1);
       },
       CB_ERR, "c,y,b,z", -1},
      {"a reset empties",
       [&] {
         select(0);
         return SendMessageW(c, CB_RESETCONTENT, 0, 0);
       },
       CB_OKAY, "", -1},
      {"after a reset rows start at 0", [&] { return add(u"n"); }, 0, "n", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.op(), k.answer);
    EXPECT_EQ(rows(c), k.rows);
    EXPECT_EQ(current(c), k.current);
  }
  WCHAR buffer[8] = {};
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 0, 0), CB_ERR);  // no buffer
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(c, CB_SETTOPINDEX, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(c, CB_GETEDITSEL, 0, 0), CB_ERR);  // no edit in a drop-down list
  DestroyWindow(c);
  // A handle that names no window answers 0 and says why.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

// CBS_SORT: CB_ADDSTRING places each row in order, letters compared without case, after the
// rows equal to it; CB_INSERTSTRING puts rows where it is told; the current row stays on its row.
TEST_F(ComboBoxTest, ASortedComboAddsInOrderAndInsertsWhereTold) {
  for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
    SCOPED_TRACE(kind == CBS_DROPDOWN ? "drop-down" : "drop-down list");
    HWND c = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | kind | CBS_SORT | CBS_HASSTRINGS, 0, 0, 100, 100,
                             form_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    auto add = [c](const char16_t* s) {
      return SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    };
    auto insert = [c](int at, const char16_t* s) {
      return SendMessageW(c, CB_INSERTSTRING, WPARAM(INT_PTR(at)), reinterpret_cast<LPARAM>(s));
    };
    struct Case {
      const char* name;
      std::function<LRESULT()> op;
      LRESULT answer;
      const char* rows;
      int current;
    } const cases[] = {
        {"the first row", [&] { return add(u"mango"); }, 0, "mango", -1},
        {"a row sorting first goes first", [&] { return add(u"apple"); }, 0, "apple,mango", -1},
        {"letters compare without case", [&] { return add(u"Banana"); }, 1, "apple,Banana,mango", -1},
        {"a row equal but for case goes after", [&] { return add(u"BANANA"); }, 2,
         "apple,Banana,BANANA,mango", -1},
        {"a shorter text before the longer it starts", [&] { return add(u"ban"); }, 1,
         "apple,ban,Banana,BANANA,mango", -1},
        {"digits before letters", [&] { return add(u"10 kiwis"); }, 0,
         "10 kiwis,apple,ban,Banana,BANANA,mango", -1},
        {"an added row before the current one moves it down",
         [&] {
           SendMessageW(c, CB_SETCURSEL, 5, 0);
           return add(u"cherry");
         },
         5, "10 kiwis,apple,ban,Banana,BANANA,cherry,mango", 6},
        {"CB_INSERTSTRING does not sort", [&] { return insert(0, u"zebra"); }, 0,
         "zebra,10 kiwis,apple,ban,Banana,BANANA,cherry,mango", 7},
        {"nor does it at the end", [&] { return insert(-1, u"aardvark"); }, 8,
         "zebra,10 kiwis,apple,ban,Banana,BANANA,cherry,mango,aardvark", 7},
        {"an empty text sorts first", [&] { return add(u""); }, 0,
         ",zebra,10 kiwis,apple,ban,Banana,BANANA,cherry,mango,aardvark", 8},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      EXPECT_EQ(k.op(), k.answer);
      EXPECT_EQ(rows(c), k.rows);
      EXPECT_EQ(current(c), k.current);
    }
    DestroyWindow(c);
  }
}

TEST_F(ComboBoxTest, TheWindowIsTheFieldAndTheListDropsBelowIt) {
  RECT r{};
  GetWindowRect(list_, &r);
  EXPECT_EQ(r.bottom - r.top, itemHeight + 6);
  EXPECT_EQ(SendMessageW(list_, CB_GETITEMHEIGHT, WPARAM(-1), 0), itemHeight);
  // A later move with a list-high size keeps it so.
  SetWindowPos(list_, nullptr, fieldX, fieldY, fieldW, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(list_, &r);
  EXPECT_EQ(r.bottom - r.top, itemHeight + 6);
  SetWindowPos(list_, nullptr, fieldX, fieldY, fieldW, itemHeight + 6 + room, SWP_NOZORDER | SWP_NOACTIVATE);
  // A click just below the field reaches the sibling there.
  clickAt(formX + fieldX + 20, formY + fieldY + itemHeight + 6 + 8);
  expectSequence("a click below the field",
                 {{"sibling", WM_LBUTTONDOWN, trace::Posted}, {"sibling", WM_LBUTTONUP, trace::Posted}});
  EXPECT_FALSE(dropped(list_));

  clickAt(field().x, field().y);
  ASSERT_TRUE(dropped(list_));
  HWND popup = droppedList();
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetActiveWindow(), form_);  // the list does not take the activation
  RECT shown{};
  GetWindowRect(popup, &shown);
  EXPECT_EQ(shown.top, r.bottom);
  EXPECT_EQ(shown.left, r.left);
  EXPECT_EQ(shown.right - shown.left, fieldW);
  // 11 rows fit the room; the border around them.
  EXPECT_EQ(shown.bottom - shown.top, 11 * itemHeight + 2);
  press(VK_ESCAPE);
  EXPECT_FALSE(dropped(list_));
  EXPECT_FALSE(IsWindowVisible(popup));

  // Near the bottom of the monitor the list opens above the field.
  SetWindowPos(form_, nullptr, formX, 768 - 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(list_);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  GetWindowRect(list_, &r);
  GetWindowRect(droppedList(), &shown);
  EXPECT_EQ(shown.bottom, r.top);
  press(VK_ESCAPE);
  expectSequence("opening and closing tell nothing", {});
}

TEST_F(ComboBoxTest, UserChoicesNotifyAndEscapeDoesNot) {
  SendMessageW(list_, CB_SETCURSEL, 4, 0);
  SetFocus(list_);
  platform::pumpUntilIdle();
  expectSequence("CB_SETCURSEL and focus tell nothing", {});

  press(VK_F4);
  EXPECT_FALSE(dropped(list_));
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  EXPECT_EQ(current(list_), 4);
  press(VK_DOWN);
  press(VK_DOWN);
  EXPECT_EQ(current(list_), 4);  // moving in the open list chooses nothing yet
  press(VK_RETURN);
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(current(list_), 6);
  expectSequence("Down, Down, Enter", {commit(listId), ended(listId)});

  press(VK_DOWN);
  press(VK_UP);
  press(VK_ESCAPE);
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(current(list_), 6);
  expectSequence("Escape", {});

  // A click on the field drops the list; a click on a row chooses it.
  clickAt(field().x, field().y);
  ASSERT_TRUE(dropped(list_));
  POINT p = rowPoint(8);
  clickAt(p.x, p.y);
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(current(list_), 8);
  EXPECT_EQ(GetCapture(), nullptr);
  expectSequence("a click on row 8", {commit(listId), ended(listId)});

  // A click outside closes the list and goes no further.
  clickAt(field().x, field().y);
  ASSERT_TRUE(dropped(list_));
  clickAt(formX + 20, formY + 250);
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(current(list_), 8);
  expectSequence("a click outside", {});
  // So does a right click, whose release would otherwise ask the form for its context menu.
  clickAt(field().x, field().y);
  ASSERT_TRUE(dropped(list_));
  input::click(formX + 20, formY + 250, 1);
  platform::pumpUntilIdle();
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(GetCapture(), nullptr);
  expectSequence("a right click outside", {});
  // The next click goes where it is made again.
  clickAt(formX + 20, formY + 250);
  expectSequence("a click after", {{"form", WM_LBUTTONDOWN, trace::Posted | Parent},
                                   {"form", WM_LBUTTONUP, trace::Posted | Parent}});

  // The focus going elsewhere closes it too.
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  SetFocus(sibling_);
  platform::pumpUntilIdle();
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(GetCapture(), nullptr);
  expectSequence("focus loss", {});

  // Keys while closed choose at once.
  SetFocus(list_);
  press(VK_UP);
  EXPECT_EQ(current(list_), 7);
  press(VK_END);
  EXPECT_EQ(current(list_), 29);
  press(VK_END);  // no change, no word
  // Closed, the end of the choice comes first, as Win32 tells keys on a closed list.
  expectSequence("Up, End and End while closed",
                 {ended(listId), commit(listId), ended(listId), commit(listId)});
}

// A sorted combo takes typed words; an unsorted one each letter on its own, as on Win32. In the
// open list typing chooses as well as highlights.
TEST_F(ComboBoxTest, TypeAheadChoosesByTheStoredStrings) {
  HWND sorted = CreateWindowExW(
      0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS,
      10, 80, 100, 200, form_, reinterpret_cast<HMENU>(std::uintptr_t(31)), nullptr, nullptr);
  ASSERT_TRUE(sorted);
  for (const char16_t* row : {u"row 0", u"row 1", u"row 2", u"row 10", u"row 12"})
    SendMessageW(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  ASSERT_EQ(rows(sorted), "row 0,row 1,row 10,row 12,row 2");
  SetFocus(sorted);
  platform::pumpUntilIdle();
  Log::get().clear();
  type(u"row 2");  // "r" finds row 0; "row 2" row 2
  EXPECT_EQ(current(sorted), 4);
  expectSequence("typing while closed", {note("form", 31, CBN_SELENDOK), note("form", 31, CBN_SELCHANGE),
                                         note("form", 31, CBN_SELENDOK), note("form", 31, CBN_SELCHANGE)});
  type(u"row 1");  // no pause: "row 2row 1" names nothing
  EXPECT_EQ(current(sorted), 4);
  (*clock_)->advanceMs(1500);
  type(u"ROW 1");  // after a pause a new word starts; letters compare without case
  EXPECT_EQ(current(sorted), 1);
  DestroyWindow(sorted);
  Log::get().clear();

  // Unsorted rows: "av" is "a" and then "v", which no row starts with.
  HWND unsorted =
      CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 10, 80, 100,
                      200, form_, reinterpret_cast<HMENU>(std::uintptr_t(32)), nullptr, nullptr);
  ASSERT_TRUE(unsorted);
  for (const char16_t* row : {u"apple", u"avocado", u"banana", u"apricot"})
    SendMessageW(unsorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  SetFocus(unsorted);
  (*clock_)->advanceMs(1500);
  type(u"av");
  EXPECT_EQ(current(unsorted), 0);
  type(u"a");  // the next row of the letter
  EXPECT_EQ(current(unsorted), 1);
  DestroyWindow(unsorted);
  Log::get().clear();

  // In the open list typing moves the highlight and the selection; Enter closes on it.
  SetFocus(list_);
  platform::pumpUntilIdle();
  SendMessageW(list_, CB_SETCURSEL, 10, 0);
  (*clock_)->advanceMs(1500);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  type(u"r");
  EXPECT_TRUE(dropped(list_));
  EXPECT_EQ(current(list_), 11);
  expectSequence("typing in the open list", {});
  press(VK_RETURN);
  EXPECT_EQ(current(list_), 11);
  expectSequence("Enter after typing", {commit(listId), ended(listId)});
}

// Where the combo once answered otherwise than Win32's: a field set lower than its font grows
// back when the combo is sized, the field shows the old text in CBN_SELCHANGE, and every colour
// the combo is asked for (WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC) is the parent's answer as it
// stands, no brush included.
TEST_F(ComboBoxTest, TheComboAnswersAsWin32sDoes) {
  HDC dc = GetDC(form_);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  ReleaseDC(form_, dc);
  ASSERT_EQ(SendMessageW(edit_, CB_SETITEMHEIGHT, WPARAM(-1), 5), CB_OKAY);
  RECT r{};
  GetWindowRect(edit_, &r);
  ASSERT_EQ(r.bottom - r.top, 5 + 6);
  SetWindowPos(edit_, nullptr, 0, 0, fieldW, 24 + room, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_GE(SendMessageW(edit_, CB_GETITEMHEIGHT, WPARAM(-1), 0), LRESULT(tm.tmHeight));
  GetWindowRect(edit_, &r);
  EXPECT_GE(r.bottom - r.top, tm.tmHeight + 6);

  // The text in the field while the parent hears CBN_SELCHANGE and CBN_SELENDOK.
  std::vector<std::string> heard;
  onCommand_ = [&](LPARAM from) {
    if (reinterpret_cast<HWND>(from) == edit_)
      heard.push_back(platform::toU8(text(edit_)));
  };
  SendMessageW(edit_, CB_SETCURSEL, 1, 0);
  SetFocus(edit_);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(edit_));
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_EQ(heard, (std::vector<std::string>{"row 1", "row 2"}));  // CBN_SELCHANGE, CBN_SELENDOK
  heard.clear();
  press(VK_UP);  // closed: CBN_SELENDOK, CBN_SELCHANGE, then the new text
  EXPECT_EQ(heard, (std::vector<std::string>{"row 2", "row 2"}));
  EXPECT_TRUE(text(edit_) == u"row 1");
  onCommand_ = nullptr;

  // The colours: every kind asked of the combo is told by its parent.
  HBRUSH given = nullptr;
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == form_ && m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC)
      return reinterpret_cast<LRESULT>(given);
    return std::nullopt;
  };
  const UINT kinds[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT,      WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
                        WM_CTLCOLORDLG,    WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC};
  Log::get().only({WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN, WM_CTLCOLORDLG,
                   WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC});
  HWND field = GetWindow(edit_, GW_CHILD);
  HDC fieldDc = GetDC(field);
  for (HBRUSH brush : {static_cast<HBRUSH>(nullptr), GetSysColorBrush(COLOR_INFOBK)}) {
    SCOPED_TRACE(brush ? "a brush" : "no brush");
    given = brush;
    std::vector<trace::Expect> asked;
    Log::get().clear();
    for (UINT kind : kinds) {
      EXPECT_EQ(SendMessageW(edit_, kind, reinterpret_cast<WPARAM>(fieldDc), reinterpret_cast<LPARAM>(field)),
                reinterpret_cast<LRESULT>(brush))
          << trace::messageName(kind);
      asked.push_back({"form", kind, Parent | CheckL, 0, reinterpret_cast<LPARAM>(field)});
    }
    expectSequence(trace::Scenario{"the parent is asked", asked});
  }
  ReleaseDC(field, fieldDc);
  Log::get().react = nullptr;
}

TEST_F(ComboBoxTest, EditableComboTypingAndChoosing) {
  SetFocus(edit_);
  platform::pumpUntilIdle();
  HWND child = GetFocus();
  ASSERT_NE(child, edit_);
  EXPECT_EQ(GetParent(child), edit_);
  type(u"abc");
  EXPECT_TRUE(text(edit_) == u"abc");
  expectSequence("typing", {note("form", editId, CBN_EDITCHANGE), note("form", editId, CBN_EDITCHANGE),
                            note("form", editId, CBN_EDITCHANGE)});
  // Text set by a message is not typing.
  SetWindowTextW(edit_, u"hello");
  EXPECT_TRUE(text(edit_) == u"hello");
  expectSequence("WM_SETTEXT", {});
  // The selection posted behind the text applies to the new text.
  PostMessageW(edit_, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
  platform::pumpUntilIdle();
  DWORD start = 0, end = 0;
  LRESULT both =
      SendMessageW(edit_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(both, MAKELRESULT(1, 3));
  SendMessageW(edit_, CB_SETEDITSEL, 0, MAKELPARAM(WORD(-1), 0));
  SendMessageW(edit_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);

  // Down opens; a row chosen with Enter becomes the text, as a choice and not as typing.
  press(VK_F4);
  EXPECT_FALSE(dropped(edit_));
  press(VK_DOWN);
  ASSERT_TRUE(dropped(edit_));
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_FALSE(dropped(edit_));
  EXPECT_EQ(current(edit_), 1);
  EXPECT_TRUE(text(edit_) == u"row 1");
  EXPECT_EQ(GetFocus(), child);
  expectSequence("Down, Down, Down, Enter", {commit(editId), ended(editId)});
}

// The editable combo's field: CB_SETCURSEL selects the new text, a WM_CHAR sent to the combo is
// typed into the field, losing the focus empties the field's selection and keeps the text, and a
// WM_SETFOCUS while the field has the focus leaves the caret alone.
TEST_F(ComboBoxTest, TheFieldFollowsChoicesCharactersAndTheFocus) {
  auto selection = [this] {
    DWORD start = 0, end = 0;
    SendMessageW(edit_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return std::make_pair(int(start), int(end));
  };
  using Sel = std::pair<int, int>;
  struct Step {
    const char* name;
    std::function<void()> act;
    const char16_t* text;
    Sel selection;
    std::vector<trace::Expect> told;
  };
  const Step steps[] = {
      {"the focus arrives", [this] { SetFocus(edit_); }, u"", Sel{0, 0}, {}},
      {"CB_SETCURSEL", [this] { SendMessageW(edit_, CB_SETCURSEL, 2, 0); }, u"row 2", Sel{0, 5}, {}},
      {"a WM_CHAR sent to the combo",
       [this] { SendMessageW(edit_, WM_CHAR, 'x', 1); },
       u"x",
       Sel{1, 1},
       {note("form", editId, CBN_EDITCHANGE)}},
      {"WM_CHAR again, posted",
       [this] {
         PostMessageW(edit_, WM_CHAR, 'y', 1);
         platform::pumpUntilIdle();
       },
       u"xy",
       Sel{2, 2},
       {note("form", editId, CBN_EDITCHANGE)}},
      {"a caret placed",
       [this] { SendMessageW(edit_, CB_SETEDITSEL, 0, MAKELPARAM(1, 1)); },
       u"xy",
       Sel{1, 1},
       {}},
      {"WM_SETFOCUS again keeps it",
       [this] { SendMessageW(edit_, WM_SETFOCUS, 0, 0); },
       u"xy",
       Sel{1, 1},
       {}},
      {"SetFocus on the combo keeps it", [this] { SetFocus(edit_); }, u"xy", Sel{1, 1}, {}},
      {"a selection",
       [this] { SendMessageW(edit_, CB_SETEDITSEL, 0, MAKELPARAM(0, 2)); },
       u"xy",
       Sel{0, 2},
       {}},
      // The field's selection is emptied to its start, as on Win32; the text stays.
      {"the focus leaves", [this] { SetFocus(sibling_); }, u"xy", Sel{0, 0}, {}},
      {"the focus comes back", [this] { SetFocus(edit_); }, u"xy", Sel{0, 2}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Log::get().clear();
    step.act();
    EXPECT_TRUE(text(edit_) == step.text) << platform::toU8(text(edit_));
    EXPECT_EQ(selection(), step.selection);
    trace::expectSequence(trace::Scenario{step.name, step.told});
  }
}

// An owner-drawn combo keeps the heights it was made with when its font changes; a plain one
// follows the font.
TEST_F(ComboBoxTest, AnOwnerDrawnComboKeepsItsHeightsOnANewFont) {
  LOGFONTW big{};
  big.lfHeight = -30;
  HFONT large = CreateFontIndirectW(&big);
  for (DWORD kind :
       {DWORD(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS), DWORD(CBS_DROPDOWNLIST)}) {
    bool owner = (kind & CBS_OWNERDRAWFIXED) != 0;
    SCOPED_TRACE(owner ? "owner-drawn" : "plain");
    HWND c = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | kind, 200, 200, 100, 200, form_,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    LRESULT field = SendMessageW(c, CB_GETITEMHEIGHT, WPARAM(-1), 0);
    LRESULT row = SendMessageW(c, CB_GETITEMHEIGHT, 0, 0);
    RECT before{};
    GetWindowRect(c, &before);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE);
    RECT after{};
    GetWindowRect(c, &after);
    EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, WPARAM(-1), 0) == field, owner);
    EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0) == row, owner);
    EXPECT_EQ(after.bottom - after.top == before.bottom - before.top, owner);
    DestroyWindow(c);
  }
  DeleteObject(large);
}

TEST_F(ComboBoxTest, OwnerDrawnFieldAndRows) {
  Log::get().only({});
  struct Case {
    const char* name;
    int select;
    bool focus;
    bool enabled;
    UINT itemID;
    UINT state;
  } const cases[] = {
      {"a row, no focus", 3, false, true, 3, ODS_COMBOBOXEDIT},
      {"a row with the focus", 3, true, true, 3, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS},
      {"no row", -1, true, true, UINT(-1), ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS},
      {"disabled", 5, false, false, 5, ODS_COMBOBOXEDIT | ODS_DISABLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnableWindow(list_, c.enabled);
    SendMessageW(list_, CB_SETCURSEL, WPARAM(INT_PTR(c.select)), 0);
    SetFocus(c.focus ? list_ : sibling_);
    platform::pumpUntilIdle();
    drawn_.clear();
    RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_EQ(drawn_.size(), 1u);
    EXPECT_TRUE(drawn_[0].field);
    EXPECT_EQ(drawn_[0].itemID, c.itemID);
    EXPECT_EQ(drawn_[0].itemState, c.state);
  }
  EnableWindow(list_, TRUE);

  // The dropped list draws the rows in view only, the highlighted one selected and focused.
  SendMessageW(list_, CB_SETCURSEL, 20, 0);
  SetFocus(list_);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  drawn_.clear();
  RedrawWindow(droppedList(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(drawn_.size(), 11u);
  int top = int(SendMessageW(list_, CB_GETTOPINDEX, 0, 0));
  EXPECT_LE(top, 20);
  EXPECT_GT(top + 11, 20);
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(drawn_[i].field);
    EXPECT_EQ(drawn_[i].itemID, UINT(top) + i);
    EXPECT_EQ(drawn_[i].top, int(i) * itemHeight);
    EXPECT_EQ(drawn_[i].itemState, drawn_[i].itemID == 20u ? ODS_SELECTED | ODS_FOCUS : 0u);
  }
  // While the list shows, the field is drawn without the selection's marks.
  drawn_.clear();
  RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].itemState, ODS_COMBOBOXEDIT);
  // The wheel scrolls the open list.
  input::mouseWheel(-WHEEL_DELTA);
  platform::pumpUntilIdle();
  EXPECT_EQ(SendMessageW(list_, CB_GETTOPINDEX, 0, 0), std::min(top + 3, 30 - 11));
  press(VK_ESCAPE);
}

// An owner-drawn combo box without CBS_HASSTRINGS keeps the caller's values in place of strings:
// CB_GETLBTEXT copies a row's value out, CB_GETLBTEXTLEN answers its size, WM_DRAWITEM carries
// it as itemData, and CBS_SORT, having no strings to compare, asks the parent where each added
// row goes (WM_COMPAREITEM); CB_INSERTSTRING puts rows where it is told either way.
TEST_F(ComboBoxTest, AnOwnerDrawnComboWithoutStringsKeepsValues) {
  for (DWORD sort : {DWORD(0), DWORD(CBS_SORT)}) {
    SCOPED_TRACE(sort ? "CBS_SORT" : "unsorted");
    HWND c = CreateWindowExW(0, u"COMBOBOX", u"",
                             WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | sort, 10, 200,
                             120, 100, form_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    std::vector<ULONG_PTR> drawnData;
    int compares = 0;
    Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (hwnd == form_ && m == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(l)->hwndItem == c) {
        drawnData.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemData);
        return TRUE;
      }
      if (hwnd == form_ && m == WM_COMPAREITEM) {
        auto* item = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
        ++compares;
        EXPECT_EQ(item->CtlType, UINT(ODT_COMBOBOX));
        EXPECT_EQ(item->hwndItem, c);
        EXPECT_EQ(item->itemID1, UINT(-1));
        return item->itemData1 < item->itemData2 ? -1 : item->itemData1 > item->itemData2 ? 1 : 0;
      }
      return std::nullopt;
    };
    const ULONG_PTR values[] = {ULONG_PTR(0x7777), ULONG_PTR(0x1111), ~ULONG_PTR(0)};
    for (ULONG_PTR v : values)
      SendMessageW(c, CB_ADDSTRING, 0, LPARAM(v));
    EXPECT_EQ(compares > 0, sort != 0);
    EXPECT_EQ(SendMessageW(c, CB_INSERTSTRING, 0, LPARAM(0x4242)), 0);
    const ULONG_PTR added[] = {ULONG_PTR(0x4242), ULONG_PTR(0x7777), ULONG_PTR(0x1111), ~ULONG_PTR(0)};
    const ULONG_PTR sorted[] = {ULONG_PTR(0x4242), ULONG_PTR(0x1111), ULONG_PTR(0x7777), ~ULONG_PTR(0)};
    const ULONG_PTR* expected = sort ? sorted : added;
    ASSERT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(SendMessageW(c, CB_GETLBTEXTLEN, WPARAM(i), 0), LRESULT(sizeof(ULONG_PTR)));
      ULONG_PTR got = 0;
      EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&got)),
                LRESULT(sizeof got));
      EXPECT_EQ(got, expected[i]);
    }
    SendMessageW(c, CB_SETCURSEL, 2, 0);
    drawnData.clear();
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(drawnData, std::vector<ULONG_PTR>{expected[2]});
    Log::get().react = nullptr;
    DestroyWindow(c);
  }
}

// A sorted owner-drawn combo box without strings whose parent does not answer WM_COMPAREITEM
// (every pair equal) keeps the order added; one whose parent ends it while comparing answers
// CB_ERR and touches nothing.
TEST_F(ComboBoxTest, ASortedComboWithoutStringsSurvivesItsParentsAnswers) {
  HWND c = CreateWindowExW(0, u"COMBOBOX", u"",
                           WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, 10, 200,
                           120, 100, form_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(c);
  for (ULONG_PTR v : {ULONG_PTR(3), ULONG_PTR(1), ULONG_PTR(2)})
    EXPECT_GE(SendMessageW(c, CB_ADDSTRING, 0, LPARAM(v)), 0);
  const ULONG_PTR addedOrder[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) {
    ULONG_PTR got = 0;
    SendMessageW(c, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got, addedOrder[i]);
  }
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == form_ && m == WM_COMPAREITEM && IsWindow(c)) {
      DestroyWindow(c);
      return -1;
    }
    return std::nullopt;
  };
  EXPECT_EQ(SendMessageW(c, CB_ADDSTRING, 0, LPARAM(9)), CB_ERR);
  EXPECT_FALSE(IsWindow(c));
  Log::get().react = nullptr;
}

TEST_F(ComboBoxTest, RedrawOffThenOnPaintsOnce) {
  Log::get().only({});
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 20; ++i)
    SendMessageW(list_, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"new"));
  SendMessageW(list_, CB_SETCURSEL, 2, 0);
  platform::pumpUntilIdle();
  EXPECT_TRUE(drawn_.empty());
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  platform::pumpUntilIdle();
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].itemID, 2u);
}

TEST_F(ComboBoxTest, AParentThatEndsTheComboInsideAChoice) {
  onCommand_ = [this](LPARAM from) {
    if (reinterpret_cast<HWND>(from) == list_ && IsWindow(list_))
      DestroyWindow(list_);
  };
  SetFocus(list_);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  press(VK_DOWN);
  press(VK_RETURN);
  onCommand_ = nullptr;
  EXPECT_FALSE(IsWindow(list_));
  EXPECT_EQ(GetCapture(), nullptr);
  expectSequence("the choice, then nothing", {commit(listId)});
}

TEST_F(ComboBoxTest, DialogCodesAskForEnterAndEscapeOnlyWhileDropped) {
  MSG escape{list_, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  LRESULT closed = SendMessageW(list_, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape));
  EXPECT_EQ(closed, DLGC_WANTARROWS | DLGC_WANTCHARS);
  SetFocus(list_);
  press(VK_DOWN);
  LRESULT open = SendMessageW(list_, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape));
  EXPECT_EQ(open, DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTMESSAGE);
  press(VK_ESCAPE);
}

// A headless display that keeps account of the input grab, and can refuse it as a screen held by
// another program does.
class GrabWatch : public platform::headless::HeadlessDisplay {
 public:
  bool grabInput(HWND popup) override {
    ++grabs;
    if (refuse)
      return false;
    held = true;
    return true;
  }
  void releaseInput() override {
    ++releases;
    held = false;
  }
  bool refuse = false;
  bool held = false;
  int grabs = 0;
  int releases = 0;
};

class ComboGrabTest : public ComboBoxTest {
 protected:
  void installDisplay() override {
    auto owned = std::make_unique<GrabWatch>();
    watch_ = owned.get();
    platform::setDisplay(std::move(owned));
  }
  GrabWatch* watch_ = nullptr;
};

TEST_F(ComboGrabTest, TheListHoldsTheGrabJustWhileItShows) {
  // Each way of closing the list gives the pointer and the keyboard back; a grab left behind
  // would keep every other program on the screen from hearing them.
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"Escape", [&] { press(VK_ESCAPE); }},
      {"Enter", [&] { press(VK_RETURN); }},
      {"a click on a row",
       [&] {
         POINT p = rowPoint(3);
         clickAt(p.x, p.y);
       }},
      {"a click outside", [&] { clickAt(formX + 20, formY + 250); }},
      {"a right click outside",
       [&] {
         input::click(formX + 20, formY + 250, 1);
         platform::pumpUntilIdle();
       }},
      {"the focus going elsewhere",
       [&] {
         SetFocus(sibling_);
         platform::pumpUntilIdle();
       }},
      {"another window taking the capture",
       [&] {
         SetCapture(sibling_);
         platform::pumpUntilIdle();
         ReleaseCapture();
       }},
  };
  for (const Case& c : cases) {
    SetFocus(list_);
    platform::pumpUntilIdle();
    int grabs = watch_->grabs;
    press(VK_DOWN);
    ASSERT_TRUE(dropped(list_)) << c.name;
    EXPECT_EQ(watch_->grabs, grabs + 1) << c.name;
    EXPECT_TRUE(watch_->held) << c.name;
    c.close();
    EXPECT_FALSE(dropped(list_)) << c.name;
    EXPECT_FALSE(watch_->held) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }

  // A press outside closes the list at once, but the grab stays until its release, which must
  // not reach whatever lies under the pointer on the screen either.
  clickAt(field().x, field().y);
  Log::get().clear();
  ASSERT_TRUE(dropped(list_));
  input::moveMouse(formX + 20, formY + 250);
  input::mouseButton(0, true);
  platform::pumpUntilIdle();
  EXPECT_FALSE(dropped(list_));
  EXPECT_TRUE(watch_->held);
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  EXPECT_FALSE(watch_->held);
  expectSequence("the press and release outside", {});

  // Destroying the combo while its list shows, or while it waits for a release.
  SetFocus(list_);
  press(VK_DOWN);
  ASSERT_TRUE(watch_->held);
  DestroyWindow(list_);
  platform::pumpUntilIdle();
  EXPECT_FALSE(watch_->held);
  SetFocus(edit_);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(edit_));
  input::mouseButton(0, true);
  platform::pumpUntilIdle();
  ASSERT_FALSE(dropped(edit_));
  ASSERT_TRUE(watch_->held);
  DestroyWindow(edit_);
  platform::pumpUntilIdle();
  EXPECT_FALSE(watch_->held);
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  EXPECT_EQ(watch_->grabs, watch_->releases);
}

TEST_F(ComboGrabTest, ARefusedGrabLeavesTheListWorking) {
  watch_->refuse = true;
  SetFocus(list_);
  press(VK_DOWN);
  ASSERT_TRUE(dropped(list_));
  EXPECT_EQ(watch_->grabs, 1);
  clickAt(formX + 20, formY + 250);
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(watch_->releases, 0);  // nothing was held, nothing is given back
  expectSequence("a click outside", {});
  press(VK_DOWN);  // opens
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_FALSE(dropped(list_));
  EXPECT_EQ(current(list_), 0);
  expectSequence("Down, Down, Enter", {commit(listId), ended(listId)});
}

}  // namespace
