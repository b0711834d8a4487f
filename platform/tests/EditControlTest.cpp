// The EDIT control on the headless display: a table of editing operations (text, selection,
// EN_CHANGE count and undo afterwards), wrapping that matches DrawTextW with DT_WORDBREAK pixel
// for pixel, a long text's line count and paragraph positions equal to DrawTextW's, message
// sequences (a click into an unfocused edit, a subclass seeing WM_CHAR first, EN_CHANGE inside
// WM_SETTEXT), colours per state, scrolling and bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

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
using trace::Posted;

namespace {

namespace input = platform::headless;

constexpr int editId = 7;
const DWORD single = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
const DWORD multi =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_MULTILINE | ES_WANTRETURN;

std::map<HWND, WNDPROC> subclassed;

// Records what reaches the edit before its own procedure does, as a toolkit subclass would.
LRESULT CALLBACK recordingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const MSG* d = platform::dispatchedMessage();
  bool posted = d && d->hwnd == hwnd && d->message == message && d->wParam == wParam && d->lParam == lParam;
  Log::get().record(hwnd, message, wParam, lParam, posted ? Posted : trace::None);
  if (Log::get().react)
    if (std::optional<LRESULT> answer = Log::get().react(hwnd, message, wParam, lParam))
      return *answer;
  return CallWindowProcW(subclassed[hwnd], hwnd, message, wParam, lParam);
}

class EditTest : public trace::ControlFormTest {
 protected:
  void SetUp() override {
    openForm(u"editform", 50, 50, 400, 300);
    if (HasFatalFailure())
      return;
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    ControlFormTest::TearDown();
    subclassed.clear();
  }
  HWND makeEdit(DWORD style, int x = 10, int y = 10, int w = 200, int h = 24,
                DWORD exStyle = WS_EX_CLIENTEDGE) {
    HWND e = CreateWindowExW(exStyle, u"EDIT", u"", style, x, y, w, h, form_,
                             reinterpret_cast<HMENU>(std::uintptr_t(editId)), nullptr, nullptr);
    EXPECT_TRUE(e);
    SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    Log::get().name(e, "edit");
    return e;
  }
  void subclass(HWND e) {
    subclassed[e] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingSubclass)));
  }
  int changes() const {
    int n = 0;
    for (const trace::Seen& s : Log::get().seen())
      if (s.message == WM_COMMAND && HIWORD(s.wParam) == EN_CHANGE)
        ++n;
    return n;
  }
  void setClipboard(const char16_t* text) {
    ASSERT_TRUE(OpenClipboard(form_));
    EmptyClipboard();
    if (text) {
      std::size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
      std::memcpy(GlobalLock(h), text, bytes);
      GlobalUnlock(h);
      SetClipboardData(CF_UNICODETEXT, h);
    }
    CloseClipboard();
  }
  std::u16string clipboard() {
    std::u16string out = u"(none)";
    if (!OpenClipboard(form_))
      return u"(cannot open)";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      out = static_cast<const char16_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  static std::u16string text(HWND e) {
    std::u16string out(std::size_t(GetWindowTextLengthW(e)) + 1, u'\0');
    out.resize(std::size_t(GetWindowTextW(e, out.data(), int(out.size()))));
    return out;
  }
  static std::pair<int, int> selection(HWND e) {
    DWORD start = 0, end = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {int(start), int(end)};
  }
  static void type(HWND e, const std::u16string& chars) {
    for (char16_t c : chars)
      SendMessageW(e, WM_CHAR, c, 1);
  }
  HFONT font_ = nullptr;
};

