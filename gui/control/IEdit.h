// IEdit (interface 2): the operations of a text field (Edit, AddressEdit).
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/IBase.h"
#include "gui/draw/Geometry.h"
#include "runtime/String.h"

// Not an IBase: a second table of a widget, found through the widget's getInterface.
class IEdit {
 public:
  virtual ~IEdit() = default;
  static constexpr uint32_t id = iid::editControl;
  // Replaces the text keeping the caret, the selection and the vertical scroll position.
  virtual void setText(string const& text) = 0;
  virtual void setBackgroundColor(Color color) = 0;
  // Width in characters and number of lines, for the preferred size only.
  virtual void setWidth(int chars) = 0;
  virtual void setLines(int lines) = 0;
  virtual string getText() const = 0;
  // Without leading and trailing blanks and tabs.
  virtual string getTrimmedText() const = 0;
  virtual void enable(bool on) = 0;
  virtual bool isEnabled() const = 0;
  virtual void setEditable(bool on) = 0;
  virtual bool isEditable() const = 0;
  // 0 shows the text as typed.
  virtual void setPasswordChar(char16_t c) = 0;
  // Fires (a WindowEvent) after each change of the text.
  virtual IDependee* changeEvent() = 0;
  // Fires an EditCharEvent for each WM_CHAR before the field acts on it.
  virtual IDependee* charEvent() = 0;
  virtual void setSelection(int start, int end) = 0;
  virtual void getSelection(int* start, int* end) const = 0;
  virtual void undo() = 0;
  virtual void cut() = 0;
  virtual void copy() = 0;
  virtual void paste() = 0;
  virtual void deleteSelection() = 0;
};

// The object's IEdit, or null.
inline IEdit* editOf(IBase* object) {
  return object ? static_cast<IEdit*>(object->getInterface(IEdit::id)) : nullptr;
}
