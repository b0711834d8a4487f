// The SNMP row windows: one read-only form each.
#include "client/views/SnmpDialogs.h"

#include "base/Text.h"
#include "client/views/SnmpTableView.h"
#include "common/convert/NumberConvertors.h"
#include "common/object/ArrayEnum.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/snmp/OidConvertor.h"
#include "gui/form/Form.h"
#include "gui/view/InfoViews.h"
#include "gui/view/PairView.h"

namespace {

// Builds one read-only form per kind of polled SNMP row. Each dialog constructor takes the edit
// object as its row type, stops if it or the form is missing, adds the age row and then the other
// views, and calls loadForm once they are in place. The views are given addresses of the row's own
// members, so the row object has to stay alive as long as they read it. The small helpers pick the
// convertor that suits a member: interface index to name, OID, byte size, bit rate or signed
// number.
string* snmpRowText(BaseObject* object) {
  return static_cast<string*>(BaseObject::nameMember(object));
}

// The name of the interface whose index the u32 holds, among those the row's agent polled from
// its address; with `allName`, that text for -1.
IView* snmpInterfaceView(char const* caption, uint32_t const* index, SnmpObject const* row, Session* session,
                         char const* allName = nullptr) {
  // The convertor is used after this call has returned, so it captures a counted reference to the
  // session and copies of the agent, address and text, not the row or the caller's char pointer.
  // Agent and address stay as they were when the form was built; the index is read at each
  // conversion.
  ref_ptr<Session> held = session;
  uint32_t agent = row->agentID;
  uint32_t address = row->addr;
  string all = allName ? string(allName) : string();
  return createInfoView(caption, index, newFunctionConvertor([held, agent, address, all](void const* value) {
                          uint32_t i = *static_cast<uint32_t const*>(value);
                          // A caller without allName leaves the string empty, and -1 then goes
                          // through the lookup like any other index.
                          if (i == BaseObject::noId && !all.empty())
                            return all;
                          return snmpInterfaceName(held, agent, address, i);
                        }),
                        0, 1);
}

// A null session is allowed here: the convertor is then made with a null MibNode mirror.
IView* snmpOidView(char const* caption, vector<uint32_t> const* oid, Session* session) {
  return createInfoView(caption, oid, newOidConvertor(session ? session->getMirror<MibNode>() : nullptr), 0,
                        1);
}

// The order matters: the first view is the sending side, whose caption ends in "tx", and the
// second follows the " rx:" text, which is why callers give it an empty caption. Swapped arguments
// would show each number under the other's label.
IView* snmpPair(IView* tx, IView* rx) {
  return createPairView(tx, rx, " rx:");
}

IView* snmpBytesView(char const* caption, uint32_t const* value) {
  return createInfoView(caption, value, newByteSizeConvertor(), 0, 1);
}

// Takes a 64-bit member, as the octet rates of an interface are; 32-bit rates go through
// snmpBitrateView.
IView* snmpRateView(char const* caption, uint64_t const* value) {
  return createInfoView(caption, value, newBitrate64Convertor(), 0, 1);
}

IView* snmpBitrateView(char const* caption, uint32_t const* value) {
  return createInfoView(caption, value, newBitrateConvertor(), 0, 1);
}

// The member is unsigned but its bits are read as a signed number: 0xFFFFFFC4 shows as -60 instead
// of 4294967236. C++ allows reading a uint32_t through an int32_t pointer, as the types differ
// only in sign.
IView* snmpSignedView(char const* caption, uint32_t const* value) {
  return createSignedInfoView(caption, reinterpret_cast<int32_t const*>(value));
}

void snmpAddAge(Form* f, SnmpObject* row, Session* session) {
  f->addView(createAgeInfoView("Updated Before", &row->updateTime, session));
}

}  // namespace

