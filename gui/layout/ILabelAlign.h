// ILabelAlign (interface 13): lines up the label columns of forms that sit in different panes.
#pragma once

#include "base/IBase.h"

// Not an IBase: it is a second table of a widget, found through the widget's getInterface.
class ILabelAlign {
 public:
  virtual ~ILabelAlign() = default;
  static constexpr uint32_t id = iid::alignment;
  // The x of the label column's right edge, from the widget's left edge.
  virtual int getLabelWidth() = 0;
  // Makes the label column at least that wide.
  virtual void setLabelWidth(int width) = 0;
};

// The object's ILabelAlign, or null.
inline ILabelAlign* labelAlignOf(IBase* object) {
  return object ? static_cast<ILabelAlign*>(object->getInterface(ILabelAlign::id)) : nullptr;
}
