// The notification area: what each request records, which requests the display hears of (only
// those that change what an icon shows), refused requests, and mouse messages coming back as
// the icon's callback message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MessageTrace.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/WinShell.h"
#include "platform/headless/Headless.h"

using trace::Log;

namespace {

// Each test works on icon id 7 of a fresh owner window. record() builds a blank request, request()
// fills and sends it, and state() reads back what was recorded.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = &platform::headless::install();
    Log::get().reset();
    trace::registerClass(u"trace");
    owner_ = trace::create("owner", u"trace", WS_POPUP, nullptr);
    icon_ = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(200));
    other_ = LoadCursorW(nullptr, IDC_HAND);  // any second image
  }
  void TearDown() override {
    // Removes id 7 while owner_ is still a window. The result is dropped because a test may have
    // deleted the icon itself, or never added it, and such a delete is refused.
    NOTIFYICONDATAW d = record(7);
    (void)Shell_NotifyIconW(NIM_DELETE, &d);
    DestroyWindow(owner_);
    Log::get().reset();
  }
  NOTIFYICONDATAW record(UINT id) {
    NOTIFYICONDATAW d;
    // Zeroed so that a field a test does not set reads as zero: no flags, no callback message, not
    // hidden.
    std::memset(&d, 0, sizeof d);
    d.cbSize = NOTIFYICONDATAW_V2_SIZE;
    d.hWnd = owner_;
    d.uID = id;
    return d;
  }
  // Every request starts from a blank record, so nothing carries over from an earlier one except
  // what the tray itself recorded. fill is a plain function pointer and takes only lambdas without
  // captures.
  bool request(DWORD message, UINT flags, void (*fill)(NOTIFYICONDATAW&) = nullptr) {
    NOTIFYICONDATAW d = record(7);
    d.uFlags = flags;
    if (fill)
      fill(d);
    return Shell_NotifyIconW(message, &d) != FALSE;
  }
  // If the icon is not recorded the test is marked failed but runs on, with a default state
  // returned.
  platform::TrayIconState state() {
    platform::TrayIconState s;
    EXPECT_TRUE(platform::trayIconState(owner_, 7, &s));
    return s;
  }

  platform::headless::HeadlessDisplay* display_ = nullptr;
  HWND owner_ = nullptr;
  HICON icon_ = nullptr;
  HICON other_ = nullptr;
};

TEST_F(TrayTest, EachRequestRecordsItsFieldsAndTheDisplayHearsOnlyVisibleChanges) {
  NOTIFYICONDATAW add = record(7);
  add.uFlags = NIF_ICON;
  add.hIcon = icon_;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  EXPECT_EQ(state().icon, icon_);
  EXPECT_EQ(state().callbackMessage, 0u);
  EXPECT_EQ(display_->trayUpdateCount(), 1);

  // The cases run in order on one icon, each starting from the state the last one left: "hide
  // again" counts 0 only because "hide" came before it.
  struct Case {
    const char* what;
    UINT flags;
    void (*fill)(NOTIFYICONDATAW&);
    int updates;  // what the display hears of this request
  };
  // Static so that a lambda can use it without capturing it. It is assigned on its own line
  // because a static's initialiser would run only once, while other_ is loaded anew for each test.
  static HICON second;
  second = other_;
  // Byte counts include the terminating zero: "up" is three 2-byte units, so 6. In the state cases
  // the mask picks the bits to change: "show" has NIS_HIDDEN in the mask and 0 in dwState, which
  // clears it.
  const Case cases[] = {
      {"callback message", NIF_MESSAGE, [](NOTIFYICONDATAW& d) { d.uCallbackMessage = 0x8001; }, 0},
      {"tooltip", NIF_TIP, [](NOTIFYICONDATAW& d) { std::memcpy(d.szTip, u"up", 6); }, 1},
      {"same tooltip again", NIF_TIP, [](NOTIFYICONDATAW& d) { std::memcpy(d.szTip, u"up", 6); }, 0},
      {"hide", NIF_STATE, [](NOTIFYICONDATAW& d) { d.dwStateMask = d.dwState = NIS_HIDDEN; }, 1},
      {"hide again", NIF_STATE, [](NOTIFYICONDATAW& d) { d.dwStateMask = d.dwState = NIS_HIDDEN; }, 0},
      {"state without the hidden bit in the mask", NIF_STATE, [](NOTIFYICONDATAW& d) { d.dwState = 0; }, 0},
      {"show", NIF_STATE, [](NOTIFYICONDATAW& d) { d.dwStateMask = NIS_HIDDEN; }, 1},
      {"other image", NIF_ICON, [](NOTIFYICONDATAW& d) { d.hIcon = second; }, 1},
      {"balloon", NIF_INFO,
       [](NOTIFYICONDATAW& d) {
         std::memcpy(d.szInfo, u"down", 10);
         std::memcpy(d.szInfoTitle, u"gw", 6);
         d.uTimeout = 10000;
         d.dwInfoFlags = NIIF_INFO;
       },
       0},
  };
  for (const Case& c : cases) {
    int before = display_->trayUpdateCount();
    EXPECT_TRUE(request(NIM_MODIFY, c.flags, c.fill)) << c.what;
    EXPECT_EQ(display_->trayUpdateCount() - before, c.updates) << c.what;
  }
  // Each modify touches only the fields its flags name, so the callback message from the first
  // case must have outlived the eight after it.
  platform::TrayIconState s = state();
  EXPECT_EQ(s.callbackMessage, 0x8001u);
  EXPECT_EQ(s.tip, u"up");
  EXPECT_FALSE(s.hidden);
  EXPECT_EQ(s.icon, other_);
  EXPECT_EQ(s.info, u"down");
  EXPECT_EQ(s.infoTitle, u"gw");
  EXPECT_EQ(s.infoTimeout, 10000u);
  EXPECT_EQ(s.infoFlags, NIIF_INFO);

  EXPECT_TRUE(request(NIM_SETFOCUS, 0));
  EXPECT_EQ(state().focusRequests, 1u);
  // Read after the focus request, so the difference below belongs to the delete alone.
  int before = display_->trayUpdateCount();
  EXPECT_TRUE(request(NIM_DELETE, 0));
  EXPECT_FALSE(platform::trayIconState(owner_, 7, nullptr));
  EXPECT_EQ(display_->trayUpdateCount() - before, 1);
}

