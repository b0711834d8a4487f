// IconButtons: a vertical stack of buttons drawn as one image (the up and down buttons beside a
// list of values), with a raised frame under the mouse and a sunken one while pressed. A button
// fires its click event when released over itself.
#pragma once

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "runtime/Vector.h"

class IconButtons : public Control {
 public:
  // Null disabled images draw the enabled ones while disabled.
  IconButtons(IBase* parent, Icon* images, Icon* disabledImages, int count, int width, int height);

  virtual void setImages(Icon* images, Icon* disabledImages);
  virtual void setButtonEnabled(int index, bool on);
  virtual void setButtonTooltip(int index, string const& text);
  virtual void enable(bool on);
  virtual bool isEnabled() const;
  // The click Dependee of the button (fires a SenderEvent of the control); null out of range.
  virtual IDependee* buttonEvent(int index);
  // Forgets the window (also when it is destroyed).
  virtual void forgetWindow();

  // The band of button i, in client coordinates.
  Rect buttonRect(int index) const;
  // The enabled button under a client point, or -1.
  int buttonAt(Point p) const;
  int pressedIndex() const { return pressed_; }
  int hoverIndex() const { return hover_; }

  void onDestroy() override { forgetWindow(); }
  Point getPreferredSize(int widthHint, int heightHint) override { return Point{width_, height_}; }
  IWindow* getTooltip(Point clientPoint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  struct Button {
    bool enabled;
    string tooltip;
    ref_ptr<Dependee> clicked;
  };

  void paint(DC* dc, Rect const& client);

  ref_ptr<Icon> images_;
  ref_ptr<Icon> disabledImages_;
  int width_;
  int height_;
  vector<Button> buttons_;
  int pressed_ = -1;
  int hover_ = -1;
};

[[nodiscard]] IconButtons* createIconButtons(IBase* parent, Icon* images, Icon* disabledImages, int count,
                                             int width, int height);
