// The check view: its caption's colour and the events it passes on.
#include "gui/view/CheckView.h"

#include "base/MemberListener.h"
#include "gui/view/ViewLabel.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowEvents.h"

// Binds a bool variable to one check box. load copies the variable into the box and store copies
// the box back; a toggle in between only marks the view changed and fires change_. createWidget
// has to come first, since load and store do nothing until there is a box. While loading_ is set,
// box events do not count as the user's toggles.
void* CheckView::getInterface(uint32_t id) {
  return id == IBoolView::id ? static_cast<IBoolView*>(this) : nullptr;
}

IBase* CheckView::createWidget(IBase* parent, IBase*) {
  box_ = createCheckBox(parent, name_);
  if (!box_)
    return nullptr;
  boxSubscription_ = subscribe(box_->changeEvent(), makeListener(this, &CheckView::onBoxChanged));
  return box_;
}

void CheckView::onBoxChanged(IEvent*) {
  if (loading_)
    return;
  // A listener to change_ may release the view; this reference keeps it alive until the method
  // returns.
  ref_ptr<CheckView> keep = this;
  // Set by the first toggle and not undone by a second: loaded true, clicked to false and back to
  // true, the caption stays blue.
  if (!changed_) {
    changed_ = true;
    colourCaption();
  }
  change_->fire(nullptr);
}

void CheckView::load() {
  if (!box_)
    return;
  ref_ptr<CheckView> keep = this;
  loading_ = true;
  box_->setChecked(*variable_);
  // Listeners to the box's window learn of the loaded value as of a click.
  if (Window* window = box_->getWindow()) {
    WindowEvent event(window, WM_COMMAND, 0);
    getWindowEvents()->fire(window, WM_COMMAND, 0, &event);
  }
  changed_ = false;
  colourCaption();
  loading_ = false;
  change_->fire(nullptr);
}

void CheckView::store() {
  if (!box_)
    return;
  *variable_ = box_->isChecked();
  // While this is active the variable is written, but the changed mark and the blue caption stay.
  if (KeptChangeMarks::active())
    return;
  changed_ = false;
  colourCaption();
}

void CheckView::enable() {
  if (!enableCount(enableCount_))
    return;
  ref_ptr<CheckView> keep = this;
  if (box_)
    box_->enable(true);
  colourCaption();
  change_->fire(nullptr);
}

void CheckView::disable() {
  if (!disableCount(enableCount_))
    return;
  ref_ptr<CheckView> keep = this;
  if (box_)
    box_->enable(false);
  colourCaption();
  change_->fire(nullptr);
}

void CheckView::colourCaption() {
  if (!box_)
    return;
  if (!isEnabled()) {
    box_->setTextColor(Color(COLOR_GRAYTEXT));
  } else {
    box_->setTextColor(changed_ ? Color::rgb(0, 0, 255) : Color(COLOR_WINDOWTEXT));
  }
}

CheckView* createCheckView(string const& name, bool* variable) {
  return new CheckView(name, variable);
}