TEST_F(EditTest, EditingOperations) {
  auto key = [](int vk) { return [vk](HWND e) { SendMessageW(e, WM_KEYDOWN, WPARAM(vk), 1); }; };
  auto chars = [](std::u16string s) { return [s](HWND e) { type(e, s); }; };
  auto message = [](UINT m) { return [m](HWND e) { SendMessageW(e, m, 0, 0); }; };
  auto setSel = [](int a, int b) {
    return [a, b](HWND e) { SendMessageW(e, EM_SETSEL, WPARAM(a), LPARAM(b)); };
  };
  struct Case {
    const char* name;
    DWORD style;
    std::u16string text;
    int anchor, caret;
    const char16_t* clipboardBefore;  // null: empty
    std::vector<std::function<void(HWND)>> ops;
    std::u16string after;
    int start, end;
    int changes;
    bool canUndo;
    std::u16string clipboardAfter = u"(any)";
    int bells = 0;  // refused keys
  };
  const std::u16string pair = u"\xD83D\xDE00";
  const Case cases[] = {
      {"Backspace at 0 does nothing", single, u"abc", 0, 0, nullptr, {chars(u"\b")}, u"abc", 0, 0, 0, false},
      {"Backspace deletes the character before",
       single,
       u"abc",
       2,
       2,
       nullptr,
       {chars(u"\b")},
       u"ac",
       1,
       1,
       1,
       true},
      {"Delete at the end does nothing",
       single,
       u"abc",
       3,
       3,
       nullptr,
       {key(VK_DELETE)},
       u"abc",
       3,
       3,
       0,
       false},
      {"typing replaces the selection",
       single,
       u"hello world",
       0,
       5,
       nullptr,
       {chars(u"J")},
       u"J world",
       1,
       1,
       1,
       true},
      {"Backspace takes the selection",
       single,
       u"hello",
       1,
       4,
       nullptr,
       {chars(u"\b")},
       u"ho",
       1,
       1,
       1,
       true},
      // With nothing to paste, a password's selection still goes (as on Win32).
      {"an empty paste takes a password's selection",
       single | ES_PASSWORD,
       u"secret",
       1,
       4,
       nullptr,
       {message(WM_PASTE)},
       u"set",
       1,
       1,
       1,
       true},
      {"an empty paste leaves other text alone",
       single,
       u"secret",
       1,
       4,
       nullptr,
       {message(WM_PASTE)},
       u"secret",
       1,
       4,
       0,
       false},
      {"paste replaces the selection",
       single,
       u"abc",
       1,
       2,
       u"XY",
       {message(WM_PASTE)},
       u"aXYc",
       3,
       3,
       1,
       true},
      {"Ctrl+V pastes", single, u"abc", 3, 3, u"!", {chars(u"\x16")}, u"abc!", 4, 4, 1, true},
      {"an empty clipboard pastes and sends nothing",
       single,
       u"abc",
       1,
       2,
       nullptr,
       {message(WM_PASTE)},
       u"abc",
       1,
       2,
       0,
       false},
      {"a single-line edit pastes up to the first line break",
       single,
       u"",
       0,
       0,
       u"one\r\ntwo",
       {message(WM_PASTE)},
       u"one",
       3,
       3,
       1,
       true},
      {"a multi-line edit pastes every line",
       multi,
       u"",
       0,
       0,
       u"one\r\ntwo",
       {message(WM_PASTE)},
       u"one\r\ntwo",
       8,
       8,
       1,
       true},
      {"undo takes typing back",
       single,
       u"abc",
       3,
       3,
       nullptr,
       {chars(u"d"), message(WM_UNDO)},
       u"abc",
       3,
       3,
       2,
       true},
      {"undo twice redoes",
       single,
       u"abc",
       3,
       3,
       nullptr,
       {chars(u"d"), message(WM_UNDO), message(EM_UNDO)},
       u"abcd",
       3,
       4,
       3,
       true},
      {"typing in a row is one undo step",
       single,
       u"",
       0,
       0,
       nullptr,
       {chars(u"abc"), chars(u"\x1A")},
       u"",
       0,
       0,
       4,
       true},
      {"undo puts a replaced selection back selected",
       single,
       u"hello",
       0,
       5,
       nullptr,
       {chars(u"xy"), message(WM_UNDO)},
       u"hello",
       0,
       5,
       3,
       true},
      {"copy leaves the text and sends nothing",
       single,
       u"copy me",
       0,
       4,
       u"old",
       {chars(u"\x03")},
       u"copy me",
       0,
       4,
       0,
       false,
       u"copy"},
      {"Ctrl+X cuts", single, u"abc", 0, 1, nullptr, {chars(u"\x18")}, u"bc", 0, 0, 1, true, u"a"},
      {"WM_CLEAR deletes the selection without the clipboard",
       single,
       u"abc",
       0,
       1,
       u"keep",
       {message(WM_CLEAR)},
       u"bc",
       0,
       0,
       1,
       true,
       u"keep"},
      {"read-only refuses every change but copies",
       single | ES_READONLY,
       u"abc",
       0,
       3,
       u"zz",
       {chars(u"x\b\x16\x18\x1A"), key(VK_DELETE), message(WM_PASTE), message(WM_CUT), message(WM_CLEAR),
        message(WM_UNDO), message(WM_COPY)},
       u"abc",
       0,
       3,
       0,
       false,
       u"abc"},
      {"a password copies and cuts nothing",
       single | ES_PASSWORD,
       u"secret",
       0,
       6,
       u"before",
       {message(WM_COPY), message(WM_CUT), chars(u"\x03\x18")},
       u"secret",
       0,
       6,
       0,
       false,
       u"before"},
      {"a password still takes typing",
       single | ES_PASSWORD,
       u"pw",
       2,
       2,
       nullptr,
       {chars(u"d")},
       u"pwd",
       3,
       3,
       1,
       true},
      {"Backspace takes a surrogate pair whole",
       single,
       u"a" + pair,
       3,
       3,
       nullptr,
       {chars(u"\b")},
       u"a",
       1,
       1,
       1,
       true},
      {"Delete takes a surrogate pair whole",
       single,
       u"a" + pair,
       1,
       1,
       nullptr,
       {key(VK_DELETE)},
       u"a",
       1,
       1,
       1,
       true},
      {"a pair typed as two units goes in once",
       single,
       u"",
       0,
       0,
       nullptr,
       {chars(pair)},
       pair,
       2,
       2,
       1,
       true},
      {"a selection never ends inside a pair",
       single,
       u"a" + pair + u"b",
       0,
       0,
       nullptr,
       {setSel(2, 2)},
       u"a" + pair + u"b",
       1,
       1,
       0,
       false},
      {"arrows step over a pair",
       single,
       u"a" + pair + u"b",
       1,
       1,
       nullptr,
       {key(VK_RIGHT)},
       u"a" + pair + u"b",
       3,
       3,
       0,
       false},
      {"(0, -1) selects everything", single, u"abc", 1, 1, nullptr, {setSel(0, -1)}, u"abc", 0, 3, 0, false},
      {"(-1, 0) removes the selection",
       single,
       u"abc",
       0,
       2,
       nullptr,
       {setSel(-1, 0)},
       u"abc",
       2,
       2,
       0,
       false},
      {"a selection past the end is clamped",
       single,
       u"abc",
       0,
       0,
       nullptr,
       {setSel(2, 100)},
       u"abc",
       2,
       3,
       0,
       false},
      {"Enter in a multi-line edit is CR LF",
       multi,
       u"ab",
       1,
       1,
       nullptr,
       {chars(u"\r")},
       u"a\r\nb",
       3,
       3,
       1,
       true},
      {"Enter and Tab in a single-line edit do nothing",
       single,
       u"ab",
       1,
       1,
       nullptr,
       {chars(u"\r\t")},
       u"ab",
       1,
       1,
       0,
       false},
      {"Tab in a multi-line edit is a tab",
       multi,
       u"ab",
       1,
       1,
       nullptr,
       {chars(u"\t")},
       u"a\tb",
       2,
       2,
       1,
       true},
      {"Backspace after CR LF takes both",
       multi,
       u"a\r\nb",
       3,
       3,
       nullptr,
       {chars(u"\b")},
       u"ab",
       1,
       1,
       1,
       true},
      {"Left from after CR LF steps over both",
       multi,
       u"a\r\nb",
       3,
       3,
       nullptr,
       {key(VK_LEFT)},
       u"a\r\nb",
       1,
       1,
       0,
       false},
      {"ES_UPPERCASE converts what is typed",
       single | ES_UPPERCASE,
       u"",
       0,
       0,
       nullptr,
       {chars(u"ab\xE9\x3B1z1")},
       u"AB\xC9\x391Z1",
       6,
       6,
       6,
       true},
      {"ES_UPPERCASE converts what is pasted",
       single | ES_UPPERCASE,
       u"X",
       1,
       1,
       u"mixed \x436",
       {message(WM_PASTE)},
       u"XMIXED \x416",
       8,
       8,
       1,
       true},
      {"ES_LOWERCASE converts what is typed and pasted",
       multi | ES_LOWERCASE,
       u"",
       0,
       0,
       u"Two\r\nLINES",
       {chars(u"AbC"), message(WM_PASTE)},
       u"abctwo\r\nlines",
       13,
       13,
       4,
       true},
      {"ES_NUMBER refuses what is no digit, with a beep each",
       single | ES_NUMBER,
       u"1",
       1,
       1,
       nullptr,
       {chars(u"2a-3 \b")},
       u"12",
       2,
       2,
       3,
       true,
       u"(any)",
       3},
      {"ES_NUMBER takes a paste as it is",
       single | ES_NUMBER,
       u"",
       0,
       0,
       u"a1",
       {message(WM_PASTE)},
       u"a1",
       2,
       2,
       1,
       true},
      {"Ctrl+A selects everything",
       multi,
       u"ab\r\ncd",
       2,
       2,
       nullptr,
       {chars(u"\x01")},
       u"ab\r\ncd",
       0,
       6,
       0,
       false},
      {"End and Home on a line of a multi-line edit",
       multi,
       u"ab\r\ncd",
       1,
       1,
       nullptr,
       {key(VK_DOWN), key(VK_END)},
       u"ab\r\ncd",
       6,
       6,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = makeEdit(c.style, 10, 10, 200, (c.style & ES_MULTILINE) ? 100 : 24);
    SetWindowTextW(e, c.text.c_str());
    SendMessageW(e, EM_SETSEL, WPARAM(c.anchor), LPARAM(c.caret));
    setClipboard(c.clipboardBefore);
    Log::get().clear();
    auto& screen = static_cast<platform::headless::HeadlessDisplay&>(platform::display());
    int bellsBefore = screen.bellCount();
    for (const auto& op : c.ops)
      op(e);
    EXPECT_EQ(screen.bellCount() - bellsBefore, c.bells);
    EXPECT_TRUE(text(e) == c.after) << platform::toU8(text(e));
    EXPECT_EQ(selection(e), std::make_pair(c.start, c.end));
    EXPECT_EQ(changes(), c.changes);
    EXPECT_EQ(SendMessageW(e, EM_CANUNDO, 0, 0) != 0, c.canUndo);
    if (c.clipboardAfter != u"(any)") {
      EXPECT_TRUE(clipboard() == c.clipboardAfter) << platform::toU8(clipboard());
    }
    DestroyWindow(e);
  }
}

// A multi-line edit without ES_AUTOVSCROLL (nor a vertical scroll bar, which implies it) never
// scrolls down to follow typing: Enter on the last line it shows, or a paste that would need
// more lines, is refused with a beep; text that stays on the lines shown goes in. With the style
// the same keys scroll.
TEST_F(EditTest, WithoutAutoVScrollTypingPastTheLastLineIsRefused) {
  auto& screen = static_cast<platform::headless::HeadlessDisplay&>(platform::display());
  const DWORD fixed = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN;
  struct Case {
    const char* name;
    DWORD style;
    bool scrolls;
  } const cases[] = {
      {"no ES_AUTOVSCROLL", fixed, false},
      {"ES_AUTOVSCROLL", fixed | ES_AUTOVSCROLL, true},
      {"WS_VSCROLL", fixed | WS_VSCROLL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = makeEdit(c.style, 10, 10, 200, 80);
    // A first character, whose place tells whether the edit scrolled (the end of the text has
    // none); typing goes on after it.
    SetWindowTextW(e, u"a");
    SendMessageW(e, EM_SETSEL, 1, 1);
    SetFocus(e);
    Log::get().clear();
    int bells = screen.bellCount();
    // The first line's place tells whether the edit scrolled; the line ends, how many lines.
    auto top = [e] { return short(HIWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0))); };
    auto lineCount = [e] {
      std::u16string all = text(e);
      int n = 1;
      for (std::size_t at = all.find(u"\r\n"); at != std::u16string::npos; at = all.find(u"\r\n", at + 2))
        ++n;
      return n;
    };
    short top0 = top();
    int enters = 0;
    // Enter until the edit holds more lines than it shows, or refuses one.
    while (enters < 40 && screen.bellCount() == bells && top() == top0) {
      type(e, u"\r");
      ++enters;
    }
    ASSERT_LT(enters, 40);
    int lines = lineCount();
    if (c.scrolls) {
      EXPECT_EQ(screen.bellCount(), bells);
      EXPECT_LT(top(), top0);
      EXPECT_EQ(lines, enters + 1);
      EXPECT_EQ(changes(), enters);
      DestroyWindow(e);
      continue;
    }
    EXPECT_EQ(screen.bellCount(), bells + 1);
    EXPECT_EQ(top(), top0);
    EXPECT_EQ(lines, enters);  // the last Enter was refused
    EXPECT_EQ(changes(), enters - 1);
    std::u16string full = text(e);
    // Characters on the last line still go in; a paste that needs another line does not.
    type(e, u"ab");
    EXPECT_TRUE(text(e) == full + u"ab") << platform::toU8(text(e));
    setClipboard(u"x\r\ny");
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_TRUE(text(e) == full + u"ab");
    EXPECT_EQ(screen.bellCount(), bells + 2);
    EXPECT_EQ(lineCount(), lines);
    EXPECT_EQ(changes(), enters + 1);
    DestroyWindow(e);
  }
}

