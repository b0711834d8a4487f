// IGroupBox (interface 11): the frame, title, header widget, header buttons and child of a group
// box.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/IBase.h"
#include "gui/draw/Geometry.h"
#include "gui/draw/Icon.h"
#include "runtime/String.h"

// Not an IBase: a second table of a widget, found through the widget's getInterface.
class IGroupBox {
 public:
  virtual ~IGroupBox() = default;
  static constexpr uint32_t id = iid::groupBox;
  virtual void setMargins(int left, int top, int right, int bottom) = 0;
  virtual void setTextColor(Color color) = 0;
  // Appends an enabled 12-pixel button on the title line; presses go to the listener as a
  // GroupBoxButtonEvent.
  virtual void addHeaderButton(Icon* icon, EventListener* listener) = 0;
  virtual void setHeaderButtonEnabled(int index, bool on) = 0;
  // The widget's window sits on the title line, shown while the child is.
  virtual void setHeaderWidget(IBase* widget) = 0;
  virtual void setChild(IBase* child) = 0;
  virtual void setTitle(string const& title) = 0;
  virtual int getLabelWidth() = 0;
  virtual void setLabelWidth(int width) = 0;
};

inline IGroupBox* groupBoxOf(IBase* object) {
  return object ? static_cast<IGroupBox*>(object->getInterface(IGroupBox::id)) : nullptr;
}
