// Table descriptions from the MIB: index columns (those of an augmented entry first), the
// entry's readable columns in OID order among them, and one field per column by its syntax.
#include "client/mib/MibTableService.h"

#include "base/Debug.h"
#include "base/LogText.h"
#include "base/Text.h"
#include "client/session/GuiSession.h"
#include "common/convert/AddressConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/snmp/OidConvertor.h"
#include "common/snmp/SnmpConvertors.h"

// Turns a MIB entry node into a table description in two passes: describeTable settles which nodes
// are columns and in what order, then addProperties gives the columns a field chosen by their
// syntax. Nodes are looked up by id through node(), which yields null for an unknown id, for an
// object that is no MibNode and for a service without a MIB. Descriptions that get through both
// passes are kept in tables_ by entry id and handed out again as the same shared object.
// mibTableService picks the session's own service where there is one, so that its callers share
// those descriptions.
MibTableService::MibTableService(Session* session) : session_(session) {
  if (session)
    mib_ = session->getMirror<MibNode>();
}

MibTableService::MibTableService(Session* session, IEnum* mib) : session_(session), mib_(mib) {}

MibNode* MibTableService::node(uint32_t id) const {
  return mib_ ? dynamic_cast<MibNode*>(mib_->find(id)) : nullptr;
}

namespace {

// A linear scan that stops at the first match; an empty list holds nothing.
bool mibListHolds(vector<uint32_t> const& list, uint32_t value) {
  for (uint32_t v : list) {
    if (v == value)
      return true;
  }
  return false;
}

// Compares node pointers, not ids, and gives the position of the first match or -1. The result is
// a position for this moment only, since a later insert can shift the columns behind it.
int mibColumnOf(vector<SnmpTableColumn> const& columns, MibNode* node) {
  for (uint32_t i = 0; i < columns.size(); ++i) {
    if (columns[i].node.get() == node)
      return int(i);
  }
  return -1;
}

}  // namespace

// Index columns go in first and the entry's other children are then placed among them. An unknown
// entry or augmented entry returns before anything is stored, so a later call looks it up afresh;
// a description cut short by a missing index node is stored like a full one.
ref_ptr<SnmpTableDescription> MibTableService::describeTable(uint32_t entryId) {
  if (ref_ptr<SnmpTableDescription>* known = tables_.get(entryId))
    return *known;
  ref_ptr<SnmpTableDescription> description = new SnmpTableDescription;
  MibNode* entry = node(entryId);
  if (!entry)
    return description;
  vector<SnmpTableColumn>& columns = description->columns;
  bool complete = true;
  if (entry->augments != BaseObject::noId) {
    MibNode* augmented = node(entry->augments);
    if (!augmented)
      return description;
    // An augmenting entry is indexed by the other entry's indexes, so these columns start as
    // external. The first index node not found ends the list, and complete then keeps both later
    // loops from adding columns.
    for (uint32_t id : augmented->indexes) {
      MibNode* index = node(id);
      if (!index) {
        complete = false;
        break;
      }
      SnmpTableColumn column;
      column.node = index;
      column.external = true;
      column.index = true;
      columns.push_back(column);
    }
  }
  for (uint32_t i = 0; complete && i < entry->indexes.size(); ++i) {
    MibNode* index = node(entry->indexes[i]);
    if (!index) {
      complete = false;
      break;
    }
    SnmpTableColumn column;
    column.node = index;
    column.index = true;
    // An index may belong to another table: it counts as external unless its id is among this
    // entry's children.
    column.external = !mibListHolds(entry->childrenIDs, index->getId());
    columns.push_back(column);
  }
  if (complete) {
    for (uint32_t childId : entry->childrenIDs) {
      MibNode* child = node(childId);
      // Children without access are left out here, but an index without access stays, because the
      // index loops above don't look at access.
      if (!child || child->access == mibNoAccess)
        continue;
      int at = mibColumnOf(columns, child);
      // A child that already stands among the index columns keeps its place and is marked as own,
      // so it doesn't appear twice.
      if (at >= 0) {
        columns[uint32_t(at)].own = true;
        continue;
      }
      SnmpTableColumn column;
      column.node = child;
      column.own = true;
      uint32_t place = columns.size();
      // The child goes before the first column with a greater number, or at the end when there is
      // none. With columns 1 and 5, child 3 gets place 1 and child 7 gets place 2. The index
      // columns themselves are not sorted, so with indexes 5, 1 child 3 lands at place 0.
      for (uint32_t i = 0; i < columns.size(); ++i) {
        if (columns[i].node->oid > child->oid) {
          place = i;
          break;
        }
      }
      columns.insert(columns.begin() + place, column);
    }
  }
  description->rowIface.setTypeName(entry->name());
  // Fields come last because a cell's access is made from the column's position, which an insert
  // after this point would shift.
  addProperties(description.get(), entry);
  tables_.insert(entryId, description);
  return description;
}

void MibTableService::addProperties(SnmpTableDescription* description, MibNode* entry) {
  for (uint32_t i = 0; i < description->columns.size(); ++i) {
    SnmpTableColumn& column = description->columns[i];
    MibNode* node = column.node.get();
    uint32_t code = 0;
    IConvertor* convertor = nullptr;
    bool left = false;
    switch (node->type) {
      case mib_syntax::objectId:
        code = 1006;
        convertor = newOidConvertor(mib_.get());
        left = true;
        break;
      case mib_syntax::octetString:
        code = 1004;
        convertor = newMibValueConvertor(node);
        left = true;
        break;
      case mib_syntax::integer:
      case mib_syntax::counter:
      case mib_syntax::gauge:
      case mib_syntax::unsigned32:
      case mib_syntax::uinteger32:
      case mib_syntax::integer32:
        code = 1001;
        convertor = newMibValueConvertor(node);
        break;
      case mib_syntax::networkAddress:
      case mib_syntax::ipAddress:
        code = 1013;
        convertor = newIpAddressConvertor(false);
        left = true;
        break;
      case mib_syntax::timeTicks:
        code = 1001;
        convertor = newTimeTicksConvertor();
        left = true;
        break;
      case mib_syntax::opaque:
        code = 1005;
        left = true;
        break;
      case mib_syntax::counter64:
        code = 1003;
        break;
      // The continue goes on with the next column, so one of an unsupported type stays in the list
      // without a property.
      default:
        debugLog(formatString("unsupported type: %u", node->type));
        continue;
    }
    // An empty access means there is none for this position and code; the column then stays in the
    // list without a field.
    MemberAccess access = snmpCellAccess(i, code);
    if (!access) {
      debugLog(string("too many columns in table ") + logSafe(entry->name()) + ": " + logSafe(node->name()) +
               " left out");
      continue;
    }
    column.leftAligned = left;
    column.property =
        description->rowIface.add(node->name().c_str(), access, nullptr, code, convertor, field::outside);
  }
}

// The cast of a null session gives null, so that case also ends in a new service, one without a
// MIB whose descriptions have no columns. A new service starts with no kept descriptions.
ref_ptr<MibTableService> mibTableService(Session* session) {
  if (auto* gui = dynamic_cast<GuiSession*>(session)) {
    if (auto* service = dynamic_cast<MibTableService*>(gui->mibHelper()))
      return service;
  }
  return new MibTableService(session);
}
