// The discovery rows and choices shared by the discovery dialog and the scan entry window.
#include "client/map/DiscoveryRows.h"

#include <iterator>

#include "common/mirror/Mirror.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedListField.h"

namespace {

// Supplies the choices, name lists and form rows for setting up a discovery. The rows are bound to
// the fields of the DiscoverInfo they are given, so that object must outlive their use, while
// their lists come from the session's mirrors, or from an empty enumeration without a session. The
// black list names instead get a new mirror, started by startBlackListNames() and held by its
// caller.
constexpr uint32_t discoveryBlackListPath[] = {20, 34};

}  // namespace

// The number is the value the request stores, the text what the user sees. The null text marks the
// end, since 0 is also a real choice; new entries go before it.
MapEntry const discoveryNamePreferences[] = {{0, "DNS, SNMP, NETBIOS, IP"},
                                             {1, "SNMP, NETBIOS, DNS, IP"},
                                             {2, "DNS, IP"},
                                             {3, "SNMP, IP"},
                                             {4, "NETBIOS, IP"},
                                             {5, "IP"},
                                             {0, nullptr}};
MapEntry const discoveryModes[] = {
    {0, "fast (scan by ping)"}, {1, "reliable (scan each service)"}, {0, nullptr}};

IEnum* mirrorOrEmptyEnum(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

ref_ptr<AMirror> startBlackListNames(Session* session) {
  if (!session)
    return nullptr;
  ref_ptr<Mirror<BaseObject>> names = new Mirror<BaseObject>;
  names->setMessenger(session->messenger());
  names->setName("Black List");
  names->start(vector<uint32_t>(std::begin(discoveryBlackListPath), std::end(discoveryBlackListPath)), false);
  return names.get();
}

void addDiscoveryOptionRows(MapFormRows& rows, DiscoverInfo* d, Session* session) {
  rows.section("Services");
  // The list holds what to leave out, not what to find: DiscoverDialog::fillRequest() copies the
  // configuration's skipped probes into probeIDs. The device types below work the same way.
  rows.row("Services To Discover",
           createExcludeListField("Services To Discover", &d->probeIDs,
                                  mirrorOrEmptyEnum(session ? session->getMirror<Probe>() : nullptr), 10,
                                  session, -1));
  rows.section("Device Types");
  rows.row("Device Types To Discover",
           createExcludeListField("Device Types To Discover", &d->typeIDs,
                                  mirrorOrEmptyEnum(session ? session->getMirror<DeviceType>() : nullptr), 10,
                                  session, -1));
  rows.section("Advanced");
  struct Check {
    char const* label;
    bool* variable;
  };
  // The table can be local because the views are bound to the fields of d, not to the table.
  Check const checks[] = {{"Identify Device Types", &d->typeIdentification},
                          {"Add Networks", &d->addNetworks},
                          {"Add Links", &d->addLinks},
                          {"Layer 2 Structure", &d->layer2},
                          {"PPP Links", &d->ppp},
                          {"Graph Service Poll Times", &d->graphServices},
                          {"Graph Link Bit Rate", &d->graphLinks},
                          {"Add Serviceless", &d->addServiceLess}};
  for (Check const& c : checks)
    rows.row(c.label, createCheckView(c.label, c.variable));
}
