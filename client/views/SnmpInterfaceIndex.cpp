// The index of polled SNMP interfaces and the interface name cells over it.
#include "client/views/SnmpInterfaceIndex.h"

#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"

namespace {

// Answers interface names from two maps. rows_ leads from agent and address, packed into one key
// (agent 2 and address 0x0A000001 give 0x000000020A000001), and the interface index to a row id;
// placeOf_ leads from the row id back to that place. A walk at the first name() call fills them,
// row changes then pass through forget and note, and a reset only marks them stale for the next
// call. The table cells ask name() for their text and share the index's change event.
uint64_t polledKey(uint32_t agent, uint32_t address) {
  return uint64_t(agent) << 32 | address;
}

class SnmpInterfaceColumn final : public ColumnValue {
 public:
  SnmpInterfaceColumn(SnmpInterfaceIndex* index, MemberAccess ifIndex)
      : ColumnValue(true), index_(index), ifIndex_(ifIndex) {}
  string text(BaseObject* row) override {
    auto* polled = dynamic_cast<SnmpObject*>(row);
    return polled ? index_->name(polled->agentID, polled->addr, *static_cast<uint32_t*>(ifIndex_(row)))
                  : string();
  }
  // Sorts by the shown name, not by the index number, at the cost of two lookups a comparison.
  bool less(BaseObject* a, BaseObject* b) override { return text(a) < text(b); }
  IDependee* changeEvent() override { return index_->changeEvent(); }

 private:
  ~SnmpInterfaceColumn() override = default;
  ref_ptr<SnmpInterfaceIndex> index_;
  MemberAccess ifIndex_;
};

}  // namespace

SnmpInterfaceIndex::SnmpInterfaceIndex(IEnum* interfaces) : interfaces_(interfaces), changed_(new Dependee) {
  if (interfaces_)
    watch_ = interfaces_->subscribe([this](unsigned kind, BaseObject* entry) { onChange(kind, entry); });
}

SnmpInterfaceIndex::~SnmpInterfaceIndex() {
  watch_ = nullptr;
}

void SnmpInterfaceIndex::build() {
  rows_.clear();
  placeOf_.clear();
  built_ = true;
  if (!interfaces_)
    return;
  ++fullWalks_;
  for (BaseObject* o = interfaces_->next(nullptr); o; o = interfaces_->next(o))
    note(o);
}

void SnmpInterfaceIndex::forget(uint32_t rowId) {
  // The noted place is used, not the row's members, as a changed row may already carry its new
  // index when the change arrives.
  Place const* place = placeOf_.get(rowId);
  if (!place)
    return;
  if (auto* byIndex = rows_.get(place->polled)) {
    uint32_t const* held = byIndex->get(place->ifIndex);
    // Another row with the same index may have taken the place since.
    if (held && *held == rowId)
      byIndex->erase(place->ifIndex);
  }
  // Erased last, as place points into this map.
  placeOf_.erase(rowId);
}

void SnmpInterfaceIndex::note(BaseObject* row) {
  auto* polled = dynamic_cast<SnmpInterface*>(row);
  if (!polled)
    return;
  uint64_t key = polledKey(polled->agentID, polled->addr);
  map<uint32_t, uint32_t>& byIndex = rows_[key];
  // The first row of an index answers, as a walk in list order would find it.
  if (uint32_t const* held = byIndex.get(polled->ifIndex)) {
    // Of rows 5 and 8 with the same index, 5 answers whichever of the two is noted first.
    if (*held < row->getId())
      return;
    placeOf_.erase(*held);
  }
  byIndex[polled->ifIndex] = row->getId();
  placeOf_[row->getId()] = Place{key, polled->ifIndex};
}

void SnmpInterfaceIndex::onChange(unsigned kind, BaseObject* entry) {
  // Before the first lookup there are no maps to keep up; listeners are told all the same.
  if (built_) {
    if (kind == enum_change::reset || !entry) {
      built_ = false;
    } else {
      forget(entry->getId());
      if (kind != enum_change::removed)
        note(entry);
    }
  }
  // Fired after the maps are updated or marked stale, so a listener that calls name() at once gets
  // the new answer.
  changed_->fire(nullptr);
}

string SnmpInterfaceIndex::name(uint32_t agent, uint32_t address, uint32_t ifIndex) {
  if (!built_)
    build();
  auto* byIndex = rows_.get(polledKey(agent, address));
  uint32_t const* id = byIndex ? byIndex->get(ifIndex) : nullptr;
  BaseObject* row = id && interfaces_ ? interfaces_->find(*id) : nullptr;
  return row ? row->name() : string();
}

SnmpInterfaceIndex* createSnmpInterfaceIndex(Session* session) {
  return new SnmpInterfaceIndex(session ? session->getMirror<SnmpInterface>() : nullptr);
}

ColumnValue* createSnmpInterfaceColumn(SnmpInterfaceIndex* index, MemberAccess ifIndex) {
  return new SnmpInterfaceColumn(index, ifIndex);
}