TEST_F(TrayTest, MalformedAndMisplacedRequestsAreRefused) {
  // Nothing added yet: there is nothing to change, focus or delete.
  for (DWORD m : {NIM_MODIFY, NIM_SETFOCUS, NIM_DELETE}) {
    NOTIFYICONDATAW d = record(7);
    EXPECT_FALSE(Shell_NotifyIconW(m, &d)) << m;
  }
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
  NOTIFYICONDATAW d = record(7);
  // The record is rebuilt before each bad value, so only one thing is wrong at a time.
  d.cbSize = 500;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d));
  d = record(7);
  d.hWnd = reinterpret_cast<HWND>(std::uintptr_t(0xdead0));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d));
  d = record(7);
  EXPECT_FALSE(Shell_NotifyIconW(9, &d));
  // Also shows that the refused adds recorded nothing, since a second add of the same id fails.
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d)) << "the same id twice";
  // A tip that fills its whole field without a terminating zero is read up to the field's end.
  d.uFlags = NIF_TIP;
  for (auto& c : d.szTip)
    c = u'x';
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
  // 128 is the full length of szTip, so no unit is given up for a terminator.
  EXPECT_EQ(state().tip, std::u16string(128, u'x'));
}

TEST_F(TrayTest, MouseMessagesComeBackAsTheCallbackMessageOnlyWhenAsked) {
  NOTIFYICONDATAW d = record(7);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
  EXPECT_FALSE(platform::trayMouse(owner_, 7, WM_LBUTTONDBLCLK)) << "no callback message yet";
  d.uFlags = NIF_MESSAGE;
  d.uCallbackMessage = 0x8001;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
  EXPECT_TRUE(platform::trayMouse(owner_, 7, WM_LBUTTONDBLCLK));
  EXPECT_TRUE(platform::trayMouse(owner_, 7, NIN_BALLOONUSERCLICK));
  EXPECT_FALSE(platform::trayMouse(owner_, 8, WM_LBUTTONDBLCLK)) << "another id";
  // Replaces NIF_MESSAGE, so this request changes the state only.
  d.uFlags = NIF_STATE;
  d.dwStateMask = d.dwState = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
  EXPECT_FALSE(platform::trayMouse(owner_, 7, WM_LBUTTONDBLCLK)) << "a hidden icon cannot be clicked";
  // Emptied before the pump, so what is heard below must have been queued by trayMouse, not
  // delivered during its call.
  Log::get().clear();
  platform::pumpUntilIdle();
  std::vector<std::pair<WPARAM, LPARAM>> heard;
  for (const trace::Seen& s : Log::get().seen()) {
    if (s.message == 0x8001)
      heard.push_back({s.wParam, s.lParam});
  }
  // wParam carries the icon id and lParam the mouse message, in the order sent. The three refused
  // calls must leave no entry.
  EXPECT_EQ(heard,
            (std::vector<std::pair<WPARAM, LPARAM>>{{7, WM_LBUTTONDBLCLK}, {7, NIN_BALLOONUSERCLICK}}));
}

TEST_F(TrayTest, TheDisplaySaysWhetherATrayExists) {
  EXPECT_TRUE(platform::trayAvailable());
  display_->setTrayAvailable(false);
  EXPECT_FALSE(platform::trayAvailable());
  // Without a tray the icons are still recorded, so the program's state stays whole.
  NOTIFYICONDATAW d = record(7);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
  // A null state pointer just asks whether the icon is recorded.
  EXPECT_TRUE(platform::trayIconState(owner_, 7, nullptr));
}

}  // namespace
