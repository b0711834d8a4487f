// A display that wants loop turns is told the state of each top-level window when it changes
// and when the window goes away, and is never told the same state twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

// Swaps in a display that counts the state reports per window, keeps the latest state and lists
// the windows reported gone. The test builds an owner, a window it owns and a separate popup, then
// applies one change at a time and compares the records. Reports are read after pumpUntilIdle, so
// each change needs its own pump before the next, or the counts could not be tied to a single
// change.
class RecordingDisplay : public platform::headless::HeadlessDisplay {
 public:
  bool wantsTurns() const override { return true; }
  void topLevelChanged(HWND topLevel, const platform::TopLevelState& state) override {
    ++told[topLevel];
    last[topLevel] = state;
  }
  void topLevelGone(HWND topLevel) override { gone.push_back(topLevel); }

  std::map<HWND, int> told;
  std::map<HWND, platform::TopLevelState> last;
  std::vector<HWND> gone;
};

constexpr SIZE smallest{180, 120};

// Overwrites only the minimum size, so the other limits stay as the sender filled them in; the
// maxTrack checks in the test rely on that.
LRESULT CALLBACK limitedProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_GETMINMAXINFO) {
    auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
    mmi->ptMinTrackSize = POINT{smallest.cx, smallest.cy};
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

TEST(TopLevelState, TheDisplayIsToldWhatChangedAndWhatWentAway) {
  auto owned = std::make_unique<RecordingDisplay>();
  // Taken before the move empties the pointer; it stays usable only while the display object
  // lives.
  RecordingDisplay& d = *owned;
  platform::setDisplay(std::move(owned));
  WNDCLASSW wc{};
  wc.lpfnWndProc = limitedProc;
  wc.lpszClassName = u"limited";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND owner = CreateWindowExW(0, u"limited", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
  HWND w = CreateWindowExW(0, u"limited", u"First", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 50, 320, 240, owner,
                           nullptr, nullptr, nullptr);
  HWND popup = CreateWindowExW(0, u"limited", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr,
                               nullptr, nullptr);
  platform::pumpUntilIdle();
  // A window never reported would read as 0 here, because operator[] inserts a zero count.
  ASSERT_EQ(d.told[w], 1);
  // Refers to the map's own element, which later reports overwrite in place, so it shows the
  // newest state rather than a snapshot.
  const platform::TopLevelState& s = d.last[w];
  EXPECT_EQ(s.title, u"First");
  EXPECT_EQ(s.owner, owner);
  EXPECT_TRUE(s.framed);
  EXPECT_TRUE(s.sizing);
  EXPECT_EQ(s.minTrack, smallest) << "the limits the procedure answers";
  RECT r;
  GetWindowRect(w, &r);
  // The largest client area a window manager may give covers the whole screen.
  RECT c;
  GetClientRect(w, &c);
  // maxTrack measures the whole window, so the frame (window width less client width) comes off
  // first; a client rectangle starts at 0, which makes c.right its width.
  EXPECT_GE(s.maxTrack.cx - ((r.right - r.left) - c.right), GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_GE(s.maxTrack.cy - ((r.bottom - r.top) - c.bottom), GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_EQ(s.rect, r);
  EXPECT_FALSE(s.minimized);
  EXPECT_FALSE(d.last[popup].framed);
  EXPECT_FALSE(d.last[popup].sizing);

  // Nothing changed: nothing told.
  platform::pumpUntilIdle();
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(d.told[w], 1);

  struct Change {
    const char* name;
    void (*apply)(HWND);
    bool (*seen)(const platform::TopLevelState&);
  };
  // The changes pile up on the same window, so order matters: the maximise step starts from a
  // minimised window and must also see that flag cleared.
  const Change changes[] = {
      {"title", [](HWND h) { SetWindowTextW(h, u"Second"); },
       [](const platform::TopLevelState& t) { return t.title == u"Second"; }},
      {"place", [](HWND h) { MoveWindow(h, 70, 80, 400, 300, TRUE); },
       [](const platform::TopLevelState& t) {
         return t.rect == RECT{70, 80, 470, 380};
       }},
      {"minimised", [](HWND h) { ShowWindow(h, SW_MINIMIZE); },
       [](const platform::TopLevelState& t) { return t.minimized; }},
      {"maximised", [](HWND h) { ShowWindow(h, SW_MAXIMIZE); },
       [](const platform::TopLevelState& t) { return t.maximized && !t.minimized; }},
      {"topmost", [](HWND h) { SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       [](const platform::TopLevelState& t) { return t.topmost; }},
      {"icon",
       [](HWND h) {
         // An 8 x 2 icon: the left half blue, the right half transparent.
         const BYTE maskBits[4] = {0x0F, 0x00, 0x0F, 0x00};
         // Mask rows are padded to 16 bits, so each row is one byte of pixels and one of padding.
         // In 0x0F the high bits come first: four opaque pixels, then four transparent.
         HBITMAP mask = CreateBitmap(8, 2, 1, 1, maskBits);
         HBITMAP colour = CreateBitmap(8, 2, 1, 32, nullptr);
         ICONINFO info{TRUE, 0, 0, mask, colour};
         HICON icon = CreateIconIndirect(&info);
         // CreateIconIndirect copies both bitmaps, so the originals remain the caller's to delete.
         DeleteObject(mask);
         DeleteObject(colour);
         SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
       },
       [](const platform::TopLevelState& t) {
         // 8 x 2 gives 16 pixels; index 7 ends the first row, in the transparent half, and index 0
         // lies in the opaque half.
         return t.icons.size() == 1 && t.icons[0].width == 8 && t.icons[0].height == 2 &&
                t.icons[0].argb.size() == 16 && t.icons[0].argb[7] == 0 && (t.icons[0].argb[0] >> 24) == 0xFF;
       }},
  };
  for (const Change& c : changes) {
    int before = d.told[w];
    c.apply(w);
    platform::pumpUntilIdle();
    EXPECT_EQ(d.told[w], before + 1) << c.name;
    EXPECT_TRUE(c.seen(d.last[w])) << c.name;
  }

  // Made a child, or destroyed: gone, once each.
  SetWindowLongPtrW(popup, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  // The popup still exists as a child, yet must count as gone because it is no longer top-level.
  SetParent(popup, owner);
  DestroyWindow(w);
  platform::pumpUntilIdle();
  EXPECT_EQ(std::count(d.gone.begin(), d.gone.end(), w), 1);
  EXPECT_EQ(std::count(d.gone.begin(), d.gone.end(), popup), 1);
  EXPECT_EQ(std::count(d.gone.begin(), d.gone.end(), owner), 0);
  DestroyWindow(owner);
  platform::pumpUntilIdle();
  EXPECT_EQ(std::count(d.gone.begin(), d.gone.end(), owner), 1);
  // A class can be unregistered only once its windows are gone; the popup went with its new
  // parent.
  UnregisterClassW(u"limited", nullptr);
}

}  // namespace
