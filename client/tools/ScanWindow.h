// ScanWindow: the window of the "scan" tool: the tool window frame with an empty form and a table
// of scanned addresses (address, time, DNS, SNMP and NetBIOS names). "Start" and "Stop" carry no
// action yet: no scan is defined, so no row is ever added. Registered as "scan" under the address
// it was opened for. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/tools/ToolFrame.h"
#include "common/mirror/LocalEnum.h"
#include "common/session/Session.h"
#include "runtime/Vector.h"

class ScanRow final : public BaseObject {
 public:
  uint32_t address = 0;
  uint32_t time = 0;
  string dnsName;
  string snmpName;
  string netbiosName;
};

// What the form is bound to: a list of values, empty while the form has no fields.
class ScanSettings final : public BaseObject {
 public:
  vector<uint32_t> values;
};

class ScanWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  explicit ScanWindow(Session* session);

  void* getInterface(uint32_t id) override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;
  void close();

  ToolFrame& frame() { return frame_; }
  LocalEnum<ScanRow>* rows() const { return rows_; }

 protected:
  ~ScanWindow() override = default;

 private:
  ref_ptr<Session> session_;
  ref_ptr<ScanSettings> settings_ = new ScanSettings;
  ref_ptr<Form> form_;
  ToolFrame frame_;
  ref_ptr<LocalEnum<ScanRow>> rows_ = new LocalEnum<ScanRow>;
};

// Raises the session's "scan" window of the address, else opens and registers a new one (the
// address only keys the window).
void openScan(Session* session, uint32_t address);
