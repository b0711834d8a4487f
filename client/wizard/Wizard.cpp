// The wizard framework: pages, buttons, the page hook and the wizard's own lifetime.
#include "client/wizard/Wizard.h"

#include "base/MemberListener.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/CardPane.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"

// Runs a window of pages with Back, Next and Cancel, and keeps itself alive until the window is
// gone and no request is held. The buttons move current_, showPage displays that index, and
// onPageChanged lets the derived wizard act or jump elsewhere. An index equal to the page count
// means finished, and -1 means the window went before that. Closing and the end of the last
// request both lead to releaseWhenIdle, which gives up the wizard's reference to itself.
Wizard::Wizard(IWindow* parent, string const& title) : subscriptions_(createSubscriptionList()) {
  // This reference to itself keeps the wizard alive without an outside owner; releaseWhenIdle
  // drops it.
  self_ = this;
  top_ = createTopWindow(parent, title, nullptr, 0, 0, true, Point{});
  if (!top_)
    return;
  Window* window = top_->getWindow();
  subscriptions_->add(window->destroyEvent(), makeListener(this, &Wizard::onWindowDestroyed));
  subscriptions_->add(window->setFocusEvent(), makeListener(this, &Wizard::onWindowFocus));
  pane_ = createBorderPane(top_, 0, 0);
  if (pane_) {
    top_->setCenter(pane_);
    cards_ = createCardPane(pane_);
    if (cards_)
      pane_->setCenter(cards_);
    toolbar_ = createToolbar(pane_, false);
  }
  if (toolbar_) {
    pane_->setBottom(static_cast<IWindowHandler*>(toolbar_.get()));
    toolbar_->setMargins(5, 6, 5, 5);
    toolbar_->addItem(BackItem, "Back", nullptr, nullptr, "");
    toolbar_->addItem(NextItem, "Next", nullptr, nullptr, "");
    toolbar_->addSpacer(SeparatorItem);
    toolbar_->addItem(CancelItem, "Cancel", nullptr, nullptr, "");
    toolbar_->setDefaultItem(NextItem);
    toolbar_->setCancelItem(CancelItem);
    for (int item : {int(BackItem), int(NextItem), int(CancelItem)})
      subscriptions_->add(toolbar_->itemEvent(item), makeListener(this, &Wizard::onButton));
  }
  statusBar_ = createStatusBar(top_);
  if (statusBar_) {
    top_->setBottom(statusBar_);
    statusBar_->addItem(0);
  }
}

Wizard::~Wizard() {
  requests_.clear();
  subscriptions_ = nullptr;
  finishListener_ = nullptr;
  cancelListener_ = nullptr;
  pages_.clear();
}

void* Wizard::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

Form* Wizard::addPage(IBase* object, string const& name) {
  if (!cards_)
    return nullptr;
  ref_ptr<Form> form = createForm(cards_, object, false);
  if (!form)
    return nullptr;
  // The position here is also the index showPage passes to the card pane, so forms must be added
  // in page order.
  pages_.push_back(form);
  if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
    window->setText(name);
  return form;
}

Form* Wizard::page(int index) const {
  // Gives null for -1 and for the index one past the end, both of which current_ can hold.
  return index >= 0 && index < pageCount() ? pages_[index].get() : nullptr;
}

void Wizard::showPage(int index, bool forceFinish) {
  if (toolbar_) {
    // With seven pages index 6 is the last; forceFinish serves a branch that ends earlier.
    bool last = index == pageCount() - 1 || forceFinish;
    toolbar_->setItemText(NextItem, last ? "Finish" : "Next");
    toolbar_->setItemEnabled(BackItem, index != 0);
  }
  // Set before the hook runs, so that a nested showPage leaves its own index here and the outer
  // call can tell that it was overtaken.
  shown_ = index;
  if (cards_)
    cards_->select(index);
  pageChanged();
  // The hook may have jumped to another page meanwhile, which took the focus: focusing this page
  // now would hand it to a hidden page, and typing would go nowhere.
  if (shown_ != index)
    return;
  if (Form* form = page(index)) {
    if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
      SetFocus(window->getHandle());
  }
}

