// The level field's control.
#include "gui/view/LevelField.h"

#include "gui/value/LevelBar.h"

// Passes the stored maximum to a level bar and returns that bar as the row's control.
ValueControl* LevelField::createControl(IBase* parent) {
  return createLevelBar(parent, maximum_);
}

LevelField* createLevelField(string const& name, uint32_t* variable, uint32_t maximum) {
  return new LevelField(name, variable, maximum);
}
