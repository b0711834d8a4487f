// SnmpTableWindow: one MIB table of one agent in a top window of its own, walked by a table
// walker that fills the centre; opened by entry name and address so that a second opening raises
// the first. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/snmpwalk/SnmpTableWaker.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"

class SnmpTableWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  SnmpTableWindow(Session* session, uint32_t address, uint32_t profileId, uint32_t agentId, uint32_t entryId);

  void* getInterface(uint32_t id) override;
  // The waker's table: filter choices and column visibility.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  TopWindow* top() const { return top_.get(); }
  SnmpTableWaker* waker() const { return waker_.get(); }

 protected:
  ~SnmpTableWindow() override;

 private:
  ref_ptr<TopWindow> top_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<SubscriptionList> subscriptions_ = createSubscriptionList();
  ref_ptr<SnmpTableWaker> waker_;
};

// The entry's table window of the address: raised when open, else made and registered as
// "snmptable <entry name>". Nothing for an entry the MIB does not hold.
void openSnmpTable(Session* session, uint32_t address, uint32_t profileId, uint32_t agentId,
                   uint32_t entryId);
