// ICheckBox (interface 4): the state, text colour, images and change event of a check box.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/IBase.h"
#include "gui/draw/Geometry.h"
#include "gui/draw/Icon.h"
#include "runtime/String.h"

// Not an IBase: a second table of a widget, found through the widget's getInterface.
class ICheckBox {
 public:
  virtual ~ICheckBox() = default;
  static constexpr uint32_t id = iid::checkBox;
  virtual void setTextColor(Color color) = 0;
  virtual void setTooltip(string const& text) = 0;
  // Fires nothing.
  virtual void setChecked(bool on) = 0;
  virtual bool isChecked() const = 0;
  virtual void enable(bool on) = 0;
  virtual bool isEnabled() const = 0;
  virtual void setMarkImages(Icon* enabled, Icon* disabled) = 0;
  // Fires a SenderEvent of the check box after each toggle by the user.
  virtual IDependee* changeEvent() = 0;
};

inline ICheckBox* checkBoxOf(IBase* object) {
  return object ? static_cast<ICheckBox*>(object->getInterface(ICheckBox::id)) : nullptr;
}
