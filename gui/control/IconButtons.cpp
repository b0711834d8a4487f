// IconButtons: geometry, painting, hover and press.
#include "gui/control/IconButtons.h"

#include "gui/control/SenderEvent.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"

// Shows one picture as a column of push buttons, cutting its height into equal bands that have no
// windows of their own. buttonAt turns a point into a band for the mouse and the tooltip, and
// buttonRect gives the frame to paint around it. onMessage keeps hover_ and pressed_, which paint
// shows as raised or sunken frames, and a release over the pressed band fires that button's
// Dependee.
IconButtons::IconButtons(IBase* parent, Icon* images, Icon* disabledImages, int count, int width, int height)
    : images_(images),
      disabledImages_(disabledImages ? disabledImages : images),
      width_(width),
      height_(height) {
  for (int i = 0; i < count; ++i)
    buttons_.push_back(Button{true, string(), new Dependee});
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
}

void IconButtons::setImages(Icon* images, Icon* disabledImages) {
  images_ = images;
  disabledImages_ = disabledImages ? disabledImages : images;
  if (window_)
    window_->invalidate(true);
}

// Needs no repaint, because paint does not read the flag; it only makes buttonAt answer -1 for the
// band.
void IconButtons::setButtonEnabled(int index, bool on) {
  if (index >= 0 && unsigned(index) < buttons_.size())
    buttons_[unsigned(index)].enabled = on;
}

void IconButtons::setButtonTooltip(int index, string const& text) {
  if (index >= 0 && unsigned(index) < buttons_.size())
    buttons_[unsigned(index)].tooltip = text;
}

void IconButtons::enable(bool on) {
  if (!window_)
    return;
  window_->enable(on);
  window_->invalidate(true);
}

bool IconButtons::isEnabled() const {
  return window_ && window_->isEnabled();
}

IDependee* IconButtons::buttonEvent(int index) {
  if (index < 0 || unsigned(index) >= buttons_.size())
    return nullptr;
  return buttons_[unsigned(index)].clicked;
}

void IconButtons::forgetWindow() {
  window_ = nullptr;
}

Rect IconButtons::buttonRect(int index) const {
  int count = int(buttons_.size());
  if (count <= 1)
    return Rect(0, 0, width_, height_);
  int band = height_ / count;
  // Frames reach one pixel into their neighbours: for a height of 60 and three buttons they span 0
  // to 21, 19 to 40 and 39 to 60.
  int top = index * band - 1;
  if (top < 0)
    top = 0;
  return Rect(0, top, width_, top + band + 1);
}

int IconButtons::buttonAt(Point p) const {
  if (!Rect(0, 0, width_, height_).contains(p) || buttons_.empty())
    return -1;
  // Rows left over by the division belong to no button: 50 / 3 gives bands of 16, so rows 48 and
  // 49 answer -1.
  int band = height_ / int(buttons_.size());
  for (unsigned i = 0; i < buttons_.size(); ++i)
    if (p.y < int(i + 1) * band)
      return buttons_[i].enabled ? int(i) : -1;
  return -1;
}

IWindow* IconButtons::getTooltip(Point clientPoint) {
  int index = buttonAt(clientPoint);
  if (index < 0 || buttons_[unsigned(index)].tooltip.empty())
    return nullptr;
  return createTooltipWindow(buttons_[unsigned(index)].tooltip);
}

void IconButtons::paint(DC* dc, Rect const& client) {
  fillWithColor(dc, client, Color(COLOR_BTNFACE));
  dc->drawIcon(0, 0, window_->isEnabled() ? images_.get() : disabledImages_.get(), 0);
  if (pressed_ >= 0) {
    // A held button looks sunken only while the pointer is over it; dragged off, it is raised.
    if (hover_ == pressed_)
      drawSunkenFrame(dc, buttonRect(pressed_));
    else
      drawRaisedFrame(dc, buttonRect(pressed_));
  } else if (hover_ >= 0) {
    drawRaisedFrame(dc, buttonRect(hover_));
  }
}

bool IconButtons::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_LBUTTONDOWN:
      pressed_ = buttonAt(point);
      // With hover_ set the capture is already held; this covers a press that no move came before.
      if (pressed_ >= 0 && hover_ < 0) {
        hover_ = pressed_;
        window_->setCapture();
      }
      window_->invalidate(true);
      break;
    case WM_MOUSEMOVE: {
      int under = buttonAt(point);
      if (under < 0) {
        if (hover_ >= 0) {
          hover_ = -1;
          window_->invalidate(true);
        }
        // A held button keeps the capture, so that its release still arrives here.
        if (pressed_ < 0)
          window_->releaseCapture();
      } else {
        // Capture while hovering is what reports the pointer leaving the window, so that the frame
        // can be removed.
        if (hover_ < 0 && pressed_ < 0)
          window_->setCapture();
        if (under != hover_) {
          hover_ = under;
          window_->invalidate(true);
        }
      }
      break;
    }
    case WM_LBUTTONUP: {
      // A listener may release the control or destroy its window.
      ref_ptr<IconButtons> hold = this;
      if (pressed_ >= 0 && pressed_ == buttonAt(point)) {
        // Let go before firing, so that a window opened by a listener can get the mouse.
        window_->releaseCapture();
        SenderEvent event(this);
        ref_ptr<Dependee> source = buttons_[unsigned(pressed_)].clicked;
        source->fire(&event);
        // The pointer was over the button, so hover tracking resumes, but only if the listeners
        // left a visible window.
        if (window_ && window_->getHandle() && window_->isVisible())
          window_->setCapture();
      }
      pressed_ = -1;
      if (window_)
        window_->invalidate(true);
      break;
    }
    case WM_PAINT:
      paintBuffered(window_, [this](DC* dc, Rect const& client) { paint(dc, client); });
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

IconButtons* createIconButtons(IBase* parent, Icon* images, Icon* disabledImages, int count, int width,
                               int height) {
  return controlOrNull(new IconButtons(parent, images, disabledImages, count, width, height));
}
