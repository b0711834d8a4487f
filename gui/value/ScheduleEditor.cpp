// The schedule editor: the grid under its "Reset" bar.
#include "gui/value/ScheduleEditor.h"

#include "base/MemberListener.h"

// Stacks a toolbar over a schedule grid in a border pane and passes enabling and values on to the
// grid. A click on the toolbar item reaches onReset, which goes through setValue like any other
// new value. window_ is set last, so it stays unset when a part could not be created.
ScheduleEditor::ScheduleEditor(IBase* parent) {
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return;
  toolbar_ = createToolbar(pane_->getWindow(), false);
  grid_ = createScheduleGrid(pane_->getWindow());
  if (!toolbar_ || !grid_)
    return;
  toolbar_->addItem(resetId, "Reset", nullptr, nullptr, string());
  subscriptions_ = createSubscriptionList();
  subscriptions_->add(toolbar_->itemEvent(resetId), makeListener(this, &ScheduleEditor::onReset));
  pane_->setTop(toolbar_->getWindow());
  pane_->setCenter(grid_);
  window_ = pane_->getWindow();
}

void ScheduleEditor::setEnabled(bool on) {
  if (grid_)
    grid_->setEnabled(on);
}

void ScheduleEditor::setValue(void const* value) {
  if (grid_)
    grid_->setValue(value);
}

void ScheduleEditor::getValue(void* value) {
  // Without a grid the caller's vector is left untouched.
  if (grid_)
    grid_->getValue(value);
}

Point ScheduleEditor::getPreferredSize(int widthHint, int heightHint) {
  return pane_ ? pane_->getPreferredSize(widthHint, heightHint) : Point{};
}

void ScheduleEditor::onReset(IEvent*) {
  // All 32 bits are set, also those above the grid's hours; the grid stores the masks whole, and
  // getValue returns them so.
  vector<uint32_t> all(ScheduleGrid::dayCount, 0xFFFFFFFFu);
  setValue(&all);
}

ScheduleEditor* createScheduleEditor(IBase* parent) {
  return controlOrNull(new ScheduleEditor(parent));
}
