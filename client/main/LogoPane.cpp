// LogoPane: the image cycle, the gradient beside the logo and the link.
#include "client/main/LogoPane.h"

#include "base/Utf.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"
#include "platform/WinShell.h"

namespace {

// Allocated on first use and never freed, so the reference stays valid until the process ends. A
// click reads it afresh, so a new link counts from the next click.
string& logoLink() {
  static auto* link = new string("https://www.example.com/zorv/");
  return *link;
}

// An 8-bit colour component in the high byte of a gradient vertex's 16-bit one.
COLOR16 vertexComponent(unsigned value) {
  // For example 212 (0xD4) becomes 0xD400.
  return COLOR16((value & 0xFF) << 8);
}

}  // namespace

string const& LogoPane::webSiteLink() {
  return logoLink();
}

void LogoPane::setWebSiteLink(string const& link) {
  logoLink() = link;
}

LogoPane::LogoPane(IBase* parent) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // The images have consecutive resource ids, here 2100 to 2103.
  for (int i = 0; i < imageCount; ++i)
    images_[i] = loadBitmap(instance, firstImageId + i);
  handCursor_ = loadSystemCursor(IDC_HAND);
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, false, true);
  // The logo's size is what a memory context with the first image selected clips to.
  if (window_ && images_[0]) {
    ref_ptr<DC> windowDc = createWindowDC(window_);
    ref_ptr<DC> memory = createCompatibleDC(windowDc);
    if (memory && memory->selectBitmap(images_[0])) {
      // Only the first image is measured and paint() uses its size for all four, so they should be
      // equally large. If this fails the size stays 0 and no gradient is drawn.
      Rect box = memory->getClipBox();
      logoWidth_ = box.right - box.left;
      logoHeight_ = box.bottom - box.top;
      // A bitmap can be selected into only one memory context at a time: it is let go here so that
      // paint() can select it.
      memory->restoreObjects();
    }
  }
  frameTimer_ = new Timer(frameMs, [this] { onFrameTimer(); });
}

void* LogoPane::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

void LogoPane::onFrameTimer() {
  // Wraps around: after frame 3 comes (3 + 1) % 4 = 0.
  frame_ = (frame_ + 1) % imageCount;
  if (window_)
    window_->invalidate(false);
  // Each timer is used for one step, so the cycle goes on only because a new one is made here.
  frameTimer_ = new Timer(frameMs, [this] { onFrameTimer(); });
}

Point LogoPane::getPreferredSize(int widthHint, int heightHint) {
  // At least 50 pixels stay free for the gradient: with a logo 300 wide, a hint of 200 gives 350
  // and a hint of 600 gives 600. The height hint is not used.
  int width = widthHint > logoWidth_ + 50 ? widthHint : logoWidth_ + 50;
  return {width, logoHeight_ < 0 ? 0 : logoHeight_};
}

bool LogoPane::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // Mouse moves come in quick succession, so the cursor is set only when it is not the hand
      // already.
      if (handCursor_ && GetCursor() != handCursor_->getHandle())
        window_->setCursor(handCursor_);
      *result = 0;
      return true;
    // The whole pane is the link, gradient included; the position of the click is not looked at.
    case WM_LBUTTONUP: {
      WString link(logoLink());
      (void)ShellExecuteW(window_ ? window_->getHandle() : nullptr, u"open", link.c_str(), nullptr, nullptr,
                          SW_SHOWNORMAL);
      *result = 0;
      return true;
    }
    case WM_PAINT:
      paint();
      *result = 0;
      return true;
    default:
      return false;
  }
}

void LogoPane::paint() {
  ref_ptr<DC> paintDc = createPaintDC(window_);
  if (!paintDc)
    return;
  Rect client = window_->getClientRect();
  // Keep this declared after paintDc: locals are destroyed in reverse order, so this context is
  // released before the one it was made from.
  ref_ptr<DC> dc = createBitmapDC(paintDc, client);
  if (!dc)
    return;
  // Negative when the pane is narrower than the logo: 200 against 300 gives -100, which cuts off
  // the logo's left part and leaves no room for a gradient.
  int x = client.right - logoWidth_;
  if (Bitmap* image = images_[frame_]) {
    ref_ptr<DC> memory = createCompatibleDC(dc);
    if (memory && memory->selectBitmap(image)) {
      dc->bitBlt(Rect(x, 0, x + logoWidth_, logoHeight_), memory, SRCCOPY, Point(0, 0));
      memory->restoreObjects();
    }
  }
  if (x > 0 && logoHeight_ > 0) {
    COLORREF face = GetSysColor(COLOR_3DFACE);
    TRIVERTEX vertices[2] = {
        {0, 0, vertexComponent(GetRValue(face)), vertexComponent(GetGValue(face)),
         vertexComponent(GetBValue(face)), 0},
        {x, logoHeight_, vertexComponent(212), vertexComponent(208), vertexComponent(200), 0},
    };
    // Indices into vertices: the upper left corner, then the lower right one. The horizontal mode
    // blends from the system's face colour at the left to the fixed colour at the logo's edge.
    GRADIENT_RECT rect{0, 1};
    GradientFill(dc->getHandle(), vertices, 2, &rect, 1, GRADIENT_FILL_RECT_H);
  }
}