TEST_F(EditTest, DialogCodesAndStyles) {
  HWND one = makeEdit(single);
  HWND many = makeEdit(multi, 10, 40, 200, 100);
  EXPECT_EQ(SendMessageW(one, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_EQ(SendMessageW(many, WM_GETDLGCODE, 0, 0),
            DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
  // Read-only is a style the toolkit reads back.
  EXPECT_TRUE(SendMessageW(one, EM_SETREADONLY, TRUE, 0));
  EXPECT_TRUE(GetWindowLongW(one, GWL_STYLE) & ES_READONLY);
  SendMessageW(one, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(GetWindowLongW(one, GWL_STYLE) & ES_READONLY);
  // A password character sets the password style, 0 ends it.
  SendMessageW(one, EM_SETPASSWORDCHAR, '*', 0);
  EXPECT_TRUE(GetWindowLongW(one, GWL_STYLE) & ES_PASSWORD);
  SendMessageW(one, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongW(one, GWL_STYLE) & ES_PASSWORD);
  // The class cursor is the I-beam, shared with LoadCursorW's.
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(one, GCLP_HCURSOR)), LoadCursorW(nullptr, IDC_IBEAM));
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(nullptr, u"BUTTON", &wc));
  EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
  // The font set is the font answered.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(one, WM_GETFONT, 0, 0)), font_);
}

// Where the edit once answered otherwise than Win32's: the text lives until WM_NCDESTROY (sent
// by DestroyWindow or by anyone), a WS_BORDER edit draws its border inside and its client area is
// the whole window, however small, no kind has a position at the end of its text, and one line
// starts at the top of a tall edit.
WNDPROC editBeforeFacts = nullptr;
LRESULT lengthInDestroy = -2, lengthAfterNcDestroy = -2;

// Asks the edit's own procedure for its text once it has handled each message of its end.
LRESULT CALLBACK destroyWatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC own = editBeforeFacts;
  LRESULT result = CallWindowProcW(own, hwnd, message, wParam, lParam);
  if (message == WM_DESTROY)
    lengthInDestroy = CallWindowProcW(own, hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (message == WM_NCDESTROY)
    lengthAfterNcDestroy = CallWindowProcW(own, hwnd, WM_GETTEXTLENGTH, 0, 0);
  return result;
}

TEST_F(EditTest, TheEditAnswersAsWin32sDoes) {
  HWND watched = makeEdit(single);
  SetWindowTextW(watched, u"kept");
  editBeforeFacts = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(destroyWatcher)));
  DestroyWindow(watched);
  EXPECT_EQ(lengthInDestroy, 4) << "the text in WM_DESTROY";
  EXPECT_EQ(lengthAfterNcDestroy, 0) << "the text after WM_NCDESTROY";

  // Its end told by messages alone: WM_DESTROY keeps the text, WM_NCDESTROY frees it.
  HWND told = CreateWindowExW(0, u"EDIT", u"Test", single, 10, 10, 200, 24, form_, nullptr, nullptr, nullptr);
  char16_t got[16] = u"unread";
  SendMessageW(told, WM_DESTROY, 0, 0);
  EXPECT_EQ(SendMessageW(told, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(got)), 4);
  EXPECT_TRUE(std::u16string(got) == u"Test") << platform::toU8(std::u16string(got));
  SendMessageW(told, WM_NCDESTROY, 0, 0);
  EXPECT_EQ(SendMessageW(told, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(got)), 0);
  EXPECT_TRUE(std::u16string(got).empty()) << platform::toU8(std::u16string(got));
  EXPECT_EQ(GetWindowTextLengthW(told), 0);
  DestroyWindow(told);

  for (SIZE size : {SIZE{200, 24}, SIZE{1, 1}}) {
    SCOPED_TRACE(size.cx);
    HWND bordered = makeEdit(single | WS_BORDER, 10, 10, size.cx, size.cy, 0);
    RECT window{}, client{};
    GetWindowRect(bordered, &window);
    GetClientRect(bordered, &client);
    RECT whole{0, 0, size.cx, size.cy};
    EXPECT_TRUE(EqualRect(&client, &whole))
        << client.left << "," << client.top << "-" << client.right << "," << client.bottom;
    POINT origin{0, 0};
    ClientToScreen(bordered, &origin);
    EXPECT_EQ(origin.x, window.left);
    EXPECT_EQ(origin.y, window.top);
    EXPECT_FALSE(GetWindowLongW(bordered, GWL_STYLE) & WS_BORDER);
    // The line the edit draws along its edge, the ground inside it.
    UpdateWindow(bordered);
    COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
    EXPECT_EQ(input::pixel(bordered, 0, 0), line);
    EXPECT_EQ(input::pixel(bordered, size.cx - 1, size.cy - 1), line);
    if (size.cx > 2) {
      EXPECT_EQ(input::pixel(bordered, size.cx / 2, 0), line);
      EXPECT_EQ(input::pixel(bordered, 0, size.cy / 2), line);
      EXPECT_EQ(input::pixel(bordered, size.cx / 2, size.cy - 1), line);
      EXPECT_NE(input::pixel(bordered, 1, 1), line);
    }
    DestroyWindow(bordered);
  }

  for (DWORD style : {single, multi}) {
    SCOPED_TRACE(style == single ? "single-line" : "multi-line");
    HWND e = makeEdit(style, 10, 40, 200, 100);
    SetWindowTextW(e, u"abc");
    EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 3, 0), -1);
    EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 4, 0), -1);
    EXPECT_NE(SendMessageW(e, EM_POSFROMCHAR, 2, 0), -1);
    EXPECT_EQ(HIWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)), 0) << "the first line's top";
    DestroyWindow(e);
  }
}

