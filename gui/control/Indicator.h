// Indicator: a 16-pixel on/off image with a text after it; off shows the program's image 201, on
// the image set (the program's image 202 when none is).
#pragma once

#include "gui/control/Control.h"
#include "gui/draw/Icon.h"
#include "runtime/String.h"

class Indicator : public Control {
 public:
  Indicator(IBase* parent, string const& text);
  // Null goes back to the default on-image.
  virtual void setImage(Icon* image);
  virtual void setTooltip(string const& text) { tooltip_ = text; }
  virtual bool isOn() const { return on_; }
  virtual void setOn(bool on);

  IWindow* getTooltip(Point clientPoint) override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  string text_;
  string tooltip_;
  bool on_ = false;
  ref_ptr<Icon> image_;
};

[[nodiscard]] Indicator* createIndicator(IBase* parent, string const& text);
