// IDragSource: what a widget implements to offer data in a drag (startDrag runs the drag).
#pragma once

#include "base/IBase.h"
#include "platform/WinOle.h"

class IDragSource : public IBase {
 public:
  // Puts the offered data into the data object (setDataBytes or IDataObject::SetData); false
  // when there is nothing to offer, which starts no drag.
  virtual bool prepareData(IBase* window, IDataObject* data) = 0;
  // The button went up over a target that accepts; false cancels the drop.
  virtual bool confirmTransfer(IDataObject* data) = 0;
  // The data object that held this source's data is going.
  virtual void dataReleased() = 0;
};