TEST_F(EditTest, BadInputIsRefusedOrClamped) {
  HWND e = makeEdit(single);
  SetWindowTextW(e, u"abcdef");
  // A short buffer gets what fits, terminated.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_TRUE(std::u16string(small) == u"abc");
  EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 4, 0), 0);
  EXPECT_EQ(SendMessageW(e, WM_GETTEXTLENGTH, 0, 0), 6);
  // A null text is the empty text.
  SendMessageW(e, WM_SETTEXT, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(e), 0);
  // EM_GETSEL with null pointers still answers.
  SetWindowTextW(e, u"abcdef");
  SendMessageW(e, EM_SETSEL, 1, 3);
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELRESULT(1, 3));
  // Past the last character a single-line edit has no position.
  EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 7, 0), -1);
  EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 6, 0), -1);
  EXPECT_NE(SendMessageW(e, EM_POSFROMCHAR, 5, 0), -1);
  // A single-line edit does not scroll by lines.
  EXPECT_FALSE(SendMessageW(e, EM_LINESCROLL, 0, 3));
  // A bad handle answers 0 and says why.
  HWND gone = e;
  DestroyWindow(e);
  SetLastError(0);
  EXPECT_EQ(SendMessageW(gone, EM_CANUNDO, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(SetWindowTextW(gone, u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A window that draws text as DrawTextW with DT_WORDBREAK does, in the edit's colours and at the
// place of its text: the edit's pixels must be the same.
std::u16string drawnText;
int drawnWidth = 0;

LRESULT CALLBACK drawTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT r{1, 0, 1 + drawnWidth, client.bottom};
  DrawTextW(dc, drawnText.c_str(), int(drawnText.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(EditTest, WrapsWhereDrawTextWordBreakWraps) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = drawTextProc;
  wc.lpszClassName = u"drawtextwrap";
  RegisterClassW(&wc);
  const std::u16string texts[] = {
      u"The quick brown fox jumps over the lazy dog and keeps running along the river bank",
      u"averyveryverylongwordthatcannotbreakatanyblankatall and then short words",
      u"blanks     between      words      that      wrap      here",
      u"lines\r\nand more lines\r\n\r\nwith an empty one and a lone LF\nand CR\rend",
      u"pairs \xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00 mixed in "
      u"text",
  };
  for (int width : {60, 97, 150}) {
    for (const std::u16string& t : texts) {
      SCOPED_TRACE(platform::toU8(t) + " in " + std::to_string(width));
      const int height = 160;
      // Without a frame or a bar, the edit's text is 1 pixel in from each side.
      HWND box = CreateWindowExW(0, u"EDIT", t.c_str(), WS_POPUP | WS_VISIBLE | ES_MULTILINE, 0, 0, width + 2,
                                 height, nullptr, nullptr, nullptr, nullptr);
      SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
      drawnText = t;
      drawnWidth = width;
      HWND reference = CreateWindowExW(0, u"drawtextwrap", u"", WS_POPUP | WS_VISIBLE, 0, 200, width + 2,
                                       height, nullptr, nullptr, nullptr, nullptr);
      UpdateWindow(box);
      UpdateWindow(reference);
      int differ = 0, inked = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width + 2; ++x) {
          COLORREF a = input::pixel(box, x, y), b = input::pixel(reference, x, y);
          differ += a != b;
          inked += b != GetSysColor(COLOR_WINDOW);
        }
      EXPECT_EQ(differ, 0);
      EXPECT_GT(inked, 50);
      DestroyWindow(box);
      DestroyWindow(reference);
    }
  }
  UnregisterClassW(u"drawtextwrap", nullptr);
}

TEST_F(EditTest, ClickIntoAnUnfocusedEditTakesTheFocusAndPlacesTheCaret) {
  HWND other = makeEdit(single, 10, 50);
  HWND e = makeEdit(single, 10, 10);
  Log::get().name(other, "other");
  subclass(e);
  subclass(other);
  SetWindowTextW(e, u"WWWW");
  SetFocus(other);
  platform::pumpUntilIdle();
  Log::get().clear();
  Log::get().only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETFOCUS, WM_KILLFOCUS, WM_CAPTURECHANGED, WM_COMMAND});
  // The click lands on the boundary after the second W.
  POINT at{GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 2, 0)), 8};
  ClientToScreen(e, &at);
  input::click(at.x, at.y);
  platform::pumpUntilIdle();
  expectSequence(
      "click into an unfocused edit",
      {{"edit", WM_LBUTTONDOWN, Posted},
       {"other", WM_KILLFOCUS, CheckW, WPARAM(e)},
       {"form", WM_COMMAND, Parent | CheckW | CheckL, MAKEWPARAM(editId, EN_KILLFOCUS), LPARAM(other)},
       {"edit", WM_SETFOCUS, CheckW, WPARAM(other)},
       {"form", WM_COMMAND, Parent | CheckW | CheckL, MAKEWPARAM(editId, EN_SETFOCUS), LPARAM(e)},
       {"edit", WM_LBUTTONUP, Posted},
       {"edit", WM_CAPTURECHANGED, CheckL, 0}});
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(selection(e), std::make_pair(2, 2));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditTest, DragSelectsAndScrollsOnTheClock) {
  HWND e = makeEdit(single, 10, 10, 80, 24);
  SetWindowTextW(e, u"a fairly long line of text that does not fit into the edit at all");
  POINT origin{0, 0};
  ClientToScreen(e, &origin);
  input::moveMouse(origin.x + 3, origin.y + 8);
  input::mouseButton(0, true);
  platform::pumpUntilIdle();
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(selection(e), std::make_pair(0, 0));
  // Held past the right edge, the text scrolls and the selection grows with every tick.
  input::moveMouse(origin.x + 200, origin.y + 8);
  platform::pumpUntilIdle();
  int before = selection(e).second;
  (*clock_)->advanceMs(500);
  platform::pumpUntilIdle();
  int after = selection(e).second;
  EXPECT_GT(after, before);
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  (*clock_)->advanceMs(500);
  platform::pumpUntilIdle();
  EXPECT_EQ(selection(e).second, after);  // released: the ticks stop
  EXPECT_EQ(selection(e).first, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditTest, DoubleClickSelectsAWord) {
  HWND e = makeEdit(single, 10, 10, 300, 24);
  SetWindowTextW(e, u"one two three");
  POINT p{0, 0};
  ClientToScreen(e, &p);
  LRESULT at = SendMessageW(e, EM_POSFROMCHAR, 5, 0);
  input::click(p.x + LOWORD(at) + 1, p.y + 8);
  input::click(p.x + LOWORD(at) + 1, p.y + 8);
  platform::pumpUntilIdle();
  EXPECT_EQ(selection(e), std::make_pair(4, 7));
  // A password is one word: a double click tells nothing of its blanks.
  SendMessageW(e, EM_SETPASSWORDCHAR, '*', 0);
  (*clock_)->advanceMs(2000);
  input::click(p.x + 3, p.y + 8);
  input::click(p.x + 3, p.y + 8);
  platform::pumpUntilIdle();
  EXPECT_EQ(selection(e), std::make_pair(0, 13));
}

TEST_F(EditTest, TheSubclassSeesACharacterFirstAndMayUnlockTheEdit) {
  HWND e = makeEdit(single | ES_READONLY);
  subclass(e);
  SetFocus(e);
  Log::get().clear();
  Log::get().only({WM_CHAR, WM_COMMAND});
  // As a view does that checks its box when a digit is typed into its locked edit.
  Log::get().react = [](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CHAR && w != 8 && (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY))
      SendMessageW(hwnd, EM_SETREADONLY, FALSE, 0);
    return std::nullopt;
  };
  input::pressKey('7');
  platform::pumpUntilIdle();
  Log::get().react = nullptr;
  expectSequence("a character for a locked edit",
                 {{"edit", WM_CHAR, Posted | CheckW, '7'},
                  {"form", WM_COMMAND, Parent | CheckW | CheckL, MAKEWPARAM(editId, EN_UPDATE), LPARAM(e)},
                  {"form", WM_COMMAND, Parent | CheckW | CheckL, MAKEWPARAM(editId, EN_CHANGE), LPARAM(e)}});
  EXPECT_TRUE(text(e) == u"7");
}

