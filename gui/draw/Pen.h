// Pen: a counted pen handle, so that widgets keep pens without owning raw handles. Made by the creators of
// GdiObjects.h; the last release destroys the handle.
#pragma once

#include "base/RefCounted.h"
#include "platform/Win32.h"

class Pen : public RefCounted {
 public:
  explicit Pen(HPEN handle) : handle_(handle) {}
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  virtual HPEN getHandle() const { return handle_; }

 protected:
  ~Pen() override;

 private:
  HPEN handle_;
};
