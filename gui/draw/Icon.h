// Icon: a counted icon or cursor handle; the cursor flag chooses DestroyCursor over DestroyIcon
// when the last reference goes. Made by loadIconFromBitmap, loadIcon, loadCursor and
// loadSystemCursor.
#pragma once

#include "base/RefCounted.h"
#include "platform/Win32.h"

class Icon : public RefCounted {
 public:
  Icon(HICON handle, bool cursor) : handle_(handle), cursor_(cursor) {}
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;
  virtual HICON getHandle() const { return handle_; }
  bool isCursor() const { return cursor_; }

 protected:
  ~Icon() override;

 private:
  HICON handle_;
  bool cursor_;
};