// EN_UPDATE before the repaint, EN_CHANGE after it, both inside WM_SETTEXT; the same text again
// changes nothing and tells nothing.
TEST_F(EditTest, EnChangeComesInsideWmSetTextAndNeverForTheSameText) {
  for (DWORD style : {multi, single}) {
    SCOPED_TRACE(style & ES_MULTILINE ? "multi-line" : "single-line");
    HWND e = makeEdit(style, 10, 10, 200, 100);
    subclass(e);
    platform::pumpUntilIdle();
    Log::get().clear();
    Log::get().only({WM_SETTEXT, WM_COMMAND, WM_PAINT});
    SetWindowTextW(e, u"loaded");
    SetWindowTextW(e, u"loaded");
    SetWindowTextW(e, u"");
    const trace::Expect update{"form", WM_COMMAND, Parent | CheckW | CheckL, MAKEWPARAM(editId, EN_UPDATE),
                               LPARAM(e)};
    const trace::Expect change{"form", WM_COMMAND, Parent | CheckW | CheckL, MAKEWPARAM(editId, EN_CHANGE),
                               LPARAM(e)};
    expectSequence("WM_SETTEXT", {{"edit", WM_SETTEXT},
                                  update,
                                  {"edit", WM_PAINT},
                                  change,
                                  {"edit", WM_SETTEXT},
                                  {"edit", WM_SETTEXT},
                                  update,
                                  {"edit", WM_PAINT},
                                  change});
    // With the form's paint pending the form paints first, as it paints over the edit.
    InvalidateRect(form_, nullptr, TRUE);
    SetWindowTextW(e, u"again");
    expectSequence("WM_SETTEXT with the form's paint pending",
                   {{"edit", WM_SETTEXT}, update, {"form", WM_PAINT, Parent}, {"edit", WM_PAINT}, change});
    DestroyWindow(e);
  }
}

