// The headless display and its test interface: configurable monitors, PNG snapshots and pixel
// probes of window contents, and input injected through the real message queues.
#pragma once

#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/WinTypes.h"

namespace platform::headless {

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay();
  explicit HeadlessDisplay(std::vector<Monitor> monitors);
  const char* name() const override { return "headless"; }
  std::vector<Monitor> monitors() const override { return monitors_; }
  void setMonitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
  // Number of present() calls so far (painting reached the display).
  int presentCount() const { return presents_; }
  void present(HWND topLevel, const RECT& area) override { ++presents_; }
  // The bell is recorded, not sounded.
  void bell() override { ++bells_; }
  int bellCount() const { return bells_; }
  // A notification area is there unless a test takes it away; its updates are counted.
  bool trayAvailable() override { return trayAvailable_; }
  void setTrayAvailable(bool on) { trayAvailable_ = on; }
  void trayIconChanged(HWND, unsigned, const TopLevelImage&, const std::u16string&, bool) override {
    ++trayUpdates_;
  }
  void trayIconGone(HWND, unsigned) override { ++trayUpdates_; }
  int trayUpdateCount() const { return trayUpdates_; }

 private:
  std::vector<Monitor> monitors_;
  int presents_ = 0;
  int bells_ = 0;
  bool trayAvailable_ = true;
  int trayUpdates_ = 0;
};

// Installs a fresh headless display with these monitors (one 1024x768 monitor when empty).
HeadlessDisplay& install(std::vector<Monitor> monitors = {});

// Writes the window as shown (children composed in, frame included) to a PNG file.
[[nodiscard]] bool snapshot(HWND hwnd, const std::string& pngPath);
// Writes a part of the screen (screen coordinates) to a PNG file: the shown top-level windows
// composed in z-order over the desktop colour, as a person would see them (a popup menu over its
// owner, both levels of a menu).
[[nodiscard]] bool snapshotScreen(const RECT& area, const std::string& pngPath);
// The colour shown at (x, y) in window coordinates of `hwnd`; CLR_INVALID outside or when
// the window has no pixels (hidden, size 0).
COLORREF pixel(HWND hwnd, int x, int y);

// Input, in screen coordinates, through the raw-input path (platform/Input.h): it reaches the
// window under the pointer (or the capture window), and keys the focus, when the thread
// retrieves it. Keys type with the US layout. Button 0 left, 1 right, 2 middle.
void moveMouse(int x, int y);
void mouseButton(int button, bool down);
void click(int x, int y, int button = 0);
void mouseWheel(int delta);
void keyDown(int virtualKey);
void keyUp(int virtualKey);
void pressKey(int virtualKey);
// Posts WM_CHAR for each UTF-16 unit, for text that has no key.
void typeChars(const std::u16string& text);

}  // namespace platform::headless
