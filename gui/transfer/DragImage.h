// The drag image a widget may describe for a drag: the shell's drag image description (24 bytes
// as the shell lays it out) and a counted holder. No drag images are shown on this platform:
// the description is kept for widgets that fill it, and its bitmap goes with the holder.
#pragma once

#include "base/RefCounted.h"
#include "platform/WinTypes.h"

struct DragImageDescription {
  struct {
    LONG cx;
    LONG cy;
  } sizeDragImage;
  struct {
    LONG x;
    LONG y;
  } ptOffset;
  HANDLE hbmpDragImage;
  DWORD crColorKey;
};

class DragImage final : public RefCounted {
 public:
  DragImageDescription description{};
};
