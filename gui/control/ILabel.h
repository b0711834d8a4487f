// ILabel (interface 3): the text and colours of a widget that shows a caption (labels, check
// boxes, group box titles).
#pragma once

#include <cstdint>

#include "base/IBase.h"
#include "gui/draw/Geometry.h"
#include "runtime/String.h"

// Not an IBase: a second table of a widget, found through the widget's getInterface.
class ILabel {
 public:
  virtual ~ILabel() = default;
  static constexpr uint32_t id = iid::caption;
  virtual void setText(string const& text) = 0;
  virtual void setTextColor(Color color) = 0;
  virtual void setBackgroundColor(Color color) = 0;
};

// The object's ILabel, or null.
inline ILabel* labelOf(IBase* object) {
  return object ? static_cast<ILabel*>(object->getInterface(ILabel::id)) : nullptr;
}
