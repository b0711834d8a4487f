// QenTableView: the base of the router-system table lists. It reads its table anew whenever the
// server's connection to the device comes back (the device's qenConnected turning true), sends
// row commands for the selection, and refreshes the table on a timer while the list is shown
// (for the tables whose counters move). GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/panel/ListPanel.h"
#include "message/Message.h"
#include "runtime/Vector.h"

class QenTableView : public ListPanel {
 public:
  static constexpr uint32_t tableOption = 16;

  // The mirror is the table's own (started on its path); the device id is -1 for a list over
  // every device.
  QenTableView(IBase* parent, Session* session, AMirror* mirror, uint32_t deviceId);

  // Starts the refresh timer when shown (for a list that has one), drops it when hidden.
  void setActive(bool active) override;

  uint32_t deviceId() const { return deviceId_; }
  // The device's connection as last seen in the device list.
  bool deviceConnected() const { return connected_; }
  // The period of the live refresh, 0 for none.
  uint32_t refreshPeriodMs() const { return refreshMs_; }
  // Whether a refresh is queued (the list is shown and refreshes).
  bool refreshArmed() const { return refreshTimer_ && refreshTimer_->queued(); }

  // One message per selected row: the command to the list's path for the row. A refused command
  // shows the reply's error text in an "Error" box.
  void sendRowCommand(uint32_t command);
  // The same for the given rows.
  void sendRowCommand(uint32_t command, vector<uint32_t> const& ids);

 protected:
  ~QenTableView() override;
  // Lists whose counters move refresh every `ms` while shown.
  void setRefreshPeriod(uint32_t ms) { refreshMs_ = ms; }

 private:
  void onDeviceChange(unsigned kind, BaseObject* entry);
  // The list's window went: no refresh may run for a list nobody sees again.
  void onPaneGone(IEvent* event);
  void arm();
  // The server refused the table's path at the last read (no such path, or not served).
  bool pathRefused() const;
  // The last read is in and brought no row.
  bool answeredEmpty() const;
  void onCommandReply(uint32_t serial, ob::message const& reply);

  // A sent row command, held until its reply is in (a dropped request hears no reply).
  struct PendingCommand {
    uint32_t serial;
    ref_ptr<IBase> request;
    bool answered;
  };

  uint32_t deviceId_;
  bool connected_ = false;
  bool shown_ = false;
  bool gone_ = false;
  // The path was refused or the table came back empty: no refresh until the device's connection
  // or status changes.
  bool refused_ = false;
  uint32_t status_ = 0;
  uint32_t refreshMs_ = 0;
  ref_ptr<IBase> deviceWatch_;
  ref_ptr<Timer> refreshTimer_;
  ref_ptr<Subscription> paneWatch_;
  vector<PendingCommand> commands_;
  uint32_t commandSerial_ = 0;
};
