// Which variables each list offers and how each shows its field. Lists read through "First"
// show one element, "CommaList" joins with ", ", "Column" with CR LF; mapper variables show the
// names of the objects of another list that refer to the object.
#include "common/template/BuildTemplateVariables.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TextConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/snmp/OidConvertor.h"
#include "common/snmp/SnmpConvertors.h"
#include "common/types/ClientService.h"
#include "common/types/Device.h"
#include "common/types/QendrovaInterface.h"
#include "runtime/Ostream.h"

namespace {

// Builds the lists of named variables that templates can refer to, pairing each name with a field
// of a class and a convertor that turns the field into text. buildTemplateVariables creates the
// empty lists and runs one Builder over them; each add method first sets the class, then adds that
// class's variables through the private helpers. The helpers depend on the class set last, so one
// list can take several classes in turn. Variables about related objects draw on the source lists
// that the Builder holds. A variable that cannot be added is reported and the build goes on.
IConvertor* text() {
  return newTextConvertor(0, 0xFFFFFFFF);
}
IConvertor* number() {
  return newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF);
}

// Set by the client at start; read by every later build.
TemplateTypeNames& typeNames() {
  // Made on first use, so a call during static initialization finds it ready; until names are set,
  // its three tables are null.
  static TemplateTypeNames names;
  return names;
}

// The name of a type number from the table, the number itself for one the table does not name.
IConvertor* typeName(IEnum* (*names)()) {
  // Called at each build and not kept. Both a missing function and a function that returns null
  // lead to the plain number.
  IEnum* entries = names ? names() : nullptr;
  return entries ? newEnumNumberConvertor(entries, 10, 0, 0xFFFFFFFF) : number();
}

// The position is the number shown: up is 1, down 2 and testing 3, as SNMP numbers interface
// states. The null marks the end, since no length is passed along.
char const* const interfaceStatusNames[] = {"", "up", "down", "testing", nullptr};

class Builder {
 public:
  // The lists are held by reference count while the builder lives. Null ones become empty lists
  // here, so the add methods use them without checking.
  Builder(TemplateSources const& s, IServerSettings* settings, string const& userName)
      : settings_(settings), userName_(userName) {
    devices_ = orEmpty(s.devices);
    deviceTypes_ = orEmpty(s.deviceTypes);
    services_ = orEmpty(s.services);
    probes_ = orEmpty(s.probes);
    maps_ = orEmpty(s.maps);
    notes_ = orEmpty(s.notes);
    networks_ = orEmpty(s.networks);
  }

  TemplateVariables* newList() { return new TemplateVariables(settings_); }