TEST_F(EditTest, ColoursComeFromTheParentPerState) {
  HWND e = makeEdit(single, 10, 10, 200, 24);
  SetWindowTextW(e, u"W");
  HBRUSH editBrush = CreateSolidBrush(RGB(200, 240, 200));
  HBRUSH staticBrush = CreateSolidBrush(RGB(240, 200, 200));
  Log::get().only({WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC});
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLOREDIT) {
      SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 255));
      return reinterpret_cast<LRESULT>(editBrush);
    }
    if (m == WM_CTLCOLORSTATIC) {
      SetTextColor(reinterpret_cast<HDC>(w), RGB(255, 0, 0));
      return reinterpret_cast<LRESULT>(staticBrush);
    }
    return std::nullopt;
  };
  struct State {
    const char* name;
    std::function<void()> make;
    UINT asked;
    COLORREF back;
    COLORREF ink;
  } const states[] = {
      {"editable", [] {}, WM_CTLCOLOREDIT, RGB(200, 240, 200), RGB(0, 0, 255)},
      {"read-only", [&] { SendMessageW(e, EM_SETREADONLY, TRUE, 0); }, WM_CTLCOLORSTATIC, RGB(240, 200, 200),
       RGB(255, 0, 0)},
      {"disabled", [&] { EnableWindow(e, FALSE); }, WM_CTLCOLORSTATIC, RGB(240, 200, 200),
       GetSysColor(COLOR_GRAYTEXT)},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    s.make();
    Log::get().clear();
    InvalidateRect(e, nullptr, TRUE);
    UpdateWindow(e);
    expectSequence(s.name, {{"form", s.asked, Parent | CheckL, 0, LPARAM(e)}});
    // The background from the brush; the W's strokes in the text colour.
    EXPECT_EQ(input::pixel(e, 150, 12), s.back);
    auto distance = [](COLORREF a, COLORREF b) {
      return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
             std::abs(GetBValue(a) - GetBValue(b));
    };
    int ink = 0;
    for (int y = 2; y < 22; ++y)
      for (int x = 2; x < 16; ++x)
        ink += distance(input::pixel(e, x, y), s.ink) < distance(input::pixel(e, x, y), s.back);
    EXPECT_GT(ink, 8);
  }
  Log::get().react = nullptr;
  DestroyWindow(e);
  DeleteObject(editBrush);
  DeleteObject(staticBrush);
}

