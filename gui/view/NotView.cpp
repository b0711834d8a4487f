// The negation view: the box in front of the inner view, both reporting through one label.
#include "gui/view/NotView.h"

#include "base/MemberListener.h"
#include "gui/control/Control.h"

namespace {

// The program's check marks of an enabled and of a disabled negation box.
constexpr uint32_t notMarkImage = 313;
constexpr uint32_t notMarkDisabledImage = 314;

}  // namespace

// The cast before the conversion to void* matters: IBoolView is the second base and sits at
// another address than the IView one, and a void* carries no type to adjust by.
void* NotView::getInterface(uint32_t id) {
  return id == IBoolView::id ? static_cast<IBoolView*>(this) : nullptr;
}

void NotView::describeError(string& title, string& text, bool focus) {
  if (inner_)
    inner_->describeError(title, text, focus);
}

IBase* NotView::createLabel(IBase* parent) {
  return inner_ ? inner_->createLabel(parent) : nullptr;
}

IBase* NotView::createWidget(IBase* parent, IBase* label) {
  pane_ = createFlowPane(parent, 2);
  if (!pane_)
    return nullptr;
  box_ = createCheckBox(pane_, caption_);
  if (!box_)
    return nullptr;
  pane_->add(box_->getWindow());
  if (inner_) {
    if (IBase* widget = inner_->createWidget(pane_, label)) {
      if (auto* window = static_cast<IWindow*>(widget->getInterface(iid::window)))
        pane_->add(window);
    }
  }
  box_->setMarkImages(programImage(notMarkImage), programImage(notMarkDisabledImage));
  box_->setTooltip(string("Not"));
  boxSubscription_ = subscribe(box_->changeEvent(), makeListener(this, &NotView::onBoxChanged));
  // Without a row label the box itself is asked for one. label_ can still end up null, which the
  // other methods test for.
  label_ = viewLabelOf(label ? label : static_cast<IBase*>(box_.get()));
  if (label_)
    item_ = label_->addItem();
  return pane_;
}

void NotView::onBoxChanged(IEvent*) {
  if (loading_)
    return;
  // A listener told by fire() may release the view, and change_ with it.
  ref_ptr<NotView> keep = this;
  setState(LabelState::Changed);
  change_->fire(nullptr);
}

void NotView::load() {
  ref_ptr<NotView> keep = this;
  if (box_) {
    // Marks the change as the program's, so onBoxChanged neither colours the label nor tells
    // listeners.
    loading_ = true;
    box_->setChecked(*negate_);
    loading_ = false;
  }
  if (inner_)
    inner_->load();
  setState(LabelState::Unchanged);
}

// Before createWidget there is no box, and *negate_ keeps its value.
void NotView::store() {
  if (box_)
    *negate_ = box_->isChecked();
  if (inner_)
    inner_->store();
  setState(LabelState::Unchanged);
}

bool NotView::isChanged() {
  return (label_ && label_->isChanged(item_)) || (inner_ && inner_->isChanged());
}

// change_ also fires when the view is switched on or off, so a listener should read getValue() and
// isEnabled() afresh and not assume that the box was toggled.
void NotView::enable() {
  ref_ptr<NotView> keep = this;
  if (label_)
    label_->enable();
  if (inner_)
    inner_->enable();
  if (!enableCount(enableCount_))
    return;
  if (box_)
    box_->enable(true);
  change_->fire(nullptr);
}

void NotView::disable() {
  ref_ptr<NotView> keep = this;
  if (label_)
    label_->disable();
  if (inner_)
    inner_->disable();
  if (!disableCount(enableCount_))
    return;
  if (box_)
    box_->enable(false);
  change_->fire(nullptr);
}

void NotView::setState(LabelState state) {
  if (label_)
    label_->setState(item_, state);
}

NotView* createNotView(bool* negate, IView* inner) {
  return new NotView(negate, inner, string());
}
