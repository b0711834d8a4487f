// The start-up table against the full list of views and settings windows the client has: each
// name once, listed or not, with its class; every view made by the registry over a collection of
// the test server is of the table's class, and every settings window the opener makes too. Names
// whose class is still being built elsewhere are a known list that only shrinks.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/Registrations.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "support/ClientPeer.h"

namespace startuptabletest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

struct ViewName {
  char const* type;
  char const* className;
  bool listed;
};

// Every collection type the client shows, its view's class and whether the table of contents
// lists it.
ViewName const allViews[] = {
    {"Object List", "TypePanel", true},
    {"Tool", "ToolListView", true},
    {"History Action", "HistoryActionListView", true},
    {"Snmp Profile", "SnmpProfileListView", false},
    {"Syslog Rule", "SyslogRuleListView", false},
    {"Snmp Trap Rule", "SnmpTrapRuleListView", false},
    {"Network", "NetworkListView", true},
    {"Link", "LinkListView", true},
    {"Link Type", "LinkTypeListView", false},
    {"Service", "ServiceListView", true},
    {"Notification", "NotificationListView", true},
    {"Log Entry", "LogListView", true},
    {"Function", "FunctionListView", true},
    {"Panel", "PanelListView", true},
    {"Probe", "ProbeListView", true},
    {"Data Source", "DataSourceListView", false},
    {"Chart Line", "ChartLineView", true},
    {"Chart", "ChartListView", true},
    {"Device", "DeviceView", true},
    {"Device Group", "DeviceGroupListView", false},
    {"Device Type", "DeviceTypeListView", false},
    {"Mib Node", "MibNodeView", true},
    {"Mib Module", "MibModuleView", false},
    {"File", "FileView", true},
    {"Network Map", "NetworkMapView", true},
    {"Network Map Element", "NetMapWindow", true},
    {"Panel Element", "PanelView", true},
};

// The views whose classes are not in this build yet: each may be missing from the table, nothing
// else may.
std::set<std::string> const viewsToCome = {
    "Tool",         "History Action", "Snmp Profile", "Syslog Rule",  "Snmp Trap Rule", "Service",
    "Notification", "Probe",          "Device",       "Device Group", "Device Type",    "Network Map",
};

struct WindowName {
  char const* type;
  char const* className;
};

// The settings window of each object type the opener opens.
WindowName const allWindows[] = {
    {"Device", "DeviceSettingsDialog"},
    {"Device Group", "DeviceGroupSettingsDialog"},
    {"Device Type", "DeviceTypeSettingsDialog"},
    {"Network", "NetworkSettingsDialog"},
    {"Link", "LinkSettingsDialog"},
    {"Link Type", "LinkTypeSettingsDialog"},
    {"Service", "ServiceSettingsDialog"},
    {"Probe", "ProbeSettingsDialog"},
    {"Notification", "NotificationSettingsDialog"},
    {"Network Map", "MapSettingsDialog"},
    {"Network Map Element", "MapElementSettingsDialog"},
    {"Note", "NoteSettingsDialog"},
    {"Tool", "ToolSettingsDialog"},
    {"Snmp Profile", "SnmpProfileSettingsDialog"},
    {"Chart", "ChartSettingsDialog"},
    {"Chart Line", "ChartLineSettingsDialog"},
    {"Data Source", "DataSourceSettingsDialog"},
    {"Mib Node", "MibNodeSettingsDialog"},
    {"Function", "FunctionSettingsDialog"},
    {"Panel", "PanelSettingsDialog"},
    {"File", "FileSettingsDialog"},
    {"Syslog Rule", "SyslogRuleSettingsDialog"},
    {"Snmp Trap Rule", "SnmpTrapRuleSettingsDialog"},
    {"Snmp Interface", "SnmpInterfaceDialog"},
    {"Snmp Route", "SnmpRouteDialog"},
    {"Snmp Storage", "SnmpStorageDialog"},
    {"Snmp Wireless Station", "SnmpWirelessStationDialog"},
    {"Snmp Registration Table Entry", "SnmpRegistrationEntryDialog"},
    {"Snmp Queue", "SnmpQueueDialog"},
    {"Qendrova File", "QenFileDialog"},
    {"Qendrova Interface", "QenInterfaceDialog"},
    {"Qendrova Ip", "QenIpDialog"},
    {"Qendrova Neighbor", "QenNeighborDialog"},
    {"Qendrova Wireless Registration", "QenWirelessRegistrationDialog"},
    {"Qendrova Simple Queue", "QenSimpleQueueDialog"},
    {"Qendrova Arp", "QenArpDialog"},
    {"Qendrova Route", "QenRouteDialog"},
    // The settings of a map's discovery scans, opened from the map window.
    {"Discover Info", "DiscoverySettingsPanel"},
};