  // Runs for three lists: the device's own and the two combined ones. Each run makes new
  // convertors and filters.
  void addDevice(TemplateVariables* v) {
    v->setClass(ifaceOf<Device>(), string("Device"));
    field(v, "Name", "sys-name", text());
    // Gives FirstAddress, AddressesCommaList and AddressesColumn. The lambda is there because the
    // convertor takes an argument, while text below can be passed by its name.
    addressLists(v, "Address", "Addresses", "addresses", newU32ListAdapter,
                 [] { return newIpAddressConvertor(true); });
    addressLists(v, "DnsName", "DnsNames", "dnsNames", newStringListAdapter, text);
    own(v, "Lookup", "lookup");
    field(v, "LookupInterval", "lookupInterval", number());
    addressLists(
        v, "MacAddress", "MacAddresses", "macs", [] { return newFixedSizeListAdapter(6); },
        newMacAddressConvertor);
    own(v, "MacLookup", "macLookup");
    field(v, "UserName", "user", text());
    // "Device.Password" is left out: a device's password never expands into a text.
    field(v, "Type", "typeID", newSelectionConvertor(deviceTypes_));
    field(v, "CustomField1", "customField1", text());
    field(v, "CustomField2", "customField2", text());
    field(v, "CustomField3", "customField3", text());
    field(v, "ServicesCount", "servicesCount", number());
    own(v, "Status", "status");
    // Service status numbers of unknown, up, unstable, down and acked.
    static char const* const kinds[] = {"Unknown", "Up", "Unstable", "Down", "Acked"};
    // Parallel to kinds and counters, and not in rising order: k = 2 is "Unstable", which filters
    // for status 4 and reads servicesUnstable. A change to one array must be made in all three.
    static uint32_t const statuses[] = {0, 1, 4, 2, 3};
    static char const* const counters[] = {"servicesUnknown", "servicesUp", "servicesUnstable",
                                           "servicesDown", "servicesAcked"};
    ObjectInterface* service = ifaceOf<ClientService>();
    for (unsigned k = 0; k < 5; ++k) {
      // Narrows the services to one status; the mapper then picks from these the ones whose
      // deviceID is this device's sys-id and shows their probeID through the list of probes.
      ref_ptr<IEnum> withStatus = filterEnum(services_, filterEquals(access(service, "status"), statuses[k]));
      field(v, concat("Services", kinds[k]), "sys-id",
            newFastMapperConvertor(devices_, withStatus, access(service, "deviceID"),
                                   access(service, "probeID"), newSelectionConvertor(probes_), false, false));
    }
    // The counts come from counter fields of the device itself, not from the filtered lists, so
    // they do not depend on the services source.
    for (unsigned k = 0; k < 5; ++k)
      field(v, concat(concat("Services", kinds[k]), "Count"), counters[k], number());
    notesOf(v, devices_);
    // Here the device holds the references itself, as a list of map numbers, so a list convertor
    // is enough and no mapper is needed.
    field(v, "NetMaps", "netMapIDs",
          newListConvertor(newU32ListAdapter(), newSelectionConvertor(maps_), false, false, false));
    // The first text stands for true, the second for false, as with the router interface's flags
    // further down.
    field(v, "Qen", "qendrova", newBoolConvertor("yes", "no"));
    field(v, "QenVersion", "qenVersion", text());
    field(v, "QenArchitecture", "qenArch", text());
    // Goes through the plain text convertor, unlike the other CommaList variables: nothing is
    // joined here.
    field(v, "QenPackagesCommaList", "qenPackages", text());
  }

  void addDeviceType(TemplateVariables* v) {
    v->setClass(ifaceOf<DeviceType>(), string("DeviceType"));
    field(v, "Name", "sys-name", text());
    field(v, "Url", "url", text());
    notesOf(v, deviceTypes_);
  }

  void addService(TemplateVariables* v) {
    v->setClass(ifaceOf<ClientService>(), string("Service"));
    field(v, "ProbeTimeout", "probeTimeout", number());
    field(v, "ProbeInterval", "probeInterval", number());
    own(v, "Status", "status");
    field(v, "ProblemDescription", "problemDescription", text());
    field(v, "TimeSinceChanged", "timeSinceChanged", newAgeConvertor(nullptr));
    field(v, "TimeLastUp", "timeLastUp", newTimeIntervalConvertor(0, 0xFFFFFFFF, 1));
    field(v, "TimeLastDown", "timeLastDown", newTimeIntervalConvertor(0, 0xFFFFFFFF, 1));
    notesOf(v, services_);
    // Members of the client's own service class: a plain Service shows "?".
    add(v, v->addField(string("TimeUp"), newAgeConvertor(nullptr), [](BaseObject* o) -> void* {
      // The cast gives null for an object of another class and for a null object, so no member
      // address is formed then. Otherwise the convertor gets the address of the member itself,
      // whose type has to be the one it reads.
      auto* s = dynamic_cast<ClientService*>(o);
      return s ? &s->timeUp : nullptr;
    }));
    add(v, v->addField(string("TimeDown"), newAgeConvertor(nullptr), [](BaseObject* o) -> void* {
      auto* s = dynamic_cast<ClientService*>(o);
      return s ? &s->timeDown : nullptr;
    }));
  }

