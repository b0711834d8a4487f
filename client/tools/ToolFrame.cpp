// The shared frame of the network tool windows and the observer of their titles and texts.
#include "client/tools/ToolFrame.h"

#include <utility>

#include "client/field/AddressField.h"
#include "gui/table/Table.h"
#include "gui/view/EditViews.h"
#include "gui/window/IWindow.h"
#include "platform/WinUser.h"

namespace {

// Turns an event into a call with a number fixed at subscription: the toolbar item's id, or -1
// where the handler ignores it.
class FrameListener final : public RefCountedAs<EventListener> {
 public:
  FrameListener(function<void(int)> handler, int item) : handler_(std::move(handler)), item_(item) {}
  void onEvent(IEvent*) override { handler_(item_); }

 private:
  function<void(int)> handler_;
  int item_;
};

ToolWindowObserver& toolObserver() {
  static ToolWindowObserver* observer = new ToolWindowObserver;
  return *observer;
}

}  // namespace

ToolWindowObserver setToolWindowObserver(ToolWindowObserver observer) {
  ToolWindowObserver before = std::move(toolObserver());
  toolObserver() = std::move(observer);
  return before;
}

bool ToolFrame::build(IBase* owner, IPersistent* persistent, Session* session, string const& title,
                      IEnum* rows) {
  // A plain pointer, not a counted reference: the owner holds this frame, so a reference back
  // would keep both alive for good.
  owner_ = owner;
  subscriptions_ = createSubscriptionList();
  title_ = title;
  top_ = createTopWindow(nullptr, title, nullptr, 0, 0, true, Point{});
  if (!top_)
    return false;
  upper_ = createBorderPane(top_, 0, 0);
  if (upper_)
    top_->setTop(upper_);
  // Without the upper pane the toolbar becomes a child of the top window itself and is not placed
  // in any pane's layout.
  toolbar_ = createToolbar(upper_ ? static_cast<IBase*>(upper_.get()) : top_.get(), true);
  if (toolbar_) {
    toolbar_->setMargins(5, 6, 5, 5);
    toolbar_->addItem(startItem, "Start", nullptr, nullptr, "");
    toolbar_->addItem(stopItem, "Stop", nullptr, nullptr, "");
    toolbar_->addItem(closeItem, "Close", nullptr, nullptr, "");
    if (upper_)
      upper_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
  }
  table_ = new ObjectTable(top_, session, rows, title);
  top_->setCenter(table_);
  // The rows are what a tool shows: the window opens wide enough for all their columns.
  if (Table* widget = table_->table())
    widget->setFitsColumns(true);
  status_ = createStatusBar(top_);
  if (status_) {
    top_->setBottom(status_);
    status_->addItem(0);
  }
  persistence_ = createPersistentDependence(top_, persistent);
  // Comes after the toolbar is built, since it sets the buttons' first state: Start enabled, Stop
  // disabled.
  setRunning(false);
  return true;
}

void ToolFrame::setFormWidget(IBase* widget) {
  if (upper_ && widget)
    upper_->setCenter(widget);
}

void ToolFrame::focusOnActivation(Form* form) {
  if (!form || !top_ || !top_->getWindow())
    return;
  // The listener holds its own reference, so the form lives at least as long as the subscription.
  // Its window is looked up on each activation and skipped when there is none.
  ref_ptr<Form> target(form);
  subscriptions_->add(top_->getWindow()->setFocusEvent(),
                      new FrameListener(
                          [target](int) {
                            auto* window = static_cast<IWindow*>(target->getInterface(iid::window));
                            if (window)
                              SetFocus(window->getHandle());
                          },
                          -1));
}

Table* ToolFrame::table() const {
  return table_ ? table_->table() : nullptr;
}

void ToolFrame::setTitle(string const& title) {
  title_ = title;
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(title);
  // Told on every call, even for an unchanged title, unlike setStatus(). The first title, set in
  // build(), is not reported.
  if (auto const& f = toolObserver().titleChanged)
    f(owner_, title);
}

void ToolFrame::setStatus(string const& text) {
  // Repeated texts stop here, so tools may set the status as often as they like and the observer
  // hears only changes. An empty text before any other counts as unchanged.
  if (text == statusText_)
    return;
  statusText_ = text;
  if (status_)
    status_->setText(0, text);
  if (auto const& f = toolObserver().statusChanged)
    f(owner_, text);
}

void ToolFrame::setRunning(bool running) {
  // Only records the state and switches the buttons; starting or stopping the work itself is left
  // to the caller.
  running_ = running;
  if (toolbar_) {
    toolbar_->setItemEnabled(startItem, !running);
    toolbar_->setItemEnabled(stopItem, running);
  }
}

void ToolFrame::close() {
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

IView* createToolAddressView(string const& name, uint32_t* variable, Session* session) {
  if (session)
    return createAddressField(name, variable, session, false);
  return createAddressView(name, variable, true);
}

void subscribeToolbar(ToolFrame& frame, function<void(int)> handler) {
  if (!frame.toolbar())
    return;
  // Relies on the item ids being consecutive, 0 to 2. Each item gets a listener with its own copy
  // of the handler, so a click on Stop calls it with 1.
  for (int item = ToolFrame::startItem; item <= ToolFrame::closeItem; ++item)
    frame.subscriptions()->add(frame.toolbar()->itemEvent(item), new FrameListener(handler, item));
}

void subscribeClosing(ToolFrame& frame, function<void()> stop) {
  if (!frame.top() || !frame.top()->getWindow())
    return;
  // Since close() destroys the same window, a close from code and one by the user both reach stop
  // through this event.
  frame.subscriptions()->add(frame.top()->getWindow()->destroyEvent(),
                             new FrameListener([stop](int) { stop(); }, -1));
}
