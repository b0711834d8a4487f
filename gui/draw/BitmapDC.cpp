// BitmapDC: the buffered context, and the window contexts it borrows instead of buffering.
#include "gui/draw/BitmapDC.h"

#include "gui/draw/GdiObjects.h"
#include "platform/WinClipRgn.h"
#include "runtime/Ostream.h"

namespace {

// A window's context draws into the backing surface of its top-level window, which the window
// system shows only after painting, once per loop turn: that surface is a back buffer already.
// The screen context (no window) and memory contexts do not qualify.
bool drawsIntoABackingSurface(HDC dc) {
  return dc && GetObjectType(dc) == OBJ_DC && WindowFromDC(dc);
}

// Over a window's context the BitmapDC borrows the context itself: it saves the context's state,
// narrows its clip to the part and gives it a fresh context's state, and puts everything back
// when it goes. Otherwise it is buffered once startBuffering ran: the last release copies the
// buffer rectangle onto the target and deletes the memory context it owns.
class BitmapDC final : public DC {
 public:
  BitmapDC(HWND window, HDC dc, DC* target, bool ownsDc) : DC(window, dc), target_(target), ownsDc_(ownsDc) {}
  ~BitmapDC() override {
    if (partRegion_)
      DeleteObject(partRegion_);
    if (saved_.clip)
      DeleteObject(saved_.clip);
  }

  void addRef() override { ++uses_; }
  void release() override {
    if (--uses_ != 0)
      return;
    finish();
    // A borrowing object is kept for the next repaint, so that repainting allocates nothing.
    if (borrowing_ && !spare) {
      borrowing_ = false;
      forgetObjects();
      target_ = nullptr;
      spare = this;
    } else {
      delete this;
    }
  }

  // Whether a BitmapDC borrows this context now: a second one buffers instead, since the
  // borrowed state is put back when the first goes, whatever the order of the releases.
  static bool isBorrowed(HDC dc) {
    for (BitmapDC* b = borrowers; b; b = b->nextBorrower_)
      if (b->dc_ == dc)
        return true;
    return false;
  }

  // The kept object, or a new one, borrowing the target's context for the part (logical units).
  static BitmapDC* borrow(DC* target, HDC dc, Rect const& part) {
    BitmapDC* made = spare;
    spare = nullptr;
    if (made) {
      made->window_ = target->getWindowHandle();
      made->dc_ = dc;
      made->target_ = target;
    } else {
      made = new BitmapDC(target->getWindowHandle(), dc, target, false);
    }
    made->startBorrowing(part);
    return made;
  }

  // Drawing lands in the buffer in the target's coordinates from here on.
  void startBuffering(Rect const& buffer) {
    buffer_ = buffer;
    buffered_ = true;
    offsetWindowOrigin(buffer.topLeft());
  }

 private:
  // What the borrowed context had, put back at the release.
  struct Saved {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    POINT windowOrg{};
    POINT viewportOrg{};
    POINT brushOrg{};
    POINT position{};
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    COLORREF background = 0;
    COLORREF text = 0;
    HRGN clip = nullptr;  // kept with the object for the next repaint
    bool clipped = false;
  };

  void startBorrowing(Rect const& part) {
    borrowing_ = true;
    nextBorrower_ = borrowers;
    borrowers = this;
    HDC dc = dc_;
    saved_.pen = GetCurrentObject(dc, OBJ_PEN);
    saved_.brush = GetCurrentObject(dc, OBJ_BRUSH);
    saved_.font = GetCurrentObject(dc, OBJ_FONT);
    GetWindowOrgEx(dc, &saved_.windowOrg);
    GetViewportOrgEx(dc, &saved_.viewportOrg);
    GetBrushOrgEx(dc, &saved_.brushOrg);
    GetCurrentPositionEx(dc, &saved_.position);
    saved_.bkMode = GetBkMode(dc);
    saved_.rop2 = GetROP2(dc);
    saved_.background = GetBkColor(dc);
    saved_.text = GetTextColor(dc);
    if (!saved_.clip)
      saved_.clip = CreateRectRgn(0, 0, 0, 0);
    saved_.clipped = saved_.clip && GetClipRgn(dc, saved_.clip) == 1;

    // A fresh context's state, as a buffer of its own would start with. A value the context has
    // already (a paint's context starts fresh) is not set again: each call looks the context up.
    auto selectStock = [dc](HGDIOBJ current, int stock) {
      HGDIOBJ fresh = GetStockObject(stock);
      if (current != fresh)
        SelectObject(dc, fresh);
    };
    selectStock(saved_.pen, BLACK_PEN);
    selectStock(saved_.brush, WHITE_BRUSH);
    selectStock(saved_.font, SYSTEM_FONT);
    if (saved_.bkMode != OPAQUE)
      SetBkMode(dc, OPAQUE);
    if (saved_.background != RGB(255, 255, 255))
      SetBkColor(dc, RGB(255, 255, 255));
    if (saved_.text != RGB(0, 0, 0))
      SetTextColor(dc, RGB(0, 0, 0));
    if (saved_.rop2 != R2_COPYPEN)
      SetROP2(dc, R2_COPYPEN);
    if (saved_.position.x != 0 || saved_.position.y != 0)
      MoveToEx(dc, 0, 0, nullptr);
    // The part in device units; patterns start at its corner, as they would in a buffer.
    Rect device;
    if (!part.isEmpty()) {
      device = part;
      device.offset(saved_.viewportOrg.x - saved_.windowOrg.x, saved_.viewportOrg.y - saved_.windowOrg.y);
    }
    SetBrushOrgEx(dc, device.left, device.top, nullptr);
    if (!partRegion_)
      partRegion_ = CreateRectRgn(device.left, device.top, device.right, device.bottom);
    else
      SetRectRgn(partRegion_, device.left, device.top, device.right, device.bottom);
    if (saved_.clipped)
      CombineRgn(partRegion_, partRegion_, saved_.clip, RGN_AND);
    SelectClipRgn(dc, partRegion_);
  }

