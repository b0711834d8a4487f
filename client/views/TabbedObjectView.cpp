// The tabbed object view: its tab strip, the children's shown state, hooks and saved state.
#include "client/views/TabbedObjectView.h"

#include "base/MemberListener.h"
#include "base/Text.h"
#include "gui/window/Persistent.h"

namespace {

// Keeps the tab strip and the child panels in step: a child's position in children_ serves as its
// page index in the strip. A tab change, whether clicked, selected by code or loaded, ends in the
// same rule: the child at current_ gets the view's own active flag and the one it replaces gets
// false. Hooks are stored as well as passed on, so that children added later receive them. Saved
// state is keyed by position, so changing the order in which a subclass adds its tabs hands a
// child another one's settings.
string tabKey(uint32_t index) {
  return formatString("tab%u", index);
}

// The tab strip's key of the active tab.
constexpr char activeTabKey[] = "tab-active";

// The saved state registered for the child's window, if any.
IPersistent* persistentOf(IPanel* child) {
  return child->getInterface(iid::window) ? getPersistent(child) : nullptr;
}

}  // namespace

TabbedObjectView::TabbedObjectView(IBase* parent) : PanelBase(parent) {
  if (!pane())
    return;
  tabs_ = createTabbedPane(pane());
  if (!tabs_)
    return;
  pane()->setCenter(static_cast<IWindowHandler*>(tabs_.get()));
  changeSubscription_ = subscribe(tabs_->changeEvent(), makeListener(this, &TabbedObjectView::onTabChanged));
}

TabbedObjectView::~TabbedObjectView() {
  // Dropped before the children and the strip, so that no tab change calls into a view being torn
  // down.
  changeSubscription_ = nullptr;
  showHook_ = nullptr;
  openHook_ = nullptr;
  dragHook_ = nullptr;
  children_ = vector<ref_ptr<IPanel>>();
  tabs_ = nullptr;
}

IBase* TabbedObjectView::tabHost() const {
  return tabs_ ? static_cast<IBase*>(static_cast<IWindowHandler*>(tabs_.get())) : static_cast<IBase*>(pane());
}

void TabbedObjectView::addTab(string const& title, IPanel* child) {
  if (!child)
    return;
  ref_ptr<IPanel> held = child;
  uint32_t index = children_.size();
  children_.push_back(held);
  if (dragHook_)
    child->setDragHook(dragHook_);
  if (openHook_)
    child->setOpenHook(openHook_);
  if (showHook_)
    child->setShowHook(showHook_);
  if (tabs_)
    tabs_->addTab(title, child);
  // current_ starts at 0, so the first child added takes the view's active flag, while a second
  // one, at index 1, is told false unless that tab is current.
  child->setActive(active_ && int(index) == current_);
}

void TabbedObjectView::setActive(bool active) {
  active_ = active;
  // Before the first tab is added child() gives null; the stored flag then reaches the child
  // through addTab.
  if (IPanel* shown = child(uint32_t(current_)))
    shown->setActive(active);
}

void TabbedObjectView::setDragHook(EventListener* hook) {
  dragHook_ = hook;
  for (ref_ptr<IPanel> const& c : children_)
    c->setDragHook(hook);
}

void TabbedObjectView::setOpenHook(EventListener* hook) {
  openHook_ = hook;
  for (ref_ptr<IPanel> const& c : children_)
    c->setOpenHook(hook);
}

void TabbedObjectView::setShowHook(EventListener* hook) {
  showHook_ = hook;
  for (ref_ptr<IPanel> const& c : children_)
    c->setShowHook(hook);
}

void TabbedObjectView::selectTab(int index) {
  if (!tabs_)
    return;
  tabs_->select(index);
  followCurrent();
}

void TabbedObjectView::onTabChanged(IEvent*) {
  followCurrent();
}

void TabbedObjectView::followCurrent() {
  int now = tabs_ ? tabs_->getCurrentIndex() : current_;
  // selectTab may come here twice, once through the change event and once directly; the second
  // call finds the index already current and stops. A negative index, no tab selected, leaves the
  // old child current.
  if (now == current_ || now < 0)
    return;
  ref_ptr<TabbedObjectView> self = this;
  int before = current_;
  // Stored before the children are told, so that a call back into the view from setActive sees the
  // new index.
  current_ = now;
  if (IPanel* old = child(uint32_t(before)))
    old->setActive(false);
  if (IPanel* shown = child(uint32_t(now)))
    shown->setActive(active_);
}

void TabbedObjectView::load(OldMessage const& message) {
  if (tabs_) {
    tabs_->load(message);
    if (tabs_->getCurrentIndex() >= 0)
      current_ = tabs_->getCurrentIndex();
  }
  for (uint32_t i = 0; i < children_.size(); ++i) {
    string key = tabKey(i);
    // A child without saved settings keeps its defaults; the others get theirs.
    if (message.find(key)) {
      if (IPersistent* persistent = persistentOf(children_[i]))
        persistent->load(message.getCompactMessage(key.c_str()));
    }
  }
  for (uint32_t i = 0; i < children_.size(); ++i)
    children_[i]->setActive(active_ && int(i) == current_);
}

void TabbedObjectView::save(OldMessage& message) {
  if (tabs_) {
    // The tab strip's own state is the active tab: it would also save each page under the
    // page's title, which the children's "tab" + index records already hold.
    OldMessage own;
    tabs_->save(own);
    if (string const* active = own.find(activeTabKey))
      message.set(activeTabKey, *active);
  }
  for (uint32_t i = 0; i < children_.size(); ++i) {
    IPersistent* persistent = persistentOf(children_[i]);
    if (!persistent)
      continue;
    OldMessage state;
    persistent->save(state);
    message.setCompactMessage(tabKey(i).c_str(), state);
  }
}
