// MibTableService: per session, turns a MIB table entry node into the description of its table
// (columns, their fields and how they are shown), made once per entry and kept.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/snmpwalk/SnmpTableDescription.h"
#include "common/object/IEnum.h"
#include "runtime/Map.h"

class Session;

class MibTableService final : public RefCountedAs<IBase> {
 public:
  // Over the session's "Mib Node" mirror.
  explicit MibTableService(Session* session);
  // Over another MIB enumeration (tests); session may be null.
  MibTableService(Session* session, IEnum* mib);

  void* getInterface(uint32_t) override { return nullptr; }

  // The entry's table; without columns when the entry is not in the MIB. A missing node on the
  // way (the augmented entry, an index node) ends the building with the columns found so far.
  ref_ptr<SnmpTableDescription> describeTable(uint32_t entryId);

  IEnum* mib() const { return mib_.get(); }

 private:
  ~MibTableService() override = default;

  MibNode* node(uint32_t id) const;
  void addProperties(SnmpTableDescription* description, MibNode* entry);

  ref_ptr<Session> session_;
  ref_ptr<IEnum> mib_;
  map<uint32_t, ref_ptr<SnmpTableDescription>> tables_;
};

// The session's service (made with its GUI services); a fresh one for a session without them.
ref_ptr<MibTableService> mibTableService(Session* session);
