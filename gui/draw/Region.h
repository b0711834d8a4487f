// Region: a counted region handle made by the caller, with the few region calls widgets use
// (hit tests, bounds, moving and combining). The drawing context paints, frames and fills it.
#pragma once

#include "base/Point.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "platform/Win32.h"

class Region : public RefCounted {
 public:
  explicit Region(HRGN handle) : handle_(handle) {}
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  virtual HRGN getHandle() const { return handle_; }
  virtual bool containsPoint(Point p) const;
  virtual bool intersectsRect(Rect const& r) const;
  virtual Rect getBounds() const;
  virtual void offset(Point by);
  // CombineRgn into this region from itself and the other (RGN_AND, RGN_OR, RGN_DIFF, ...);
  // answers the region kind CombineRgn answers (ERROR without handles).
  virtual int combine(Region const* other, int mode);

 protected:
  ~Region() override;

 private:
  HRGN handle_;
};
