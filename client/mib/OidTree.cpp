// The chooser's popup, clicks, focus loss and closing.
#include "client/mib/OidTree.h"

#include "base/MemberListener.h"
#include "client/mib/MibEnums.h"
#include "common/filter/ObjectFilter.h"
#include "gui/table/ColumnFactories.h"
#include "gui/window/ScreenFit.h"
#include "platform/WinUser.h"

// Opens a popup at the mouse with a table of nodes and reports the clicked row. The constructor
// does all the building and shows the window; from then on the chooser is driven by events. A
// click or the loss of focus both go through closeSoon, whose timer calls close, and destroying
// the window leads to onDestroyed, which releases everything including the chooser's hold on
// itself.
OidTree::OidTree(IWindow* parent, IEnum* nodes, Listener const& listener, OldMessage* settings,
                 IColumnValue* column)
    : nodes_(nodes), listener_(listener), settings_(settings) {
  // Holds the column from the start, so that it is released properly when an early return means no
  // table takes it.
  ref_ptr<IColumnValue> keep = column;
  subscriptions_ = createSubscriptionList();
  popup_ = createPopupPane(nullptr, true);
  if (!popup_)
    return;
  // Set only once there is a popup, because nothing but the destruction of its window clears it
  // again.
  self_ = this;
  subscriptions_->add(popup_->getWindow()->destroyEvent(), makeListener(this, &OidTree::onDestroyed));
  table_ = createTable(popup_->getWindow());
  if (!table_)
    return;
  table_->setPreferredWidth(400);
  table_->setPreferredRows(40);
  table_->setObjects(nodes_);
  table_->addColumn(column, "Name", 380, true);
  // The saved state goes in after rows and column are set, since it describes them.
  if (settings_)
    table_->load(*settings_);
  popup_->setCenter(static_cast<IWindowHandler*>(table_.get()));
  subscriptions_->add(table_->clickEvent(), makeListener(this, &OidTree::onClick));
  subscriptions_->add(table_->getWindow()->killFocusEvent(), makeListener(this, &OidTree::onFocusLost));
  POINT mouse{};
  GetCursorPos(&mouse);
  Point size = popup_->getWindow()->getPreferredSize(-1, -1);
  Rect r(Point{int(mouse.x), int(mouse.y)}, size);
  // Near a screen edge the popup would reach past the monitor, so its rectangle is moved into it
  // before it is shown.
  clampToMonitor(r, 0);
  popup_->getWindow()->setRect(nullptr, r, 0);
  popup_->getWindow()->layout();
  popup_->getWindow()->show(true);
  // Focus comes last: the popup closes on losing it, so the table must have had it for a click
  // elsewhere to count.
  table_->getWindow()->setFocus();
}

void* OidTree::getInterface(uint32_t id) {
  return popup_ ? popup_->getInterface(id) : nullptr;
}

void OidTree::onClick(TableEvent* event) {
  // Once a close is pending further clicks are ignored, so a quick second click can't report
  // another choice.
  if (!event || !event->object || closing())
    return;
  ref_ptr<BaseObject> node = event->object;
  // The listener may drop the caller's reference to the chooser, which is still needed for the
  // closing below.
  ref_ptr<OidTree> keep = this;
  // Only MIB nodes reach the node listener: the rows of another tree are no nodes.
  if (rowListener_)
    rowListener_(node.get());
  else if (auto* mibNode = dynamic_cast<MibNode*>(node.get()); mibNode && listener_)
    listener_(mibNode);
  closeSoon();
}

void OidTree::onFocusLost(IEvent*) {
  closeSoon();
}

void OidTree::closeSoon() {
  // A click and the focus loss that follows it share one timer.
  if (closeTimer_ || !popup_)
    return;
  closeTimer_ = new Timer(0, [this] {
    // Closing clears self_, which may be the last other reference; this one keeps the object alive
    // until the callback ends.
    ref_ptr<OidTree> keep = this;
    close();
  });
}

void OidTree::close() {
  ref_ptr<OidTree> keep = this;
  // The state is read from the table while its window still exists.
  if (table_ && settings_)
    table_->save(*settings_);
  if (popup_ && popup_->getWindow())
    popup_->getWindow()->destroy();
}

void OidTree::onDestroyed(IEvent*) {
  closeTimer_ = nullptr;
  // The listener may hold the owner that in turn holds this chooser; clearing it breaks that
  // circle.
  listener_ = Listener();
  subscriptions_ = nullptr;
  // Keeps the object alive past the clearing of self_, until this method is done with its members.
  ref_ptr<OidTree> last = self_;
  self_ = nullptr;
}

OldMessage* oidChooserSettings() {
  // One holder for the run: every chooser opens as the last was left.
  static OldMessage* settings = new OldMessage;
  return settings;
}

ref_ptr<OidTree> selectOid(IWindow* parent, Session* session, OidTree::Listener const& listener) {
  ref_ptr<IEnum> nodes = createOidChooserEnum(session);
  if (!nodes)
    return nullptr;
  // One holder for the run: every chooser opens as the last was left.
  static OldMessage* settings = new OldMessage;
  ref_ptr<OidTree> tree =
      new OidTree(parent, nodes, listener, settings, createTextColumn(memberAccess<&MibNode::denseName>()));
  return tree->popup() ? tree : nullptr;
}
