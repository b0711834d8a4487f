// The seam under the window system: a display presents the pixels of top-level windows and
// delivers raw input. The window system owns every surface; a display only shows them.
// The headless display (tests) keeps them in memory; others put them on a screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

struct _cairo_surface;

namespace platform {

struct Monitor {
  RECT rcMonitor;
  RECT rcWork;
  bool primary = false;
};

// An image for a window manager: rows of 0xAARRGGBB pixels, alpha 0 or 0xFF.
struct TopLevelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  bool operator==(const TopLevelImage&) const = default;
};

// What a screen display needs of a top-level window to show it and tell a window manager about
// it. The window system pushes it (topLevelChanged) whenever a part of it changes, so that a
// display never reads the window system's own records.
struct TopLevelState {
  std::u16string title;
  HWND owner = nullptr;
  std::vector<TopLevelImage> icons;  // the large one first; none: no icon
  bool framed = false;  // a captioned window, framed by a window manager; else placed by us alone
  bool sizing = false;  // a sizing border: the size may change between the two tracking sizes
  SIZE minTrack{};      // window sizes, frame included, as WM_GETMINMAXINFO answers them
  SIZE maxTrack{};
  RECT rect{};    // the window rectangle on the screen
  RECT client{};  // the client area in window coordinates
  bool minimized = false;
  bool maximized = false;
  bool topmost = false;
  bool operator==(const TopLevelState&) const = default;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual const char* name() const = 0;
  // Monitors in virtual-screen coordinates; the first primary one is the primary monitor.
  virtual std::vector<Monitor> monitors() const = 0;
  // A top-level window got a new backing surface (or none when `surface` is null: hidden or
  // destroyed). The surface covers the window rectangle, frame included.
  virtual void surfaceChanged(HWND topLevel, _cairo_surface* surface) {}
  // New pixels are ready in `area` (window coordinates) of the top-level window's surface.
  virtual void present(HWND topLevel, const RECT& area) {}
  // Only for a display that wants turns, from the loop turn of the window's own thread before
  // turn(): a top-level window's state changed (or is told for the first time), or the window
  // is no longer a top-level window of that thread (destroyed or made a child).
  virtual void topLevelChanged(HWND topLevel, const TopLevelState& state) {}
  virtual void topLevelGone(HWND topLevel) {}
  // A descriptor the message wait watches for the display's own events (-1: none), and the
  // call that handles them once it is readable.
  virtual int eventFd() const { return -1; }
  virtual void dispatchEvents() {}
  // Called from the message wait of every thread before it polls (once per loop turn) when
  // wantsTurns() was true at installation: a screen display sends what painting made ready
  // and handles what its connection already holds. The display checks the thread itself.
  // True when it handled something that may have queued messages: the wait must not block.
  virtual bool wantsTurns() const { return false; }
  virtual bool turn() { return false; }
  // The clipboard: our windows changed it (a screen display claims it for the process); the
  // text of another program that owns it (false: none, or no answer).
  virtual void clipboardClaimed() {}
  virtual bool clipboardForeignText(std::string* utf8) { return false; }
  virtual bool clipboardForeignHasText() { return false; }
  // Sounds the display's bell without waiting for it.
  virtual void bell() {}
  // Holds the pointer and the keyboard for a popup of the calling thread (a menu, a dropped
  // list) until releaseInput, so that a press anywhere on the screen, outside the program's
  // windows too, reaches the window system and can close the popup. False when the screen
  // refuses (another program holds them): the popup then runs without. The headless display
  // has no other programs: nothing to hold.
  virtual bool grabInput(HWND popup) { return true; }
  virtual void releaseInput() {}
  // The notification area: whether there is one that shows icons, and the icons it should show
  // (keyed by owner window and id; `image` is the icon's pixels, empty for none). Called on the
  // thread that made the request, only when what an icon shows changed.
  virtual bool trayAvailable() { return false; }
  virtual void trayIconChanged(HWND owner, unsigned id, const TopLevelImage& image, const std::u16string& tip,
                               bool hidden) {}
  virtual void trayIconGone(HWND owner, unsigned id) {}
};

// The display in use: the headless one unless another was installed first.
Display& display();
void setDisplay(std::unique_ptr<Display> display);
// The loop turn of the installed display (true: do not block); one atomic load when it wants none.
bool displayTurn();

}  // namespace platform
