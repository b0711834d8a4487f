// BitmapDC: the buffered context, and the back buffers kept per top-level window.
#include "gui/draw/BitmapDC.h"

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/Window.h"
#include "gui/window/WindowEvents.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"

namespace {

class BitmapDC;
void deleteSpare(BitmapDC* spare);

// One top-level window's back buffer: a memory context with a bitmap at least as large as the
// largest part painted so far. The bitmap stays selected for the buffer's life.
struct BackBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ initialBitmap = nullptr;
  Point size;
  bool inUse = false;
  // The window went while a BitmapDC was drawing into the buffer: that DC frees it.
  bool orphaned = false;
  // The DC object of the last repaint, kept for the next one, so that repainting allocates
  // nothing.
  BitmapDC* spare = nullptr;
};

void freeBackBuffer(BackBuffer* buffer) {
  if (buffer->spare)
    deleteSpare(buffer->spare);
  if (buffer->dc) {
    SelectObject(buffer->dc, buffer->initialBitmap);
    DeleteDC(buffer->dc);
  }
  if (buffer->bitmap)
    DeleteObject(buffer->bitmap);
  delete buffer;
}

map<Window*, BackBuffer*>& backBuffers() {
  // Never destroyed: windows kept by statics may go while the program ends.
  static auto* buffers = new map<Window*, BackBuffer*>;
  return *buffers;
}

// Gives the buffer up when its top-level window is destroyed.
class BufferDropper final : public RefCountedAs<EventListener> {
 public:
  explicit BufferDropper(Window* window) : window_(window) {}
  void onEvent(IEvent*) override {
    auto& buffers = backBuffers();
    auto it = buffers.find(window_);
    if (it == buffers.end())
      return;
    BackBuffer* buffer = it->value;
    buffers.erase(it);
    if (buffer->inUse)
      buffer->orphaned = true;
    else
      freeBackBuffer(buffer);
  }

 private:
  Window* window_;
};

// The top-level window's buffer, at least `size` large and reset to a fresh context's state;
// null when the target is not in a toolkit window, the buffer is in use or cannot grow.
BackBuffer* takeBackBuffer(HDC target, HWND window, Point size) {
  Window* root = window ? windowFromHandle(GetAncestor(window, GA_ROOT)) : nullptr;
  if (!root)
    return nullptr;
  auto& buffers = backBuffers();
  BackBuffer* buffer = nullptr;
  auto it = buffers.find(root);
  if (it != buffers.end()) {
    buffer = it->value;
  } else {
    buffer = new BackBuffer;
    buffer->dc = CreateCompatibleDC(target);
    if (!buffer->dc) {
      delete buffer;
      return nullptr;
    }
    buffers.insert(root, buffer);
    getWindowEvents()->get(root, WM_DESTROY, 0)->addListener(new BufferDropper(root));
  }
  if (buffer->inUse)
    return nullptr;
  if (size.x > buffer->size.x || size.y > buffer->size.y) {
    Point grown = size.max(buffer->size);
    HBITMAP bitmap = CreateCompatibleBitmap(target, grown.x, grown.y);
    if (!bitmap)
      return nullptr;
    HGDIOBJ previous = SelectObject(buffer->dc, bitmap);
    if (!buffer->bitmap)
      buffer->initialBitmap = previous;
    else
      DeleteObject(buffer->bitmap);
    buffer->bitmap = bitmap;
    buffer->size = grown;
  }
  // What the previous painter left must not reach the next one.
  SetWindowOrgEx(buffer->dc, 0, 0, nullptr);
  SetViewportOrgEx(buffer->dc, 0, 0, nullptr);
  HRGN clip = CreateRectRgn(0, 0, size.x, size.y);
  SelectClipRgn(buffer->dc, clip);
  DeleteObject(clip);
  SetBkMode(buffer->dc, OPAQUE);
  SetBkColor(buffer->dc, RGB(255, 255, 255));
  SetTextColor(buffer->dc, RGB(0, 0, 0));
  SetROP2(buffer->dc, R2_COPYPEN);
  buffer->inUse = true;
  return buffer;
}

void giveBackBuffer(BackBuffer* buffer) {
  buffer->inUse = false;
  if (buffer->orphaned)
    freeBackBuffer(buffer);
}

