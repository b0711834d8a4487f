// The row label's colours over its items' states and its enable count.
#include "gui/view/ViewLabel.h"

#include "base/Assert.h"
#include "base/Color.h"
#include "gui/control/ILabel.h"
#include "gui/control/Label.h"
#include "platform/Win32.h"

namespace {

// Works out one text colour from the states of all items: setState records an item's state and
// recolour scans the whole list, an error winning over a change. While the enable count is below
// zero the states are still recorded but the colour stays grey. The count of kept marks is shared
// by all labels and makes setState refuse to clear a change.
Color const labelErrorColour = Color::rgb(255, 0, 0);
Color const labelChangedColour = Color::rgb(0, 0, 255);

bool labelStateChanged(LabelState state) {
  return state == LabelState::Changed || state == LabelState::ChangedInvalid;
}

bool labelStateInError(LabelState state) {
  return state == LabelState::ChangedInvalid || state == LabelState::Invalid;
}

// A count and not a flag, so that an inner KeptChangeMarks ending leaves the outer one in force.
int keptMarks = 0;

}  // namespace

ViewLabel::ViewLabel(IBase* label) : label_(label), caption_(labelOf(label)) {}

void* ViewLabel::getInterface(uint32_t id) {
  if (id == iid::viewLabel)
    return this;
  return label_ ? label_->getInterface(id) : nullptr;
}

void ViewLabel::enable() {
  // Zero is reached from -1, when the last open disable is undone: after two disables the count is
  // -2, and the first enable leaves the label grey.
  if (++enableCount_ == 0)
    recolour();
}

void ViewLabel::disable() {
  if (--enableCount_ == -1 && caption_)
    caption_->setTextColor(Color(COLOR_GRAYTEXT));
}

uint32_t ViewLabel::addItem() {
  states_.push_back(LabelState::Unchanged);
  return uint32_t(states_.size() - 1);
}

void ViewLabel::setState(uint32_t id, LabelState state) {
  ZORV_ASSERT(id < states_.size());
  if (states_[id] == state)
    return;
  // Invalid to Unchanged still passes here, as it drops no change of the user's.
  if (keptMarks > 0 && state == LabelState::Unchanged && labelStateChanged(states_[id]))
    return;
  states_[id] = state;
  // While disabled the states change silently; enabling shows them. A value outside the four
  // states never changes the colour.
  if (isEnabled() && uint32_t(state) <= uint32_t(LabelState::Invalid))
    recolour();
}

bool ViewLabel::isChanged(uint32_t id) const {
  ZORV_ASSERT(id < states_.size());
  return labelStateChanged(states_[id]);
}

bool ViewLabel::isError(uint32_t id) const {
  ZORV_ASSERT(id < states_.size());
  return labelStateInError(states_[id]);
}

LabelState ViewLabel::getState(uint32_t id) const {
  ZORV_ASSERT(id < states_.size());
  return states_[id];
}

void ViewLabel::recolour() {
  if (!caption_)
    return;
  bool error = false;
  bool changed = false;
  for (LabelState state : states_) {
    error = error || labelStateInError(state);
    // ChangedInvalid need not count here, since it has already set error, which decides the
    // colour.
    changed = changed || state == LabelState::Changed;
  }
  caption_->setTextColor(error ? labelErrorColour : changed ? labelChangedColour : Color(COLOR_WINDOWTEXT));
}

ViewLabel* createViewLabel(IBase* parent, string const& text) {
  Label* label = createLabel(parent, text, false);
  return label ? new ViewLabel(label) : nullptr;
}

ViewLabel* viewLabelOf(IBase* window) {
  if (!window)
    return nullptr;
  // Asked before the label test, because a ViewLabel passes other ids on to its wrapped label and
  // would otherwise be wrapped again, with separate items.
  if (void* own = window->getInterface(iid::viewLabel))
    return static_cast<ViewLabel*>(own);
  if (!labelOf(window))
    return nullptr;
  return new ViewLabel(window);
}

KeptChangeMarks::KeptChangeMarks() {
  ++keptMarks;
}

KeptChangeMarks::~KeptChangeMarks() {
  --keptMarks;
}

bool KeptChangeMarks::active() {
  return keptMarks > 0;
}
