// LevelField: a form row showing an unsigned level against a maximum as a level bar; the user
// cannot change it.
#pragma once

#include <cstdint>

#include "gui/view/Field.h"

class LevelField final : public Field {
 public:
  LevelField(string const& name, uint32_t* variable, uint32_t maximum)
      : Field(name, variable), maximum_(maximum) {}
  ValueControl* createControl(IBase* parent) override;

 private:
  ~LevelField() override = default;

  uint32_t maximum_;
};

[[nodiscard]] LevelField* createLevelField(string const& name, uint32_t* variable, uint32_t maximum);
