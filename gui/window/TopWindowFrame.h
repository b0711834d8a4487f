// TopWindow: the frame of every dialog, tool window and of the main window, a BorderPane in a
// top-level window of the class "zorv_top". It adds a title, an icon, a default size, closing on
// WM_CLOSE, full screen with F11 (resizable frames only) and a hook through which its owner sees
// the messages the frame does not handle itself. A frame given the focus again gives it to the
// control that had it when the frame was deactivated. A frame is made hidden: its owner places and
// shows it.
#pragma once

#include "base/Function.h"
#include "gui/layout/BorderPane.h"

class TopWindow : public BorderPane {
 public:
  TopWindow(int horizontalSpacing, int verticalSpacing, bool resizable, Point defaultSize)
      : BorderPane(horizontalSpacing, verticalSpacing), resizable_(resizable), defaultSize_(defaultSize) {}

  // The first icon given to any frame, kept for the run; frames made without one take it.
  static Icon* defaultIcon();
  // Null removes the hook. The hook never sees WM_CLOSE, WM_SETFOCUS or WM_KEYDOWN.
  void setMessageHook(MessageHook hook) override { hook_ = hook; }
  // Asked on WM_CLOSE (Alt+F4, the close box, SC_CLOSE); true when it took the close over (asked
  // a question, or closed the frame its own way). Without it, or on false, the frame destroys
  // itself. An empty function removes it.
  void setCloseRequest(function<bool()> const& request) { closeRequest_ = request; }
  // The default size for (-1, -1) when there is one, else the BorderPane's answer.
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool isTopLevel() const override { return true; }
  // F11 on a resizable frame switches full screen on its monitor and back; true when it did.
  virtual bool toggleFullScreen(WPARAM virtualKey);
  bool isFullScreen() const { return fullScreen_; }

  // createTopWindow's work: the window, its title and icon.
  bool create(IBase* owner, string const& title, Icon* icon);

 private:
  bool resizable_;
  Point defaultSize_;
  bool fullScreen_ = false;
  DWORD savedStyle_ = 0;
  Rect savedRect_;
  MessageHook hook_ = nullptr;
  function<bool()> closeRequest_;
  // The focus inside the frame when it was last deactivated, given back at its next activation.
  HWND lastFocus_ = nullptr;
};

// A hidden frame, or null when its window cannot be made.
[[nodiscard]] TopWindow* createTopWindow(IBase* owner, string const& title, Icon* icon, int horizontalSpacing,
                                         int verticalSpacing, bool resizable, Point defaultSize);