TEST_F(EditTest, APasswordNeverShowsItsText) {
  HWND shown = makeEdit(single, 10, 10, 200, 24);
  HWND masked = makeEdit(single | ES_PASSWORD, 10, 40, 200, 24);
  HWND stars = makeEdit(single, 10, 70, 200, 24);
  SetWindowTextW(shown, u"hunter2");
  SetWindowTextW(masked, u"hunter2");
  SetWindowTextW(stars, u"*******");
  UpdateWindow(form_);
  int differ = 0, same = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) {
      differ += input::pixel(masked, x, y) != input::pixel(shown, x, y);
      same += input::pixel(masked, x, y) == input::pixel(stars, x, y);
    }
  EXPECT_GT(differ, 20);
  EXPECT_EQ(same, 200 * 24);
  // Showing it again is the caller's choice.
  SendMessageW(masked, EM_SETPASSWORDCHAR, 0, 0);
  UpdateWindow(form_);
  differ = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x)
      differ += input::pixel(masked, x, y) != input::pixel(shown, x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(EditTest, MultiLineScrollsByLinesAndTheBarShowsTheFirstLine) {
  HWND e = makeEdit(multi, 10, 10, 200, 104);
  std::u16string many;
  for (int i = 0; i < 40; ++i)
    many += u"line " + platform::toU16(std::to_string(i).c_str()) + u"\r\n";
  SetWindowTextW(e, many.c_str());
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
  EXPECT_TRUE(SendMessageW(e, EM_LINESCROLL, 0, 5));
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 5);
  LRESULT fifth = SendMessageW(e, EM_POSFROMCHAR, WPARAM(many.find(u"line 5")), 0);
  EXPECT_EQ(HIWORD(fifth), 0);
  // Past either end it stops.
  SendMessageW(e, EM_LINESCROLL, 0, -100);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
  SendMessageW(e, EM_LINESCROLL, 0, 1000);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(e, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 40);  // 41 lines: the empty one after the last line end counts
  EXPECT_EQ(GetScrollPos(e, SB_VERT), si.nMax - int(si.nPage) + 1);
  // The toolkit's setText: the text again, the old scroll position, the old selection.
  SendMessageW(e, EM_LINESCROLL, 0, -1000);
  SendMessageW(e, EM_LINESCROLL, 0, 7);
  SendMessageW(e, EM_SETSEL, 3, 9);
  int pos = GetScrollPos(e, SB_VERT);
  SetWindowTextW(e, many.c_str());
  SendMessageW(e, EM_LINESCROLL, 0, pos);
  SendMessageW(e, EM_SETSEL, 3, 9);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 7);
  EXPECT_EQ(selection(e), std::make_pair(3, 9));
  // Typing at the end scrolls the caret into view.
  SendMessageW(e, EM_SETSEL, WPARAM(many.size()), LPARAM(many.size()));
  type(e, u"x");
  EXPECT_EQ(GetScrollPos(e, SB_VERT), si.nMax - int(si.nPage) + 1);
  // The wheel scrolls three lines a notch.
  SendMessageW(e, EM_LINESCROLL, 0, -1000);
  SendMessageW(e, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 3);
}

// Paragraphs of words, a long unbreakable word, runs of blanks and tabs and surrogate pairs, ended
// by CR LF, LF or CR, the last one by none.
std::u16string longWrappedText(int paragraphs) {
  const char16_t* words[] = {u"probe", u"answered", u"after",
                             u"12.5",  u"ms",       u"\xD83D\xDE00",
                             u"   ",   u"if",       u"interface-eth0-down-since-yesterday-evening",
                             u"a",     u"link",     u"up"};
  const char16_t* ends[] = {u"\r\n", u"\n", u"\r"};
  std::u16string out;
  std::uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int p = 0; p < paragraphs; ++p) {
    if (p > 0)
      out += ends[next() % 3];
    int count = int(next() % 30);  // some paragraphs are empty
    for (int w = 0; w < count; ++w) {
      if (w > 0)
        out += u' ';
      out += words[next() % (sizeof words / sizeof *words)];
    }
  }
  return out;
}

TEST_F(EditTest, ALongWrappedTextHasTheLinesDrawTextFindsEvenWhereNothingWasShown) {
  const std::u16string t = longWrappedText(80);
  HDC dc = GetDC(form_);
  SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The lines DrawTextW finds in [0, end) of the text at a width.
  auto drawnLines = [&](std::size_t end, int width) {
    RECT r{0, 0, width, 0};
    DrawTextW(dc, t.c_str(), int(end), &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    return int(r.bottom - r.top) / int(tm.tmHeight);
  };
  for (int width : {90, 151, 260}) {
    SCOPED_TRACE("width " + std::to_string(width));
    HWND e = makeEdit(multi, 10, 10, width, 120);
    SetWindowTextW(e, t.c_str());
    RECT client{};
    GetClientRect(e, &client);
    int textWidth = int(client.right) - 2;  // a pixel of margin on each side
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    int total = drawnLines(t.size(), textWidth);
    ASSERT_GT(total, 3 * int(si.nPage));  // most of the text lies below what is shown
    EXPECT_EQ(si.nMax + 1, total);
    // Each paragraph starts on the line after the lines of the text before it, at the left.
    LRESULT origin = SendMessageW(e, EM_POSFROMCHAR, 0, 0);
    int checked = 0;
    for (std::size_t at = 0; (at = t.find_first_of(u"\r\n", at)) != std::u16string::npos;) {
      at += t.compare(at, 2, u"\r\n") == 0 ? 2 : 1;
      LRESULT where = SendMessageW(e, EM_POSFROMCHAR, WPARAM(at), 0);
      ASSERT_EQ(LOWORD(where), LOWORD(origin)) << "paragraph at " << at;
      ASSERT_EQ(int(HIWORD(where)) - int(HIWORD(origin)), drawnLines(at, textWidth) * int(tm.tmHeight))
          << "paragraph at " << at;
      ++checked;
    }
    EXPECT_GT(checked, 70);  // an empty paragraph's CR before an LF makes one line end
    // Scrolled to the bottom, the bar shows the first visible line and the last character is on
    // the last visible line.
    SendMessageW(e, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), si.nMax - int(si.nPage) + 1);
    LRESULT last = SendMessageW(e, EM_POSFROMCHAR, WPARAM(t.size() - 1), 0);
    EXPECT_EQ(int(HIWORD(last)) - int(HIWORD(origin)), (int(si.nPage) - 1) * int(tm.tmHeight));
    DestroyWindow(e);
  }
  ReleaseDC(form_, dc);
}

TEST_F(EditTest, TheCaretBlinksOnThePlatformClock) {
  HWND e = makeEdit(single, 10, 10, 200, 24);
  SetFocus(e);
  platform::pumpUntilIdle();
  UpdateWindow(e);
  auto caretInk = [&] {
    int ink = 0;
    for (int y = 2; y < 22; ++y)
      ink += input::pixel(e, 3, y) == GetSysColor(COLOR_WINDOWTEXT);
    return ink;
  };
  EXPECT_GT(caretInk(), 8);
  (*clock_)->advanceMs(530);
  platform::pumpUntilIdle();
  EXPECT_EQ(caretInk(), 0);
  (*clock_)->advanceMs(530);
  platform::pumpUntilIdle();
  EXPECT_GT(caretInk(), 8);
  // Gone with the focus.
  SetFocus(form_);
  platform::pumpUntilIdle();
  EXPECT_EQ(caretInk(), 0);
}