void Wizard::pageChanged() {
  // The hook may close the wizard and so drop its last reference, and observer_ is still read
  // afterwards.
  ref_ptr<Wizard> hold = this;
  onPageChanged();
  // current_ is read after the hook, so after a jump the observer gets the new index.
  if (observer_.page)
    observer_.page(current_);
}

void Wizard::setBusy(bool enabled) {
  if (closed_ || !toolbar_)
    return;
  // The observer is told busy, the opposite of the enabled state passed in.
  if (observer_.busy)
    observer_.busy(!enabled);
  // Enabling must not bring Back to life on the first page.
  toolbar_->setItemEnabled(BackItem, enabled && current_ != 0);
  toolbar_->setItemEnabled(NextItem, enabled);
}

void Wizard::close() {
  if (closed_)
    return;
  ref_ptr<Wizard> hold = this;
  // Set before destroy, whose event reaches onWindowDestroyed: that then sees a wizard already
  // closed and leaves the release to this method.
  closed_ = true;
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
  releaseWhenIdle();
}

void Wizard::onButton(IEvent* event) {
  switch (static_cast<ToolbarEvent*>(event)->getItemId()) {
    case BackItem:
      onBack();
      break;
    case NextItem:
      onNext();
      break;
    case CancelItem:
      onCancel();
      break;
    default:
      break;
  }
}

void Wizard::onBack() {
  if (closed_ || current_ <= 0)
    return;
  --current_;
  showPage(current_, false);
}

void Wizard::onNext() {
  if (closed_)
    return;
  ref_ptr<Wizard> hold = this;
  Form* form = page(current_);
  // When the form does not apply, the wizard stays on the page and no index changes.
  if (form && !form->apply(false))
    return;
  ++current_;
  if (current_ < pageCount()) {
    showPage(current_, false);
    return;
  }
  // With one page, Next counts from 0 to 1 and the hook runs with 1. It runs before close, so a
  // request sent there is already held when the release is considered.
  pageChanged();
  close();
}

void Wizard::onCancel() {
  // The hook learns of the cancel through the window's destruction, which sets the index to -1.
  close();
}

void Wizard::onWindowDestroyed(IEvent*) {
  ref_ptr<Wizard> hold = this;
  bool wasClosed = closed_;
  closed_ = true;
  // After Finish the index equals the page count and is left alone, so a finished wizard gets no
  // cancel call.
  if (current_ >= 0 && current_ < pageCount()) {
    current_ = -1;
    pageChanged();
  }
  // Reached with wasClosed false when the window was destroyed by something other than close,
  // which then has not released the wizard.
  if (!wasClosed)
    releaseWhenIdle();
}

void Wizard::onWindowFocus(IEvent*) {
  // The page shown takes it, and passes it on to its first field. The card pane keeps a focus
  // given to it: the frame focused once more after it was shown (as every window the window
  // list opens is) left the wizard opened from the map taking no keys until a field was clicked.
  if (Form* form = page(shown_)) {
    if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window))) {
      SetFocus(window->getHandle());
      return;
    }
  }
  if (!cards_)
    return;
  if (auto* window = static_cast<IWindow*>(cards_->getInterface(iid::window)))
    SetFocus(window->getHandle());
}

void Wizard::holdRequest(uint32_t key, ref_ptr<IBase> const& handle) {
  // After the release nothing would drop the entry again, so the handle is not kept.
  if (released_)
    return;
  requests_[key] = handle;
}

void Wizard::dropRequest(uint32_t key) {
  requests_.erase(key);
}

void Wizard::releaseWhenIdle() {
  // Called on closing and after each reply; whichever comes last passes. AddWizard's reply
  // callbacks capture a plain this, so the wizard must not go while a request is held.
  if (released_ || !closed_ || !requests_.empty())
    return;
  released_ = true;
  // The reference moves to a local, so the object lives through the hook and the observer call
  // below and may be destroyed only on return.
  ref_ptr<Wizard> last = static_cast<ref_ptr<Wizard>&&>(self_);
  self_ = nullptr;
  requests_.clear();
  onReleased();
  // Calls a copy, so the function stays whole even if the observer is replaced while it runs.
  if (function<void()> told = observer_.released)
    told();
}