// Buffered once startBuffering ran; the last release copies the buffer rectangle onto the target
// and gives the context back (to the top-level window's buffer, or by DeleteDC when owned). An
// object over a window's buffer is then kept by the buffer for its next repaint instead of being
// deleted: its count is its own for that reason.
class BitmapDC final : public DC {
 public:
  BitmapDC(HWND window, HDC dc, DC* target, bool ownsDc, BackBuffer* shared)
      : DC(window, dc), target_(target), ownsDc_(ownsDc), shared_(shared) {}
  ~BitmapDC() override = default;

  void addRef() override { ++uses_; }
  void release() override {
    if (--uses_ != 0)
      return;
    finish();
    BackBuffer* shared = shared_;
    if (shared && !shared->orphaned && !shared->spare) {
      forgetObjects();
      target_ = nullptr;
      shared_ = nullptr;
      shared->spare = this;
    } else {
      delete this;
    }
    if (shared)
      giveBackBuffer(shared);
  }

  // The kept object made ready for another repaint over the same buffer.
  void reuse(HWND window, DC* target, BackBuffer* shared) {
    window_ = window;
    dc_ = shared->dc;
    target_ = target;
    buffer_ = Rect();
    buffered_ = false;
    ownsDc_ = false;
    shared_ = shared;
  }

  // Drawing lands in the buffer in the target's coordinates from here on.
  void startBuffering(Rect const& buffer) {
    buffer_ = buffer;
    buffered_ = true;
    offsetWindowOrigin(buffer.topLeft());
  }

 private:
  void finish() {
    if (buffered_ && !buffer_.isEmpty())
      target_->bitBlt(buffer_, this, SRCCOPY, buffer_.topLeft());
    restoreObjects();
    if (!shared_ && ownsDc_)
      DeleteDC(dc_);
  }

  int32_t uses_ = 0;
  ref_ptr<DC> target_;
  Rect buffer_;
  bool buffered_ = false;
  bool ownsDc_;
  BackBuffer* shared_;
};

void deleteSpare(BitmapDC* spare) {
  delete spare;
}

}  // namespace

DC* createBitmapDC(DC* target, Rect const& r) {
  if (!target)
    return nullptr;
  HWND window = target->getWindowHandle();
  HDC targetDc = target->getHandle();
  Rect buffer = Rect::intersection(r, target->getClipBox());
  // Nothing of an empty part can show: no buffer and no copy; drawing stays clipped in the target.
  if (buffer.width() <= 0 || buffer.height() <= 0)
    return new BitmapDC(window, targetDc, target, false, nullptr);
  if (BackBuffer* shared = takeBackBuffer(targetDc, window, buffer.size())) {
    BitmapDC* made = shared->spare;
    shared->spare = nullptr;
    if (made)
      made->reuse(window, target, shared);
    else
      made = new BitmapDC(window, shared->dc, target, false, shared);
    made->startBuffering(buffer);
    return made;
  }
  HDC dc = CreateCompatibleDC(targetDc);
  if (!dc) {
    cout << "CreateCompatibleDC failed for BitmapDC" << endl;
    return new BitmapDC(window, targetDc, target, false, nullptr);
  }
  HBITMAP handle = CreateCompatibleBitmap(targetDc, buffer.width(), buffer.height());
  if (!handle) {
    cout << "CreateCompatibleBitmap failed for BitmapDC" << endl;
    DeleteDC(dc);
    return new BitmapDC(window, targetDc, target, false, nullptr);
  }
  ref_ptr<Bitmap> bitmap = wrapBitmap(handle);
  auto* made = new BitmapDC(window, dc, target, true, nullptr);
  if (made->selectBitmap(bitmap))
    made->startBuffering(buffer);
  return made;
}

DC* createBitmapDCOnBitmap(DC* dc, Bitmap* bitmap) {
  if (!dc)
    return nullptr;
  HWND window = dc->getWindowHandle();
  HDC memory = CreateCompatibleDC(dc->getHandle());
  if (!memory) {
    cout << "CreateCompatibleDC failed for BitmapDC" << endl;
    return new BitmapDC(window, dc->getHandle(), dc, false, nullptr);
  }
  auto* made = new BitmapDC(window, memory, dc, true, nullptr);
  // A refused bitmap leaves a context that draws into nothing and copies nothing.
  if (made->selectBitmap(bitmap))
    made->startBuffering(made->getClipBox());
  return made;
}

int backBufferCount() {
  return int(backBuffers().size());
}