TEST_F(EditTest, TheCaretBlinksOnlyWhileItCanShow) {
  // A selection hides the caret: its blink would wake the loop and repaint the same pixels, so
  // nothing happens until the selection ends, and then the caret shows at once and blinks.
  auto setSel = [](int a, int b) {
    return [a, b](HWND e) { SendMessageW(e, EM_SETSEL, WPARAM(a), LPARAM(b)); };
  };
  auto key = [](int vk) { return [vk](HWND e) { SendMessageW(e, WM_KEYDOWN, WPARAM(vk), 1); }; };
  struct Case {
    const char* name;
    std::vector<std::function<void(HWND)>> ops;  // after the focus came, from "abcdef" all selected
    bool blinks;
  };
  const Case cases[] = {
      {"all selected", {}, false},
      {"part selected", {setSel(1, 4)}, false},
      {"selection ended by EM_SETSEL", {setSel(2, 2)}, true},
      {"selection ended by an arrow", {key(VK_RIGHT)}, true},
      {"selection typed over", {[](HWND e) { type(e, u"x"); }}, true},
      {"selected again", {setSel(2, 2), setSel(0, 3)}, false},
      {"text replaced", {[](HWND e) { SetWindowTextW(e, u"xyz"); }}, true},
      {"focus gone with a caret", {setSel(2, 2), [this](HWND) { SetFocus(form_); }}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = makeEdit(WS_CHILD | WS_VISIBLE);
    SetWindowTextW(e, u"abcdef");
    SendMessageW(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    for (auto& op : c.ops)
      op(e);
    platform::pumpUntilIdle();
    UpdateWindow(e);
    auto caretInk = [&] {
      DWORD start = 0;
      SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      // The character's client x, in the window's pixels (past the client edge).
      POINT origin{0, 0};
      ClientToScreen(e, &origin);
      RECT frame;
      GetWindowRect(e, &frame);
      // The end of the text has no position of its own: the first character's and the text's width.
      HDC dc = GetDC(e);
      SelectObject(dc, font_);
      SIZE before{};
      GetTextExtentPoint32W(dc, text(e).c_str(), int(start), &before);
      ReleaseDC(e, dc);
      int x = GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 0, 0)) + before.cx + origin.x - frame.left;
      int ink = 0;
      for (int dx = -1; dx <= 1; ++dx)
        for (int y = 2; y < 22; ++y)
          ink += input::pixel(e, x + dx, y) == GetSysColor(COLOR_WINDOWTEXT);
      return ink;
    };
    int before = caretInk();
    // Four blinks: the timer and the repaint each time, or nothing at all.
    int messages = 0;
    for (int i = 0; i < 4; ++i) {
      (*clock_)->advanceMs(530);
      messages += platform::pumpUntilIdle();
    }
    if (c.blinks) {
      EXPECT_GT(before, 8) << "the caret shows at once";
      EXPECT_EQ(messages, 8);
      (*clock_)->advanceMs(530);
      platform::pumpUntilIdle();
      EXPECT_LT(caretInk(), before) << "and blinks";
    } else {
      EXPECT_EQ(messages, 0);
    }
    DestroyWindow(e);
    platform::pumpUntilIdle();
  }
}

}  // namespace

namespace {

// A multi-line edit's tabs stand for the room up to the next stop, every eight average character
// widths from the paragraph's start: what follows a tab starts at a stop, and the room shows no
// glyph (the background, or the highlight while selected). Ctrl+A from the keys selects all.
TEST_F(EditTest, TabsGoToStopsAndCtrlASelectsAll) {
  HWND e = makeEdit(multi, 10, 10, 360, 100);
  const std::u16string t = u"a\tb\r\n\tc\r\nabcdefghij\tk\t\tm";
  SetWindowTextW(e, t.c_str());
  HDC dc = GetDC(e);
  SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  auto width = [&](const std::u16string& s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
    return int(size.cx);
  };
  const int stop = 8 * int(tm.tmAveCharWidth);
  const int ten = width(u"abcdefghij");
  const int a = width(u"a");
  ReleaseDC(e, dc);
  auto x = [&](std::size_t index) { return int(SHORT(LOWORD(SendMessageW(e, EM_POSFROMCHAR, index, 0)))); };
  const int origin = x(0);
  struct Stop {
    std::u16string_view after;  // the text just before the character
    int x;                      // from the line's start
  } const stops[] = {
      {u"a\t", stop},
      {u"\r\n\t", stop},
      {u"abcdefghij\t", (ten / stop + 1) * stop},
      {u"\tk\t\t", (ten / stop + 3) * stop},
  };
  for (const Stop& s : stops) {
    std::size_t at = t.find(s.after) + s.after.size();
    EXPECT_EQ(x(at) - origin, s.x) << platform::toU8(std::u16string(s.after));
  }
  // The room of the first tab: nothing drawn there, then the highlight once all is selected.
  UpdateWindow(e);
  POINT client{0, 0};
  ClientToScreen(e, &client);
  RECT frame{};
  GetWindowRect(e, &frame);
  int dx = client.x - frame.left, dy = client.y - frame.top;
  int y0 = HIWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)) + dy;
  auto roomInk = [&](COLORREF colour) {
    int n = 0, all = 0;
    for (int px = origin + a + 2; px < origin + stop - 1; ++px)
      for (int py = y0 + 1; py < y0 + int(tm.tmHeight) - 1; ++py, ++all)
        n += input::pixel(e, px + dx, py) == colour;
    return std::make_pair(n, all);
  };
  COLORREF background = input::pixel(e, origin + dx + stop - 2, y0 + int(tm.tmHeight) / 2);
  auto [blank, blankAll] = roomInk(background);
  EXPECT_GT(blankAll, 0);
  EXPECT_EQ(blank, blankAll) << "a tab draws no glyph";
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 1, 1);
  input::keyDown(VK_CONTROL);
  input::pressKey('A');
  input::keyUp(VK_CONTROL);
  platform::pumpUntilIdle();
  EXPECT_EQ(selection(e), std::make_pair(0, int(t.size())));
  UpdateWindow(e);
  auto [lit, litAll] = roomInk(GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(lit, litAll) << "a selected tab is highlighted";
}

}  // namespace