// The first of the four flags is true here and false in the other five dialogs; this is also the
// one dialog that divides its form with addPage.
SnmpInterfaceDialog::SnmpInterfaceDialog(IBase* parent, Session* session, AMirror* mirror,
                                         ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, false, false, false) {
  // The cast is unchecked, so the dialog must be opened over a mirror whose rows are of this type.
  // createSettingsWindow checks that its context is a mirror, not which rows it holds.
  auto* r = static_cast<SnmpInterface*>(editObject());
  Form* f = form();
  if (!f || !r)
    return;
  // On the first page: added before it, the row stood on no page and was never shown.
  f->addPage("General", 1);
  snmpAddAge(f, r, session);
  f->addView(createTextInfoView("Name", snmpRowText(r)));
  f->addView(createIntegerInfoView("Index", &r->ifIndex, 10));
  f->addView(createEnumInfoView("Type", &r->type, getMapEntryEnum(snmpInterfaceTypes)));
  f->addView(createIntegerInfoView("MTU", &r->mtu, 10));
  f->addView(createNumberInfoView("Speed", &r->speed));
  f->addView(createPhysAddressInfoView("Phys Address", &r->physAddress));
  f->addView(createEnumInfoView("Admin Status", &r->adminStatus, getMapEntryEnum(snmpInterfaceStatus)));
  f->addView(createEnumInfoView("Oper Status", &r->operStatus, getMapEntryEnum(snmpInterfaceStatus)));
  // SNMP time ticks are hundredths of a second, so a value of 360000 is one hour.
  f->addView(createTimeTicksInfoView("Last Change", &r->lastChange));
  f->addView(snmpOidView("Media Oid", &r->mediaOid, session));
  // Views go to the page added last, so a view moved across an addPage call changes its page.
  f->addPage("Stats", 1);
  f->addView(snmpPair(snmpBytesView("Octets tx", &r->outOctets), snmpBytesView("", &r->inOctets)));
  f->addView(snmpPair(createIntegerInfoView("Unicast Packets tx", &r->outUnicastPackets, 10),
                      createIntegerInfoView("", &r->inUnicastPackets, 10)));
  f->addView(snmpPair(createIntegerInfoView("Non Unicast Packets tx", &r->outNonUnicastPackets, 10),
                      createIntegerInfoView("", &r->inNonUnicastPackets, 10)));
  f->addView(snmpPair(createIntegerInfoView("Discards tx", &r->outDiscards, 10),
                      createIntegerInfoView("", &r->inDiscards, 10)));
  f->addView(snmpPair(createIntegerInfoView("Errors tx", &r->outErrors, 10),
                      createIntegerInfoView("", &r->inErrors, 10)));
  f->addView(createIntegerInfoView("Rx Unknown Protos", &r->inUnknownProtos, 10));
  f->addView(createIntegerInfoView("Tx Queue Len", &r->outQueueLen, 10));
  // The same rows as on the Stats page, read from the Rate members; the queue length has no row
  // here.
  f->addPage("Rates", 1);
  f->addView(snmpPair(snmpRateView("Rate tx", &r->outOctetsRate), snmpRateView("", &r->inOctetsRate)));
  f->addView(snmpPair(createIntegerInfoView("Unicast Packets tx", &r->outUnicastPacketsRate, 10),
                      createIntegerInfoView("", &r->inUnicastPacketsRate, 10)));
  f->addView(snmpPair(createIntegerInfoView("Non Unicast Packets tx", &r->outNonUnicastPacketsRate, 10),
                      createIntegerInfoView("", &r->inNonUnicastPacketsRate, 10)));
  f->addView(snmpPair(createIntegerInfoView("Discards tx", &r->outDiscardsRate, 10),
                      createIntegerInfoView("", &r->inDiscardsRate, 10)));
  f->addView(snmpPair(createIntegerInfoView("Errors tx", &r->outErrorsRate, 10),
                      createIntegerInfoView("", &r->inErrorsRate, 10)));
  f->addView(createIntegerInfoView("Rx Unknown Protos", &r->inUnknownProtosRate, 10));
  loadForm();
}

SnmpStorageDialog::SnmpStorageDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* r = static_cast<SnmpStorage*>(editObject());
  Form* f = form();
  if (!f || !r)
    return;
  snmpAddAge(f, r, session);
  f->addView(createIntegerInfoView("Index", &r->idx, 10));
  f->addView(snmpOidView("Type", &r->type, session));
  f->addView(createTextInfoView("Description", snmpRowText(r)));
  // Size and used are shown as stored, not multiplied by the allocation units: with units of 4096
  // and a size of 1000 the form shows 1000, not 4096000.
  f->addView(createIntegerInfoView("Allocation Units", &r->allocationUnits, 10));
  f->addView(createIntegerInfoView("Size", &r->size, 10));
  f->addView(createIntegerInfoView("Used", &r->used, 10));
  f->addView(createIntegerInfoView("Allocation Failures", &r->allocationFailures, 10));
  loadForm();
}