std::set<std::string> const windowsToCome = {
    "Device",
    "Device Group",
    "Device Type",
    "Service",
    "Probe",
    "Notification",
    "Network Map",
    "Network Map Element",
    "Tool",
    "Snmp Profile",
    "Syslog Rule",
    "Snmp Trap Rule",
    "Snmp Interface",
    "Snmp Route",
    "Snmp Storage",
    "Snmp Wireless Station",
    "Snmp Registration Table Entry",
    "Snmp Queue",
};

std::string classOf(IBase* object) {
  int status = 0;
  char* plain = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : typeid(*object).name();
  std::free(plain);
  return name;
}

bool registeredTypeName(char const* name) {
  return TypeRegistry::instance().findType(name) != nullptr;
}

TEST(StartUpTableTest, ViewNamesListedAndClasses) {
  std::map<std::string, ViewName> expected;
  for (ViewName const& v : allViews)
    expected[v.type] = v;
  ASSERT_EQ(expected.size(), 27u);
  std::set<std::string> seen;
  for (ViewTableRow const& row : clientViewTable()) {
    SCOPED_TRACE(row.typeName);
    EXPECT_TRUE(seen.insert(row.typeName).second) << "registered once";
    auto found = expected.find(row.typeName);
    ASSERT_NE(found, expected.end()) << "a collection type of the client";
    EXPECT_EQ(row.listed, found->second.listed);
    EXPECT_EQ(std::string(row.className().c_str()), found->second.className);
  }
  std::vector<std::string> missing;
  for (ViewName const& v : allViews) {
    if (!seen.count(v.type))
      missing.push_back(v.type);
  }
  for (std::string const& name : missing)
    EXPECT_TRUE(viewsToCome.count(name)) << name << " has a view but no row";
  std::string left;
  for (std::string const& name : missing)
    left += (left.empty() ? "" : ", ") + name;
  RecordProperty("views_to_come", left);
}

TEST(StartUpTableTest, WindowNamesAndClasses) {
  registerObjectTypes();
  std::map<std::string, std::string> expected;
  for (WindowName const& w : allWindows)
    expected[w.type] = w.className;
  ASSERT_EQ(expected.size(), 38u);
  registerClientViews();
  std::set<std::string> seen;
  for (WindowTableRow const& row : settingsWindowTable()) {
    SCOPED_TRACE(row.typeName);
    EXPECT_TRUE(seen.insert(row.typeName).second) << "registered once";
    auto found = expected.find(row.typeName);
    ASSERT_NE(found, expected.end()) << "an object type the opener opens";
    EXPECT_EQ(std::string(row.className().c_str()), found->second);
    EXPECT_TRUE(findSettingsWindow(row.typeName)) << "registered with the opener";
  }
  for (WindowName const& w : allWindows) {
    if (!seen.count(w.type))
      EXPECT_TRUE(windowsToCome.count(w.type)) << w.type << " has a window but no row";
  }
  // The router's addresses are "Qendrova Ip" objects; the capitalised spelling names no type.
  EXPECT_TRUE(findSettingsWindow("Qendrova Ip"));
  EXPECT_FALSE(findSettingsWindow("Qendrova IP"));
  EXPECT_TRUE(registeredTypeName("Qendrova Ip"));
  EXPECT_FALSE(registeredTypeName("Qendrova IP"));
}

class StartUpTableServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    frame_ = createTopWindow(nullptr, "table", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->show(true);
  }
  void TearDown() override {
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // The first object of the session's mirror, once fresh.
  template <class T>
  ObjectList* first() {
    AMirror* m = p.session->getMirror<T>();
    if (!m || !runUntil([m] { return m->isFresh(); }))
      return nullptr;
    return dynamic_cast<ObjectList*>(m->next(nullptr));
  }
  // A collection of the type: the server's own list of it, else its first map, chart or panel
  // for the views of one of them, else a list made here.
  ref_ptr<ObjectList> collectionOf(std::string const& type) {
    if (type == "Network Map Element")
      return first<NetworkMap>();
    if (type == "Chart Line")
      return first<Chart>();
    if (type == "Panel Element")
      return first<Panel>();
    AMirror* root = p.session->rootMirror();
    for (BaseObject* o = root->next(nullptr); o; o = root->next(o)) {
      auto* list = dynamic_cast<ObjectList*>(o);
      if (list && list->type == type.c_str())
        return list;
    }
    ref_ptr<ObjectList> made = new ObjectList;
    made->setId(type == "Object List" ? 1 : BaseObject::noId);
    made->type = type.c_str();
    return made;
  }

  ClientPeer p;
  ref_ptr<TopWindow> frame_;
};

TEST_F(StartUpTableServerTest, EachViewIsOfItsClass) {
  for (ViewTableRow const& row : clientViewTable()) {
    SCOPED_TRACE(row.typeName);
    EXPECT_EQ(ViewRegistry::instance()->isListed(row.typeName), row.listed);
    ref_ptr<ObjectList> collection = collectionOf(row.typeName);
    ASSERT_TRUE(collection) << "the server has one";
    ref_ptr<IPanel> view = ViewRegistry::instance()->createView(p.session, frame_, collection);
    ASSERT_TRUE(view);
    EXPECT_EQ(classOf(view), std::string(row.className().c_str()));
    frame_->setCenter(view);
    frame_->getWindow()->layout();
    platform::pumpUntilIdle();
    frame_->setCenter(nullptr);
    platform::pumpUntilIdle();
  }
  // A collection of a type no view shows gets none.
  ref_ptr<ObjectList> unknown = new ObjectList;
  unknown->type = "Nothing Shows This";
  EXPECT_FALSE(ref_ptr<IPanel>(ViewRegistry::instance()->createView(p.session, frame_, unknown)));
}

TEST_F(StartUpTableServerTest, EachSettingsWindowIsOfItsClass) {
  ref_ptr<Opener> opener = new Opener(p.session, p.manager);
  for (WindowTableRow const& row : settingsWindowTable()) {
    SCOPED_TRACE(row.typeName);
    ObjectInterface* type = TypeRegistry::instance().findType(row.typeName);
    ASSERT_TRUE(type) << "an object type";
    // The server's first object of the type, else a new one over a mirror of its own.
    ref_ptr<AMirror> mirror = row.sessionMirror(p.session);
    if (mirror) {
      ASSERT_TRUE(runUntil([&] { return mirror->isFresh(); }));
    }
    BaseObject* object = mirror ? mirror->next(nullptr) : nullptr;
    ref_ptr<BaseObject> fresh;
    if (!object) {
      mirror = row.newMirror();
      fresh = mirror->createObject();
      object = fresh;
    }
    // The opener's own path, with the window it makes kept here.
    SettingsWindowFactory const* registered = findSettingsWindow(row.typeName);
    ASSERT_TRUE(registered);
    SettingsWindowFactory inner = *registered;
    ref_ptr<IBase> made;
    registerSettingsWindow(row.typeName,
                           [inner, &made](IWindow* parent, Session* s, IBase* c, ObjectArray* o) {
                             made = inner(parent, s, c, o);
                             return made;
                           });
    opener->openObject(mirror, object, nullptr);
    registerSettingsWindow(row.typeName, inner);
    ASSERT_TRUE(made) << "opened";
    EXPECT_TRUE(p.manager->raise(row.typeName, object->getId(), false)) << "registered under its type name";
    EXPECT_EQ(classOf(made), std::string(row.className().c_str()));
    made = nullptr;
    p.manager->closeAll();
    platform::pumpUntilIdle();
  }
}

}  // namespace startuptabletest
