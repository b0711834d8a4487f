// The stand-ins of the object views' MIB helper and two list views, and of
// the server's font store.
#include "client/session/ServiceStandIns.h"

#include "client/panel/AllObjects.h"
#include "client/panel/ListPanel.h"
#include "client/panel/ViewRegistry.h"
#include "common/object/EnumCombinators.h"
#include "common/types/Device.h"
#include "drawing/FontManager.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/view/FontField.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"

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

// Stand-in until the object views' list of object lists: the root list's entries by name, titled
// as that view is.
IPanel* makeStandInListOfLists(Session* session, IBase* parent, ObjectList*) {
  auto* panel = new TitledStandInList(parent, session, session->rootMirror(), "Contents");
  panel->addColumn(createTextColumn(standInName), "Name", 200, true, false);
  panel->addStandardActions();
  return panel;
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

ViewRegistration standInListViews("Object List", &makeStandInListOfLists, true);
ViewRegistration standInDeviceViews("Device", &makeStandInDeviceList, true);

// Stand-in until the object views' enumeration of everything a panel element can show: the root
// list's collections and the panels.
IEnum* standInAllObjects(Session* session) {
  AMirror* root = session ? session->rootMirror() : nullptr;
  AMirror* panels = session ? session->getMirror<Panel>() : nullptr;
  if (!root || !panels)
    return nullptr;
  return createEnumUnion(root, panels);
}

}  // namespace

void installStandInAllObjects() {
  // A factory installed before (the object views', a test's) stays.
  if (AllObjectsFactory before = setAllObjectsFactory(&standInAllObjects))
    setAllObjectsFactory(before);
}

void installStandInFontStore() {
  // An opener installed before (the file views', a test's) stays.
  if (FontField::FontStoreOpener before = FontField::setFontStoreOpener(&openStandInFontStore))
    FontField::setFontStoreOpener(before);
}

void openStandInFontStore(Session* session) {
  auto* manager = session ? static_cast<WindowManager*>(session->windowManager()) : nullptr;
  if (!manager || manager->raise("fonts", 0, true))
    return;
  ref_ptr<TopWindow> frame = createTopWindow(getTopWindow(), "Fonts", nullptr, 0, 0, true, Point{300, 360});
  if (!frame)
    return;
  if (ref_ptr<Table> table = createTable(frame->getWindow())) {
    table->addColumn(createTextColumn(standInName), "Name", 260, true);
    if (FontManager* fonts = getFontManager(session))
      table->setObjects(fonts->getFamilies());
    frame->setCenter(static_cast<IWindowHandler*>(table.get()));
  }
  manager->add(frame, "fonts", 0, nullptr);
}

MibHelper::MibHelper(Session* session) : session_(session) {
  mibNodes_ = session->getMirror<MibNode>();
}