  void addProbe(TemplateVariables* v) {
    v->setClass(ifaceOf<Probe>(), string("Probe"));
    field(v, "Name", "sys-name", text());
    // The table function is read from the shared names now, so names set after this build do not
    // reach these variables.
    field(v, "Type", "typeID", typeName(typeNames().probeTypes));
    notesOf(v, probes_);
  }

  void addNetwork(TemplateVariables* v) {
    v->setClass(ifaceOf<Network>(), string("Network"));
    field(v, "Name", "sys-name", text());
    // The same field and element convertor serve both subnet variables; only the first flag
    // differs, false for the comma list and true for the column.
    field(v, "SubnetsCommaList", "subnets",
          newListConvertor(newU32PairListAdapter(), newNetworkAddressConvertor(true, true), false, false,
                           false));
    field(v, "SubnetsColumn", "subnets",
          newListConvertor(newU32PairListAdapter(), newNetworkAddressConvertor(true, true), true, false,
                           false));
    field(v, "NetMap", "netMapID", newSelectionConvertor(maps_));
    notesOf(v, networks_);
  }

  void addNetMap(TemplateVariables* v) {
    v->setClass(ifaceOf<NetworkMap>(), string("NetMap"));
    field(v, "Name", "sys-name", text());
    own(v, "Status", "status");
    // The loop below uses the position itself as the device status, so the order here is fixed: k
    // = 2 filters for status 2 and fills DevicesPartiallyDown. Service statuses are numbered
    // differently, which is why addDevice needs a table of its own.
    static char const* const kinds[] = {"Unknown", "Up", "PartiallyDown", "Down", "Acked"};
    static char const* const counters[] = {"devicesUnknown", "devicesUp", "devicesPartiallyDown",
                                           "devicesDown", "devicesAcked"};
    ObjectInterface* device = ifaceOf<Device>();
    for (unsigned k = 0; k < 5; ++k) {
      ref_ptr<IEnum> withStatus = filterEnum(devices_, filterEquals(access(device, "status"), k));
      // The reference runs from device to map, and netMapIDs holds several numbers. The last flag
      // is true in this mapper alone; the others compare a field holding a single number.
      field(v, concat("Devices", kinds[k]), "sys-id",
            newFastMapperConvertor(maps_, withStatus, access(device, "netMapIDs"), access(device, "sys-name"),
                                   text(), false, true));
    }
    field(v, "DevicesCount", "devicesCount", number());
    for (unsigned k = 0; k < 5; ++k)
      field(v, concat(concat("Devices", kinds[k]), "Count"), counters[k], number());
    notesOf(v, maps_);
  }

  void addSnmpInterface(TemplateVariables* v) {
    v->setClass(ifaceOf<SnmpInterface>(), string("Interface"));
    field(v, "Name", "sys-name", text());
    field(v, "Index", "ifIndex", number());
    field(v, "Mtu", "mtu", number());
    // Each pair is the variable's name, then the field's name. The octet rates are not among them:
    // they are added below as InBitRate and OutBitRate, through the bit rate convertor.
    static char const* const counters[][2] = {
        {"InOctets", "inOctets"},
        {"InUnicastPackets", "inUnicastPackets"},
        {"InNonUnicastPackets", "inNonUnicastPackets"},
        {"InDiscards", "inDiscards"},
        {"InErrors", "inErrors"},
        {"InUnknownProtos", "inUnknownProtos"},
        {"OutOctets", "outOctets"},
        {"OutUnicastPackets", "outUnicastPackets"},
        {"OutNonUnicastPackets", "outNonUnicastPackets"},
        {"OutDiscards", "outDiscards"},
        {"OutErrors", "outErrors"},
        {"OutQueueLen", "outQueueLen"},
        {"InUnicastPacketsRate", "inUnicastPacketsRate"},
        {"InNonUnicastPacketsRate", "inNonUnicastPacketsRate"},
        {"InDiscardsRate", "inDiscardsRate"},
        {"InErrorsRate", "inErrorsRate"},
        {"InUnknownProtosRate", "inUnknownProtosRate"},
        {"OutUnicastPacketsRate", "outUnicastPacketsRate"},
        {"OutNonUnicastPacketsRate", "outNonUnicastPacketsRate"},
        {"OutDiscardsRate", "outDiscardsRate"},
        {"OutErrorsRate", "outErrorsRate"},
    };
    for (auto const& c : counters)
      field(v, c[0], c[1], number());
    field(v, "Type", "type", typeName(typeNames().snmpInterfaceTypes));
    field(v, "Speed", "speed", newBitrate64Convertor());
    field(v, "InBitRate", "inOctetsRate", newBitrate64Convertor());
    field(v, "OutBitRate", "outOctetsRate", newBitrate64Convertor());
    field(v, "PhysAddress", "physAddress", newPhysAddrConvertor());
    field(v, "AdminStatus", "adminStatus", newSelectionConvertor(getStringArrayEnum(interfaceStatusNames)));
    field(v, "OperStatus", "operStatus", newSelectionConvertor(getStringArrayEnum(interfaceStatusNames)));
    field(v, "LastChange", "lastChange", newTimeTicksConvertor());
    field(v, "MediaOid", "mediaOid", newOidConvertor(nullptr));
  }

