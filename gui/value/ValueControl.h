// ValueControl: the common face of the small controls that form fields bind a variable to (a
// level, a colour, a font, a schedule, a checked set, a position). The field puts a value in,
// takes it out and hears the user's changes through changeEvent. A control is also the window
// handler of its window (or, for a composite, answers the window of its outer pane) and answers
// that window for interface 1.
#pragma once

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "runtime/String.h"

class ValueControl : public Control {
 public:
  ValueControl() : change_(new Dependee) {}

  // Allows or refuses user input.
  virtual void setEnabled(bool on) = 0;
  // Shows a value given by the caller; the value points to the control's value type. Never fires
  // the change event, except where a control had to correct the value it was given.
  virtual void setValue(void const* value) = 0;
  // Copies the shown value out, into the control's value type.
  virtual void getValue(void* value) = 0;
  virtual bool isValid() { return true; }
  virtual string errorText() { return string(); }
  // Fires (no event object) each time the user changes the value.
  virtual IDependee* changeEvent() { return change_; }

 protected:
  ~ValueControl() override = default;
  // Fires the change event; the control stays alive through its listeners.
  void fireChange();

  ref_ptr<Dependee> change_;
};
