// The router-system table lists' common part: reconnection, refresh and row commands.
#include "client/router/QenTableView.h"

#include <utility>

#include "base/MemberListener.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/table/Table.h"
#include "gui/window/IWindow.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"

QenTableView::QenTableView(IBase* parent, Session* session, AMirror* mirror, uint32_t deviceId)
    : ListPanel(parent, session, mirror, nullptr), deviceId_(deviceId) {
  // The device tables ask for 16 rows.
  if (Table* t = table())
    t->setPreferredRows(16);
  if (IWindow* window = paneWindow()) {
    paneWatch_ = subscribe(window->destroyEvent(), makeListener(this, &QenTableView::onPaneGone));
    // The container's word alone is not enough: a list on a tab that is current in its own view
    // was taken for seen while the device window showed another page, or was hidden, and asked
    // for its table every second.
    visibility_ = new VisibilityWatch(window, [this](bool) { followVisibility(); });
  }
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  if (!devices)
    return;
  if (auto* device = dynamic_cast<Device*>(devices->find(deviceId))) {
    connected_ = device->qenConnected;
    status_ = device->status;
  }
  deviceWatch_ =
      devices->subscribe([this](unsigned kind, BaseObject* entry) { onDeviceChange(kind, entry); });
}

QenTableView::~QenTableView() {
  visibility_ = nullptr;
  paneWatch_ = nullptr;
  deviceWatch_ = nullptr;
  refreshTimer_ = nullptr;
}

void QenTableView::onPaneGone(IEvent*) {
  gone_ = true;
  active_ = false;
  seen_ = false;
  refreshTimer_ = nullptr;
}

void QenTableView::onDeviceChange(unsigned, BaseObject* entry) {
  auto* device = dynamic_cast<Device*>(entry);
  if (!device || device->getId() != deviceId_)
    return;
  bool now = device->qenConnected;
  bool changed = now != connected_ || device->status != status_;
  // Only a new connection makes the device's tables worth reading again; the device list reports
  // every other change of the device too.
  if (now && !connected_ && collection())
    collection()->start(collection()->path(), false, BaseObject::noId);
  else if (refused_ && changed && collection())
    collection()->start(collection()->path(), false, BaseObject::noId);
  connected_ = now;
  status_ = device->status;
  if (refused_ && changed) {
    refused_ = false;
    if (seen_ && refreshMs_ && !refreshArmed())
      arm();
  }
}

bool QenTableView::pathRefused() const {
  AMirror* mirror = collection();
  if (!mirror || mirror->isRefreshing())
    return false;
  uint32_t code = mirror->readErrorCode();
  return code == ob::ERROR_BRKPATH || code == ob::ERROR_NOTIMP;
}

void QenTableView::setActive(bool active) {
  active_ = active && !gone_;
  followVisibility();
}

void QenTableView::followVisibility() {
  bool seen = active_ && visibility_ && visibility_->seen();
  if (seen == seen_)
    return;
  seen_ = seen;
  if (!seen) {
    refreshTimer_ = nullptr;
    return;
  }
  // What was shown before may be old by any time: read at once (nothing while a read runs).
  if (refreshMs_ && !refused_)
    refreshNow();
}

void QenTableView::refreshNow() {
  // A device that is no router system has no such table: asking again every period only
  // brought the same refusal. The list waits for a change of the device. Anything else, an
  // empty table or a failed read (a busy server, a time-out), is read again on the period.
  if (pathRefused()) {
    refused_ = true;
    refreshTimer_ = nullptr;
    return;
  }
  if (AMirror* mirror = collection())
    mirror->refresh(AMirror::defaultFilter);
  arm();
}

void QenTableView::arm() {
  refreshTimer_ = new Timer(refreshMs_, [this] {
    if (seen_)
      refreshNow();
  });
}

void QenTableView::sendRowCommand(uint32_t command) {
  vector<uint32_t> ids;
  if (Table* t = table())
    t->getSelectedIds(ids);
  sendRowCommand(command, ids);
}

void QenTableView::sendRowCommand(uint32_t command, vector<uint32_t> const& ids) {
  AMirror* mirror = collection();
  Session* s = session();
  if (!mirror || !s)
    return;
  // Commands whose replies are in are let go here, never inside their own reply.
  vector<PendingCommand> open;
  for (PendingCommand& c : commands_) {
    if (!c.answered)
      open.push_back(std::move(c));
  }
  commands_ = std::move(open);
  for (uint32_t id : ids) {
    ob::message msg;
    msg.set<ob::U32>(ob::SYS_CMD, command);
    msg.set<ob::U32Array>(ob::SYS_TO, mirror->path());
    msg.set<ob::U32>(ob::STD_ID, id);
    // Sent without a reply handler, a command the device refused showed nothing and looked done.
    uint32_t serial = ++commandSerial_;
    ref_ptr<IBase> request =
        s->request(msg, [this, serial](ob::message const& reply) { onCommandReply(serial, reply); });
    commands_.push_back(PendingCommand{serial, request, false});
  }
}

void QenTableView::onCommandReply(uint32_t serial, ob::message const& reply) {
  for (PendingCommand& c : commands_) {
    if (c.serial == serial)
      c.answered = true;
  }
  if (ob::isErrorReply(reply))
    (void)showMessageBox(getTopWindow(), "Error", ob::replyErrorText(reply), nullptr);
}