  // Uses the class name "Interface" like addSnmpInterface, and the same variable names where both
  // have the value, so one template can serve both kinds. The two sets go into separate lists,
  // where their names cannot collide.
  void addRouterInterface(TemplateVariables* v) {
    v->setClass(ifaceOf<QendrovaInterface>(), string("Interface"));
    field(v, "Name", "sys-name", text());
    field(v, "Index", "sys-id", number());
    field(v, "Type", "type", typeName(typeNames().routerInterfaceTypes));
    field(v, "Mtu", "mtu", number());
    field(v, "Speed", "speedBps", newBitrate64Convertor());
    field(v, "InBitRate", "answRxB", newBitrate64Convertor());
    field(v, "OutBitRate", "answTxB", newBitrate64Convertor());
    field(v, "PhysAddress", "hwaddr", newMacAddressConvertor());
    // The field says the opposite of the variable's name, so the texts are turned round: true
    // gives "disabled", false "enabled".
    field(v, "AdminStatus", "disabled", newBoolConvertor("disabled", "enabled"));
    field(v, "OperStatus", "running", newBoolConvertor("up", "down"));
    field(v, "InUnicastPacketsRate", "answRxP", number());
    field(v, "OutUnicastPacketsRate", "answTxP", number());
  }

  void addAdmin(TemplateVariables* v) {
    // There is no object class behind these variables, so field and own have nothing to look up
    // here; the value is the user name given to the builder.
    v->setClass(nullptr, string("Admin"));
    // The login password is no variable: expanded into a tool's command line it would be
    // readable by every local user.
    v->addVariable(new SConvertor(string("Admin.Name"), userName_));
  }

