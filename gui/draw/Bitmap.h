// Bitmap: a counted bitmap handle that can also be handed on (detach) and tells its size from
// the bitmap's header. Made by wrapBitmap, loadBitmap and loadMenuBitmap (GdiObjects.h,
// BitmapResource.h).
#pragma once

#include "base/Point.h"
#include "base/RefCounted.h"
#include "platform/Win32.h"

class Bitmap : public RefCounted {
 public:
  explicit Bitmap(HBITMAP handle) : handle_(handle) {}
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  virtual HBITMAP getHandle() const { return handle_; }
  // Forgets the handle without deleting it: the caller has handed it on.
  virtual void detach() { handle_ = nullptr; }
  // Width and height as the bitmap's header gives them; (0, 0) without a handle.
  virtual Point getSize() const;

 protected:
  ~Bitmap() override;

 private:
  HBITMAP handle_;
};
