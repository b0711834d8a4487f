// QenTableView: the base of the router-system table lists. It reads its table anew whenever the
// server's connection to the device comes back (the device's qenConnected turning true), sends
// row commands for the selection, and refreshes the table on a timer exactly while the list can
// be seen (for the tables whose counters move). GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/panel/ListPanel.h"
#include "gui/window/VisibilityWatch.h"
#include "message/Message.h"
#include "runtime/Vector.h"

class QenTableView : public ListPanel {
 public:
  static constexpr uint32_t tableOption = 16;

  // The mirror is the table's own (started on its path); the device id is -1 for a list over
  // every device.
  QenTableView(IBase* parent, Session* session, AMirror* mirror, uint32_t deviceId);

  // The container says whether the list is its current panel. The list refreshes while it is
  // and its window can be seen too.
  void setActive(bool active) override;

  uint32_t deviceId() const { return deviceId_; }
  // The device's connection as last seen in the device list.
  bool deviceConnected() const { return connected_; }
  // The period of the live refresh, 0 for none.
  uint32_t refreshPeriodMs() const { return refreshMs_; }
  // Whether a refresh is queued (the list is seen and refreshes).
  bool refreshArmed() const { return refreshTimer_ && refreshTimer_->queued(); }
  // Whether the list can be seen: its container's current panel, on the selected tab or page of
  // every pane that holds it, in a top-level window that is shown.
  bool seen() const { return seen_; }

  // One message per selected row: the command to the list's path for the row. A refused command
  // shows the reply's error text in an "Error" box.
  void sendRowCommand(uint32_t command);
  // The same for the given rows.
  void sendRowCommand(uint32_t command, vector<uint32_t> const& ids);

 protected:
  ~QenTableView() override;
  // Lists whose counters move refresh every `ms` while seen.
  void setRefreshPeriod(uint32_t ms) { refreshMs_ = ms; }

 private:
  void onDeviceChange(unsigned kind, BaseObject* entry);
  // The list's window went: no refresh may run for a list nobody sees again.
  void onPaneGone(IEvent* event);
  // Takes the list's visibility anew: seen again it reads at once and re-arms the refresh; no
  // longer seen it drops the timer.
  void followVisibility();
  // One refresh of the table, and the timer for the next; none for a refused path.
  void refreshNow();
  void arm();
  // The server refused the table's path at the last read (no such path, or not served).
  bool pathRefused() const;
  void onCommandReply(uint32_t serial, ob::message const& reply);

  // A sent row command, held until its reply is in (a dropped request hears no reply).
  struct PendingCommand {
    uint32_t serial;
    ref_ptr<IBase> request;
    bool answered;
  };

  uint32_t deviceId_;
  bool connected_ = false;
  // The container's word, and whether the list can be seen (that and its window).
  bool active_ = false;
  bool seen_ = false;
  bool gone_ = false;
  // The path was refused: no refresh until the device's connection or status changes.
  bool refused_ = false;
  uint32_t status_ = 0;
  uint32_t refreshMs_ = 0;
  ref_ptr<IBase> deviceWatch_;
  ref_ptr<Timer> refreshTimer_;
  ref_ptr<Subscription> paneWatch_;
  ref_ptr<VisibilityWatch> visibility_;
  vector<PendingCommand> commands_;
  uint32_t commandSerial_ = 0;
};
