// LogoPane: the main window's header to the right of the toolbar. It draws one of four logo
// images at its right edge over a colour gradient, moves to the next image every 10 seconds
// (also while hidden), shows the hand cursor and opens the web site link when clicked.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "gui/draw/Bitmap.h"
#include "gui/draw/Icon.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/String.h"

class LogoPane : public RefCountedAs<IWindowHandler> {
 public:
  static constexpr uint32_t firstImageId = 2100;
  static constexpr int imageCount = 4;
  static constexpr uint32_t frameMs = 10000;

  // Builds the pane's window inside the parent.
  explicit LogoPane(IBase* parent);

  // 1 the window.
  void* getInterface(uint32_t id) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  Point getPreferredSize(int widthHint, int heightHint) override;

  Window* getWindow() const { return window_; }
  int frame() const { return frame_; }
  Point logoSize() const { return {logoWidth_, logoHeight_}; }

  // The address the click opens: a setting of the program (data/zorv.conf), this until set.
  static string const& webSiteLink();
  static void setWebSiteLink(string const& link);

 protected:
  ~LogoPane() override = default;

 private:
  void onFrameTimer();
  void paint();

  int logoWidth_ = 0;
  int logoHeight_ = 0;
  ref_ptr<Window> window_;
  ref_ptr<Bitmap> images_[imageCount];
  ref_ptr<Icon> handCursor_;
  int frame_ = 0;
  ref_ptr<Timer> frameTimer_;
};
