// ScheduleField: a form row editing a weekly schedule (seven hour masks, Sunday first) with a
// schedule editor.
#pragma once

#include <cstdint>

#include "gui/view/Field.h"
#include "runtime/Vector.h"

class ScheduleField final : public Field {
 public:
  // The variable holds seven masks, Sunday first.
  ScheduleField(string const& name, vector<uint32_t>* variable) : Field(name, variable) {}
  ValueControl* createControl(IBase* parent) override;

 private:
  ~ScheduleField() override = default;
};

[[nodiscard]] ScheduleField* createScheduleField(string const& name, vector<uint32_t>* variable);