 private:
  static IEnum* orEmpty(IEnum* e) { return e ? e : emptyEnum(); }
  static string concat(char const* a, char const* b) {
    string s(a);
    s.append(b);
    return s;
  }
  static string concat(string const& a, char const* b) {
    string s(a);
    s.append(b);
    return s;
  }
  // The field is looked up by name once, at build time; filters and mappers are handed its
  // accessor instead of the name.
  static MemberAccess access(ObjectInterface* iface, char const* name) {
    ObjectProperty* p = iface->find(name);
    return p ? p->access : nullptr;
  }
  // A missing variable costs only itself: the message names the class, and the rest of the list is
  // still built.
  void add(TemplateVariables* v, bool added) {
    if (!added)
      cout << "buildTemplateVariables: a variable of " << v->currentClass() << " is missing\n";
  }
  void field(TemplateVariables* v, string const& name, char const* fieldName, IConvertor* convertor) {
    add(v, v->addNamedField(name, fieldName, convertor));
  }
  // The variable with the field's own convertor (a selection of the field's value names).
  void own(TemplateVariables* v, char const* name, char const* fieldName) {
    ObjectInterface* c = v->currentClassIface();
    // Needs setClass to have run with a class. Without one, or when the class lacks the field,
    // nothing is added and the variable is reported as missing.
    ObjectProperty* p = c ? c->find(fieldName) : nullptr;
    add(v, p && v->addNamedField(string(name), fieldName, p->convertor.get()));
  }
  // First<one>, <many>CommaList and <many>Column over a list field.
  template <class Adapter, class Element>
  void addressLists(TemplateVariables* v, char const* one, char const* many, char const* fieldName,
                    Adapter adapter, Element element) {
    // adapter and element are called again for each of the three variables, so no two share a
    // convertor. The flags choose the form: the second true gives the first element only, the
    // first true gives the column.
    field(v, concat("First", one), fieldName, newListConvertor(adapter(), element(), false, true, false));
    field(v, concat(many, "CommaList"), fieldName,
          newListConvertor(adapter(), element(), false, false, false));
    field(v, concat(many, "Column"), fieldName, newListConvertor(adapter(), element(), true, false, false));
  }
  // NotesCommaList and NotesColumn: the notes whose "objID" is the object's id.
  void notesOf(TemplateVariables* v, IEnum* targets) {
    ObjectInterface* note = ifaceOf<Note>();
    // Round 0 adds NotesCommaList and round 1 NotesColumn; they differ in the name and the column
    // flag.
    for (int column = 0; column < 2; ++column) {
      field(v, string(column ? "NotesColumn" : "NotesCommaList"), "sys-id",
            newFastMapperConvertor(targets, notes_, access(note, "objID"), access(note, "sys-name"),
                                   newSingleLineTextConvertor(), column == 1, false));
    }
  }

  ref_ptr<IServerSettings> settings_;
  string userName_;
  ref_ptr<IEnum> devices_;
  ref_ptr<IEnum> deviceTypes_;
  ref_ptr<IEnum> services_;
  ref_ptr<IEnum> probes_;
  ref_ptr<IEnum> maps_;
  ref_ptr<IEnum> notes_;
  ref_ptr<IEnum> networks_;
};

}  // namespace

// Copies the three function pointers. They are called only when a set is built, so this has to
// come before the first build that should show names.
void setTemplateTypeNames(TemplateTypeNames const& names) {
  typeNames() = names;
}

ref_ptr<TemplateVariableSet> buildTemplateVariables(TemplateSources const& sources, IServerSettings* settings,
                                                    string const& userName) {
  Builder b(sources, settings, userName);
  ref_ptr<TemplateVariableSet> set = new TemplateVariableSet;
  // All the lists must exist before the add calls below, which fill them through at().
  for (unsigned i = 0; i < TemplateVariableSet::count; ++i)
    set->lists_[i] = b.newList();
  b.addDevice(set->at(TemplateVariableSet::device));
  b.addDeviceType(set->at(TemplateVariableSet::deviceType));
  b.addService(set->at(TemplateVariableSet::service));
  b.addProbe(set->at(TemplateVariableSet::probe));
  b.addNetwork(set->at(TemplateVariableSet::network));
  b.addNetMap(set->at(TemplateVariableSet::netMap));
  b.addSnmpInterface(set->at(TemplateVariableSet::snmpInterface));
  b.addRouterInterface(set->at(TemplateVariableSet::routerInterface));
  b.addAdmin(set->at(TemplateVariableSet::admin));
  // Several classes share this list. Their variables stay apart by the class prefix, as in
  // "Device.Name" and "DeviceType.Name".
  TemplateVariables* withType = set->at(TemplateVariableSet::deviceWithTypeAndAdmin);
  b.addDevice(withType);
  b.addDeviceType(withType);
  b.addAdmin(withType);
  TemplateVariables* withDevice = set->at(TemplateVariableSet::serviceWithDeviceAndProbe);
  b.addService(withDevice);
  b.addDevice(withDevice);
  b.addDeviceType(withDevice);
  b.addProbe(withDevice);
  return set;
}
