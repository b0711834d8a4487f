// IView: binds one program variable to the widget of one form row. It builds the row's label and
// widget, copies the variable in (load) and back (store), says whether the user changed it, and
// is enabled and disabled by counts, so nested disabling takes as many enables to undo.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "common/object/IConvertor.h"
#include "gui/view/IValidator.h"
#include "runtime/String.h"

class IView : public IValidator {
 public:
  // The window for the row's label column: a new object (count 0, the caller takes a reference),
  // or null for a view that carries its own caption or has no label.
  virtual IBase* createLabel(IBase* parent) = 0;
  // Builds the widget under the parent and answers it; the view holds it. `label` is what
  // createLabel answered, or the label of another view sharing the row; the view reports its
  // state through that label's ViewLabel. May answer null for a view that has only a label.
  virtual IBase* createWidget(IBase* parent, IBase* label) = 0;
  virtual void load() = 0;
  virtual void store() = 0;
  // Reloads unless the user changed the value: a changed view keeps the user's input.
  virtual void refresh() {
    if (!isChanged())
      load();
  }
  virtual bool isChanged() = 0;
  virtual void enable() = 0;
  virtual void disable() = 0;
  virtual bool isEnabled() = 0;
};

// A view whose value is an unsigned number the user chooses (interface 26).
class IChoiceView {
 public:
  virtual ~IChoiceView() = default;
  static constexpr uint32_t id = iid::enumChoiceView;
  virtual uint32_t getValue() = 0;
  // Fires (no event object) when the shown value changes.
  virtual IDependee* changeEvent() = 0;
};

// A view whose value is a check box's state (interface 27).
class IBoolView {
 public:
  virtual ~IBoolView() = default;
  static constexpr uint32_t id = iid::boolCheckView;
  virtual bool getValue() = 0;
  virtual IDependee* changeEvent() = 0;
};

inline IChoiceView* choiceViewOf(IBase* object) {
  return object ? static_cast<IChoiceView*>(object->getInterface(IChoiceView::id)) : nullptr;
}
inline IBoolView* boolViewOf(IBase* object) {
  return object ? static_cast<IBoolView*>(object->getInterface(IBoolView::id)) : nullptr;
}

// The texts of a conversion error: the title "Error in <name>", the text "Error in <name> -
// <type> expected" with the convertor's type name.
void conversionError(string const& name, IConvertor const* convertor, string& title, string& text);

// Counted enabling: the transitions that switch the widgets on or off. enableCount returns true
// when the count came back to 0, disableCount when it left 0.
inline bool enableCount(int& count) {
  return ++count == 0;
}
inline bool disableCount(int& count) {
  return --count == -1;
}
