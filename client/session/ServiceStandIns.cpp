// The stand-ins of the object views' MIB helper and device list.
#include "client/session/ServiceStandIns.h"

#include "client/panel/ListPanel.h"
#include "client/panel/ViewRegistry.h"
#include "common/types/Device.h"
#include "gui/table/ColumnFactories.h"

namespace {

void* standInName(BaseObject* o) {
  return BaseObject::nameMember(o);
}

void* standInAddresses(BaseObject* o) {
  return &static_cast<Device*>(o)->addresses;
}

// A stand-in list titled after the list it shows: the base's "(unknown)" headed every panel,
// named every exported CSV file and headed every print.
class TitledStandInList final : public ListPanel {
 public:
  TitledStandInList(IBase* parent, Session* session, AMirror* collection, string const& title)
      : ListPanel(parent, session, collection, nullptr), title_(title) {}
  string getTitle() override { return title_; }

 private:
  string title_;
};

// The collection's name as the server gives it, else the name of what it lists.
string standInTitle(ObjectList* collection, char const* fallback) {
  return collection && !collection->name().empty() ? collection->name() : string(fallback);
}

// Stand-in until the object views' device list: the devices by name and addresses.
IPanel* makeStandInDeviceList(Session* session, IBase* parent, ObjectList* collection) {
  auto* panel = new TitledStandInList(parent, session, session->getMirror<Device>(),
                                      standInTitle(collection, "Device"));
  panel->addColumn(createTextColumn(standInName), "Name", 160, true, false);
  panel->addColumn(createAddressListColumn(standInAddresses), "Address", 120, true, false);
  panel->addStandardActions();
  return panel;
}

ViewRegistration standInDeviceViews("Device", &makeStandInDeviceList, true);

}  // namespace
