// The table window: a top window around a table walker, and its opener.
#include "client/snmpwalk/SnmpTableWindow.h"

#include <utility>

#include "client/panel/PanelWindow.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/table/Table.h"
#include "gui/window/IWindow.h"
#include "gui/window/WindowManager.h"
#include "platform/WinUser.h"

namespace {

// Puts one table walker into a top window of its own. The opener first checks that the MIB holds
// the entry, then raises a window already registered under the same name and address, and only
// otherwise constructs and registers a new one. The constructor makes the frame before the walker,
// because the walker builds its view inside it, and then ties the window's destroy event to
// stopping the walk and its focus event to the table. Interface requests go to the frame, while
// load and save go to the walker.
class TableWindowListener final : public RefCountedAs<EventListener> {
 public:
  explicit TableWindowListener(function<void()> action) : action_(std::move(action)) {}
  void onEvent(IEvent*) override { action_(); }

 private:
  function<void()> action_;
};

}  // namespace

SnmpTableWindow::SnmpTableWindow(Session* session, uint32_t address, uint32_t profileId, uint32_t agentId,
                                 uint32_t entryId) {
  top_ = createTopWindow(nullptr, "Table", nullptr, 0, 0, true, Point{});
  // Without a frame the walker is never made, which is why the destructor, load and save test
  // waker_ first.
  if (!top_)
    return;
  waker_ = new SnmpTableWaker(top_, session, address, profileId, agentId, entryId);
  if (ObjectTable* table = waker_->objectTable())
    top_->setCenter(table);
  if (IWindow* window = top_->getWindow()) {
    if (!waker_->title().empty())
      window->setText(waker_->title());
    // The listeners capture this counted reference rather than the window object, so the walker
    // they call stays alive as long as they do.
    ref_ptr<SnmpTableWaker> waker = waker_;
    subscriptions_->add(window->destroyEvent(), new TableWindowListener([waker] { waker->stop(); }));
    subscriptions_->add(window->setFocusEvent(), new TableWindowListener([waker] {
                          Table* table = waker->objectTable() ? waker->objectTable()->table() : nullptr;
                          auto* tableWindow =
                              table ? static_cast<IWindow*>(table->getInterface(iid::window)) : nullptr;
                          if (tableWindow)
                            SetFocus(tableWindow->getHandle());
                        }));
  }
  persistence_ = createPersistentDependence(top_, this);
}

SnmpTableWindow::~SnmpTableWindow() {
  // The destroy event may have stopped the walker already, so stop() has to bear a second call.
  if (waker_)
    waker_->stop();
}

void* SnmpTableWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void SnmpTableWindow::load(OldMessage const& message) {
  if (waker_)
    waker_->load(message);
}

void SnmpTableWindow::save(OldMessage& message) {
  if (waker_)
    waker_->save(message);
}

void openSnmpTable(Session* session, uint32_t address, uint32_t profileId, uint32_t agentId,
                   uint32_t entryId) {
  AMirror* mib = session ? session->getMirror<MibNode>() : nullptr;
  BaseObject* entry = mib ? mib->find(entryId) : nullptr;
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!entry || !manager)
    return;
  string name = string("snmptable ") + entry->name();
  // The address is part of the key: the same entry on two agents gives two windows, and a repeated
  // opening constructs nothing and starts no second walk.
  if (manager->raise(name, address, true))
    return;
  ref_ptr<SnmpTableWindow> window = new SnmpTableWindow(session, address, profileId, agentId, entryId);
  manager->add(static_cast<IBase*>(window.get()), name, address, window.get());
}
