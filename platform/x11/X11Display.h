// The X11 display: top-level windows shown as X windows of one connection (Xlib), their damaged
// pixels put out once per loop turn, X input fed to the raw-input path, and the window manager's
// moves, closes, focus and state changes handed to the window system. One thread owns it: the
// thread that opened it; its connection's descriptor is watched by that thread's wait.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Display.h"

struct _XDisplay;

namespace platform::x11 {

struct State;

class X11Display : public Display {
 public:
  // Connects to `name` (null: $DISPLAY); null with the reason in `error` when it cannot.
  static std::unique_ptr<X11Display> open(const char* name, std::string* error);
  ~X11Display() override;

  const char* name() const override { return "x11"; }
  std::vector<Monitor> monitors() const override;
  void surfaceChanged(HWND topLevel, _cairo_surface* surface) override;
  void present(HWND topLevel, const RECT& area) override;
  void topLevelChanged(HWND topLevel, const TopLevelState& state) override;
  void topLevelGone(HWND topLevel) override;
  int eventFd() const override;
  void dispatchEvents() override;
  bool wantsTurns() const override { return true; }
  bool turn() override;
  void clipboardClaimed() override;
  bool clipboardForeignText(std::string* utf8) override;
  bool clipboardForeignHasText() override;
  void bell() override;
  bool grabInput(HWND popup) override;
  void releaseInput() override;
  // The system tray of the screen (XEmbed), when a tray manager runs.
  bool trayAvailable() override;
  void trayIconChanged(HWND owner, unsigned id, const TopLevelImage& image, const std::u16string& tip,
                       bool hidden) override;
  void trayIconGone(HWND owner, unsigned id) override;
  // For tests: the X window showing a tray icon (0: none).
  unsigned long trayWindowOf(HWND owner, unsigned id) const;

  // For tests and tools: the connection, the X window showing a top-level window (0: none yet),
  // whether shared-memory images are used, and whether the server was lost.
  _XDisplay* connection() const;
  unsigned long windowOf(HWND topLevel) const;
  bool usesSharedMemory() const;
  bool lost() const;
  // The number of images put out so far, and of Expose areas re-presented.
  long imagesPut() const;
  // Whether the clipboard reader answered for the clipboard's present owner (its text, or none).
  bool foreignClipboardAnswered() const;

  State& state() { return *state_; }

 private:
  X11Display();
  std::unique_ptr<State> state_;
};

// The display the program runs on, chosen at start-up: ZORV_DISPLAY=headless gives the headless
// display, else X11 when DISPLAY is set. False with a message for people in `error` when neither
// can be had (the program then exits with status 1).
[[nodiscard]] bool startDisplay(std::string* error);

}  // namespace platform::x11