SnmpRouteDialog::SnmpRouteDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* r = static_cast<SnmpRoute*>(editObject());
  Form* f = form();
  if (!f || !r)
    return;
  snmpAddAge(f, r, session);
  // dest and mask are adjacent members: the network view reads the snmpPair.
  f->addView(createNetworkInfoView("Destination", &r->dest));
  f->addView(createAddressInfoView("Next Hop", &r->nextHop));
  f->addView(snmpInterfaceView("Interface", &r->ifIndex, r, session));
  f->addView(createEnumInfoView("Type", &r->type, getMapEntryEnum(snmpRouteTypes)));
  f->addView(createIntegerInfoView("Proto", &r->proto, 10));
  f->addView(createIntegerInfoView("Age", &r->age, 10));
  // metrics[i] goes with titles[i]: i = 0 gives "Metric 1" over metric1. Both arrays and the bound
  // of 5 have to change together. The views get the members' addresses out of the array, so the
  // array itself may end with the constructor.
  uint32_t const* metrics[] = {&r->metric1, &r->metric2, &r->metric3, &r->metric4, &r->metric5};
  for (uint32_t i = 0; i < 5; ++i) {
    static char const* const titles[] = {"Metric 1", "Metric 2", "Metric 3", "Metric 4", "Metric 5"};
    f->addView(createIntegerInfoView(titles[i], metrics[i], 10));
  }
  f->addView(snmpOidView("Info", &r->info, session));
  loadForm();
}

SnmpWirelessStationDialog::SnmpWirelessStationDialog(IBase* parent, Session* session, AMirror* mirror,
                                                     ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* r = static_cast<SnmpWirelessStation*>(editObject());
  Form* f = form();
  if (!f || !r)
    return;
  snmpAddAge(f, r, session);
  // In a station row, idx serves as the interface index that is looked up.
  f->addView(snmpInterfaceView("Interface", &r->idx, r, session));
  f->addView(snmpPair(snmpBitrateView("Rate tx", &r->txRate), snmpBitrateView("", &r->rxRate)));
  f->addView(snmpSignedView("Signal Strength", &r->strength));
  f->addView(createTextInfoView("SSID", &r->ssid));
  // The BSSID is held as text, unlike the MAC of a registration row, which needs the physical
  // address view.
  f->addView(createTextInfoView("BSSID", &r->bssid));
  f->addView(createIntegerInfoView("Frequency", &r->freq, 10));
  loadForm();
}

SnmpRegistrationEntryDialog::SnmpRegistrationEntryDialog(IBase* parent, Session* session, AMirror* mirror,
                                                         ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* r = static_cast<SnmpRegistrationTableEntry*>(editObject());
  Form* f = form();
  if (!f || !r)
    return;
  snmpAddAge(f, r, session);
  f->addView(createPhysAddressInfoView("MAC", &r->mac));
  f->addView(snmpInterfaceView("Interface", &r->iface, r, session));
  f->addView(snmpSignedView("Signal Strength", &r->strength));
  f->addView(snmpPair(snmpBytesView("Bytes tx", &r->txBytes), snmpBytesView("", &r->rxBytes)));
  f->addView(snmpPair(createIntegerInfoView("Packets tx", &r->txPackets, 10),
                      createIntegerInfoView("", &r->rxPackets, 10)));
  f->addView(snmpPair(snmpBitrateView("Rate tx", &r->txRate), snmpBitrateView("", &r->rxRate)));
  loadForm();
}

SnmpQueueDialog::SnmpQueueDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, false, false) {
  auto* r = static_cast<SnmpQueue*>(editObject());
  Form* f = form();
  if (!f || !r)
    return;
  snmpAddAge(f, r, session);
  // Both go through the network view, as the route's destination does, so each address needs its
  // mask as the adjacent member.
  f->addView(createNetworkInfoView("Target Address", &r->src));
  f->addView(createNetworkInfoView("Destination", &r->dst));
  f->addView(snmpInterfaceView("Interface", &r->iface, r, session, "all"));
  f->addView(snmpPair(snmpBytesView("Bytes tx", &r->bytesOut), snmpBytesView("", &r->bytesIn)));
  f->addView(snmpPair(createIntegerInfoView("Packets tx", &r->packetsOut, 10),
                      createIntegerInfoView("", &r->packetsIn, 10)));
  loadForm();
}
