// The EDIT control on X11 against other X clients: text typed by xdotool (XTEST) into an edit
// comes back whole from Ctrl+C through xclip, and a password edit puts nothing on the clipboard;
// the styles that convert or refuse typed text, Tab in a multi-line edit and Ctrl+A take the
// real keys.
#include <gtest/gtest.h>

#include "XvfbFixture.h"
#include "platform/Loop.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace x11test {
namespace {

class X11EditTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    registerTestClass(u"x11editform", DefWindowProcW, COLOR_3DFACE);
    form_ = CreateWindowExW(0, u"x11editform", u"edits", WS_OVERLAPPEDWINDOW, 100, 100, 300, 120, nullptr,
                            nullptr, nullptr, nullptr);
    plain_ = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10,
                             260, 24, form_, nullptr, nullptr, nullptr);
    password_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD,
                        10, 44, 260, 24, form_, nullptr, nullptr, nullptr);
    ShowWindow(form_, SW_SHOW);
    UpdateWindow(form_);
    settle();
    ASSERT_EQ(GetFocus(), form_);
    // A layout with the letters on keys of their own (xdotool binds missing ones only for the
    // moment of the key, which ends before this client reads it).
    ::Display* other = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(other);
    KeySym syms[] = {XK_udiaeresis, XK_ssharp, 0x1002713};
    for (int i = 0; i < 3; ++i)
      XChangeKeyboardMapping(other, 200 + i, 1, &syms[i], 1);
    XSync(other, False);
    XCloseDisplay(other);
    settle();
  }
  void TearDown() override {
    if (form_ && IsWindow(form_))
      DestroyWindow(form_);
    UnregisterClassW(u"x11editform", nullptr);
    X11Test::TearDown();
  }
  // Types at the end of an edit, selects what it holds with Shift+Home and copies it with Ctrl+C.
  void typeAndCopy(HWND edit, const std::string& text) {
    SetFocus(edit);
    settle();
    ASSERT_EQ(GetFocus(), edit);
    ASSERT_EQ(run("xdotool key End type '" + text + "'"), 0);
    settle();
    ASSERT_EQ(run("xdotool key shift+Home ctrl+c"), 0);
    settle();
  }
  std::string theirs() { return outputWhileRunning("xclip -selection clipboard -o -target UTF8_STRING"); }
  static std::u16string text(HWND e) {
    WCHAR buffer[64] = {};
    GetWindowTextW(e, buffer, 64);
    return buffer;
  }

  HWND form_ = nullptr;
  HWND plain_ = nullptr;
  HWND password_ = nullptr;
};

TEST_F(X11EditTest, TypedTextComesBackFromCtrlCAndAPasswordGivesNothing) {
  typeAndCopy(password_, "secret 1");
  EXPECT_TRUE(text(password_) == u"secret 1");
  EXPECT_EQ(theirs(), "");  // nobody owns the clipboard
  typeAndCopy(plain_, "Grüße ✓");
  EXPECT_TRUE(text(plain_) == u"Grüße ✓");
  EXPECT_EQ(theirs(), "Grüße ✓");
  // The password's copy leaves the clipboard as it was.
  typeAndCopy(password_, "2");
  EXPECT_TRUE(text(password_) == u"secret 12");
  EXPECT_EQ(theirs(), "Grüße ✓");
}

// Keys typed by another client: ES_UPPERCASE converts, ES_NUMBER refuses what is no digit, a
// multi-line edit takes Tab as a tab, and Ctrl+A selects everything.
TEST_F(X11EditTest, StylesTabAndCtrlATakeTheRealKeys) {
  struct Case {
    const char* name;
    DWORD style;
    const char* keys;  // xdotool's arguments
    const char16_t* text;
  } const cases[] = {
      {"ES_UPPERCASE", ES_AUTOHSCROLL | ES_UPPERCASE, "type 'ab c'", u"AB C"},
      {"ES_NUMBER", ES_AUTOHSCROLL | ES_NUMBER, "type '1a2-3'", u"123"},
      {"Tab in a multi-line edit", ES_MULTILINE | ES_WANTRETURN, "key a Tab b", u"a\tb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | c.style, 10, 74, 260, 40,
                             form_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(e);
    SetFocus(e);
    settle();
    ASSERT_EQ(GetFocus(), e);
    ASSERT_EQ(run(std::string("xdotool ") + c.keys), 0);
    settle();
    EXPECT_TRUE(text(e) == c.text);
    ASSERT_EQ(run("xdotool key ctrl+a"), 0);
    settle();
    DWORD start = 0, end = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, DWORD(std::char_traits<char16_t>::length(c.text)));
    DestroyWindow(e);
  }
}

}  // namespace
}  // namespace x11test
