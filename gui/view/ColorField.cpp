// The colour field's control.
#include "gui/view/ColorField.h"

#include "gui/value/ColorButton.h"

// Makes the form row for a colour, whose control is a colour button given the field's session.
ValueControl* ColorField::createControl(IBase* parent) {
  return createColorButton(parent, session_);
}

ColorField* createColorField(string const& name, uint32_t* variable, Session* session) {
  return new ColorField(name, variable, session);
}
