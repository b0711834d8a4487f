// IDropHandler: what a widget implements to accept drops; its DropTarget (registerDropTarget)
// hands it every drag event. Points are in the owner window's client coordinates.
#pragma once

#include "base/IBase.h"
#include "base/Point.h"
#include "platform/WinOle.h"

class IDropHandler : public IBase {
 public:
  // What a drop at the point would do: DROPEFFECT_COPY or DROPEFFECT_MOVE accept it; any other
  // answer (none, link, combinations) counts as no drop.
  virtual DWORD query(IBase* owner, IDataObject* data, Point* clientPoint) = 0;
  // Takes the data; false makes the drop fail.
  virtual bool drop(IBase* owner, IDataObject* data, Point* clientPoint) = 0;
  // The drag left the window without a drop.
  virtual void leave(IBase* owner, IDataObject* data) = 0;
};
