// The schedule field's control.
#include "gui/view/ScheduleField.h"

#include "gui/value/ScheduleEditor.h"

// Supplies the row's value control, a new schedule editor; Field takes the name and variable.
ValueControl* ScheduleField::createControl(IBase* parent) {
  return createScheduleEditor(parent);
}

ScheduleField* createScheduleField(string const& name, vector<uint32_t>* variable) {
  return new ScheduleField(name, variable);
}