  void finishBorrowing() {
    HDC dc = dc_;
    for (BitmapDC** link = &borrowers; *link; link = &(*link)->nextBorrower_)
      if (*link == this) {
        *link = nextBorrower_;
        break;
      }
    nextBorrower_ = nullptr;
    SelectObject(dc, saved_.pen);
    SelectObject(dc, saved_.brush);
    SelectObject(dc, saved_.font);
    SetWindowOrgEx(dc, saved_.windowOrg.x, saved_.windowOrg.y, nullptr);
    SetViewportOrgEx(dc, saved_.viewportOrg.x, saved_.viewportOrg.y, nullptr);
    SetBrushOrgEx(dc, saved_.brushOrg.x, saved_.brushOrg.y, nullptr);
    MoveToEx(dc, saved_.position.x, saved_.position.y, nullptr);
    SetBkMode(dc, saved_.bkMode);
    SetROP2(dc, saved_.rop2);
    SetBkColor(dc, saved_.background);
    SetTextColor(dc, saved_.text);
    SelectClipRgn(dc, saved_.clipped ? saved_.clip : nullptr);
  }

  void finish() {
    if (buffered_ && !buffer_.isEmpty())
      target_->bitBlt(buffer_, this, SRCCOPY, buffer_.topLeft());
    restoreObjects();
    if (borrowing_)
      finishBorrowing();
    else if (ownsDc_)
      DeleteDC(dc_);
  }

  // The borrowing objects in use, the latest first, and the one kept for the next repaint.
  // Never destroyed: a kept object may outlive every window.
  static inline BitmapDC* borrowers = nullptr;
  static inline BitmapDC* spare = nullptr;

  int32_t uses_ = 0;
  ref_ptr<DC> target_;
  Rect buffer_;
  bool buffered_ = false;
  bool ownsDc_;
  bool borrowing_ = false;
  BitmapDC* nextBorrower_ = nullptr;
  Saved saved_;
  HRGN partRegion_ = nullptr;
};

}  // namespace

DC* createBitmapDC(DC* target, Rect const& r) {
  if (!target)
    return nullptr;
  HWND window = target->getWindowHandle();
  HDC targetDc = target->getHandle();
  Rect buffer = Rect::intersection(r, target->getClipBox());
  if (drawsIntoABackingSurface(targetDc) && !BitmapDC::isBorrowed(targetDc))
    return BitmapDC::borrow(target, targetDc, buffer);
  // Nothing of an empty part can show: no buffer and no copy; drawing stays clipped in the target.
  if (buffer.width() <= 0 || buffer.height() <= 0)
    return new BitmapDC(window, targetDc, target, false);
  HDC dc = CreateCompatibleDC(targetDc);
  if (!dc) {
    cout << "CreateCompatibleDC failed for BitmapDC" << endl;
    return new BitmapDC(window, targetDc, target, false);
  }
  HBITMAP handle = CreateCompatibleBitmap(targetDc, buffer.width(), buffer.height());
  if (!handle) {
    cout << "CreateCompatibleBitmap failed for BitmapDC" << endl;
    DeleteDC(dc);
    return new BitmapDC(window, targetDc, target, false);
  }
  ref_ptr<Bitmap> bitmap = wrapBitmap(handle);
  auto* made = new BitmapDC(window, dc, target, true);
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
    return new BitmapDC(window, dc->getHandle(), dc, false);
  }
  auto* made = new BitmapDC(window, memory, dc, true);
  // A refused bitmap leaves a context that draws into nothing and copies nothing.
  if (made->selectBitmap(bitmap))
    made->startBuffering(made->getClipBox());
  return made;
}
