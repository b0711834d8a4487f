// What a child window leaves when it is destroyed, hidden, moved or shrunk: the parent's area it
// uncovers (and the sibling beneath) is invalid at once and painted at the next pump, under a
// parent that clips its children and one that does not, a top-level parent and a pane inside one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

constexpr COLORREF uncoveredRed = RGB(220, 0, 0);
constexpr COLORREF uncoveredGreen = RGB(0, 150, 0);
constexpr COLORREF uncoveredBlue = RGB(0, 0, 230);
constexpr COLORREF uncoveredFace = RGB(90, 90, 90);

void registerColour(const char16_t* name, COLORREF colour) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = CreateSolidBrush(colour);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

enum class Change { Destroy, ShowHide, PosHide, StyleHide, Move, Shrink, DeferredMove, Reparent };

struct ChangeCase {
  const char* name;
  Change change;
};

const ChangeCase changes[] = {
    {"destroyed", Change::Destroy},
    {"hidden by ShowWindow", Change::ShowHide},
    {"hidden by SetWindowPos", Change::PosHide},
    {"hidden by its style bit", Change::StyleHide},
    {"moved", Change::Move},
    {"shrunk", Change::Shrink},
    {"moved in a deferred batch", Change::DeferredMove},
    {"given another parent", Change::Reparent},
};

// Probes in the parent's client coordinates (the parent fills its top-level window at 0, 0).
struct Probe {
  int x, y;
  COLORREF colour;
};

// The child (green) covers 60..160 x 60..160; the sibling beneath it (blue) 20..100 x 20..100.
// Each change leaves the child (if anywhere) at 180..220 x 60..100 or, shrunk, at 60..80.
std::vector<Probe> probesAfter(Change c) {
  std::vector<Probe> probes{{70, 70, uncoveredBlue},   // the sibling beneath the old place
                            {120, 120, uncoveredRed},  // the parent beneath the old place
                            {150, 65, uncoveredRed},  {65, 150, uncoveredRed},
                            {10, 10, uncoveredRed},   {30, 30, uncoveredBlue}};
  if (c == Change::Move || c == Change::DeferredMove)
    probes.push_back({200, 80, uncoveredGreen});
  if (c == Change::Shrink) {
    probes.front() = {90, 90, uncoveredBlue};
    probes.push_back({65, 65, uncoveredGreen});
  }
  return probes;
}

class UncoveredPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    registerColour(u"uncovered red", uncoveredRed);
    registerColour(u"uncovered green", uncoveredGreen);
    registerColour(u"uncovered blue", uncoveredBlue);
    registerColour(u"uncovered face", uncoveredFace);
  }
};

TEST_F(UncoveredPaint, TheAreaAChildLeavesIsInvalidAndPainted) {
  for (const ChangeCase& c : changes)
    for (bool clipChildren : {false, true})
      for (bool paneParent : {false, true}) {
        std::string what = std::string(c.name) + (clipChildren ? ", clipping parent" : ", plain parent") +
                           (paneParent ? ", pane" : ", top-level");
        DWORD clip = clipChildren ? WS_CLIPCHILDREN : 0;
        HWND top = CreateWindowExW(0, paneParent ? u"uncovered face" : u"uncovered red", u"",
                                   WS_POPUP | (paneParent ? WS_CLIPCHILDREN : clip), 0, 0, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
        HWND parent = paneParent ? CreateWindowExW(0, u"uncovered red", u"", WS_CHILD | WS_VISIBLE | clip, 0,
                                                   0, 300, 200, top, nullptr, nullptr, nullptr)
                                 : top;
        // Created first, the child lies above the sibling made after it.
        HWND child = CreateWindowExW(0, u"uncovered green", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 60,
                                     60, 100, 100, parent, nullptr, nullptr, nullptr);
        HWND sibling = CreateWindowExW(0, u"uncovered blue", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20,
                                       20, 80, 80, parent, nullptr, nullptr, nullptr);
        HWND elsewhere = CreateWindowExW(0, u"uncovered face", u"", WS_POPUP, 400, 0, 100, 100, nullptr,
                                         nullptr, nullptr, nullptr);
        ASSERT_TRUE(top && parent && child && sibling && elsewhere) << what;
        ShowWindow(top, SW_SHOWNA);
        platform::pumpUntilIdle();
        ASSERT_EQ(platform::headless::pixel(top, 120, 120), uncoveredGreen) << what;
        ASSERT_EQ(platform::headless::pixel(top, 70, 70), uncoveredGreen) << what;

        switch (c.change) {
          case Change::Destroy:
            DestroyWindow(child);
            break;
          case Change::ShowHide:
            ShowWindow(child, SW_HIDE);
            break;
          case Change::PosHide:
            SetWindowPos(child, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
          case Change::StyleHide:
            SetWindowLongW(child, GWL_STYLE, GetWindowLongW(child, GWL_STYLE) & ~LONG(WS_VISIBLE));
            break;
          case Change::Move:
            SetWindowPos(child, nullptr, 180, 60, 40, 40, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
          case Change::Shrink:
            SetWindowPos(child, nullptr, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
          case Change::DeferredMove: {
            HDWP batch = BeginDeferWindowPos(2);
            batch = DeferWindowPos(batch, child, nullptr, 180, 60, 40, 40, SWP_NOZORDER | SWP_NOACTIVATE);
            batch = DeferWindowPos(batch, sibling, nullptr, 20, 20, 80, 80, SWP_NOZORDER | SWP_NOACTIVATE);
            ASSERT_TRUE(EndDeferWindowPos(batch)) << what;
            break;
          }
          case Change::Reparent:
            SetParent(child, elsewhere);
            break;
        }

        // Invalid at once: the parent where it shows, the sibling where the child lay over it.
        RECT parentArea{}, siblingArea{};
        GetUpdateRect(parent, &parentArea, FALSE);
        GetUpdateRect(sibling, &siblingArea, FALSE);
        EXPECT_TRUE(PtInRect(&parentArea, POINT{120, 120}))
            << what << ": the parent's uncovered area is valid";
        EXPECT_TRUE(PtInRect(&parentArea, POINT{150, 65}))
            << what << ": the parent's uncovered area is valid";
        // (70, 70) in the parent is (50, 50) in the sibling.
        POINT inSibling = c.change == Change::Shrink ? POINT{70, 70} : POINT{50, 50};
        EXPECT_TRUE(PtInRect(&siblingArea, inSibling)) << what << ": the sibling's uncovered area is valid";

        platform::pumpUntilIdle();
        for (const Probe& p : probesAfter(c.change))
          EXPECT_EQ(platform::headless::pixel(top, p.x, p.y), p.colour)
              << what << " at " << p.x << "," << p.y;
        DestroyWindow(elsewhere);
        DestroyWindow(top);
      }
}

}  // namespace
