// SnmpInterfaceIndex: the polled SNMP interfaces by (agent, address, interface index), kept up to
// date from the server's interface table, so that an "Interface" cell of an SNMP row costs a
// lookup instead of a walk over every interface the server polled. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "gui/table/ColumnValue.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class Session;

class SnmpInterfaceIndex final : public RefCountedAs<IBase> {
 public:
  // The "Snmp Interface" rows; null stands for none.
  explicit SnmpInterfaceIndex(IEnum* interfaces);

  // The name of the interface the agent polled from the address with that index; empty when
  // there is none.
  string name(uint32_t agent, uint32_t address, uint32_t ifIndex);
  // Fires after a name may have changed.
  IDependee* changeEvent() { return changed_; }
  // How often every interface was walked (once, then only when the table is read anew).
  uint32_t fullWalks() const { return fullWalks_; }

 private:
  ~SnmpInterfaceIndex() override;
  struct Place {
    uint64_t polled;  // agent in the high half, address in the low
    uint32_t ifIndex;
  };
  void build();
  void onChange(unsigned kind, BaseObject* entry);
  void forget(uint32_t rowId);
  void note(BaseObject* row);

  ref_ptr<IEnum> interfaces_;
  ref_ptr<IBase> watch_;
  ref_ptr<Dependee> changed_;
  // (agent, address) -> interface index -> row id.
  map<uint64_t, map<uint32_t, uint32_t>> rows_;
  map<uint32_t, Place> placeOf_;
  bool built_ = false;
  uint32_t fullWalks_ = 0;
};

[[nodiscard]] SnmpInterfaceIndex* createSnmpInterfaceIndex(Session* session);
// The cell of a polled row's interface: the name of the index the member holds, among the
// interfaces of the row's own agent and address.
[[nodiscard]] ColumnValue* createSnmpInterfaceColumn(SnmpInterfaceIndex* index, MemberAccess ifIndex);
