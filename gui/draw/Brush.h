// Brush: a counted brush handle, so that widgets keep brushes without owning raw handles. Made by the
// creators of GdiObjects.h; the last release destroys the handle.
#pragma once

#include "base/RefCounted.h"
#include "platform/Win32.h"

class Brush : public RefCounted {
 public:
  explicit Brush(HBRUSH handle) : handle_(handle) {}
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  virtual HBRUSH getHandle() const { return handle_; }

 protected:
  ~Brush() override;

 private:
  HBRUSH handle_;
};
