// The start-up table of the object views: which view stands under which collection type, which
// settings window opens which object type, and the notes window. zorv, the samplers and the tests
// call registerClientViews once before they open anything; nothing is registered by a static
// initialiser, which a static library would drop with the unit nobody calls.
#pragma once

#include "base/IBase.h"
#include "base/RefPtr.h"
#include "client/object/ObjectArray.h"
#include "client/panel/ViewRegistry.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class AMirror;
class IWindow;
class Session;

// One view of the table: the element type of the collections it shows, its factory, whether the
// table of contents lists such collections, and the name of the view's class.
struct ViewTableRow {
  char const* typeName;
  PanelFactory factory;
  bool listed;
  string (*className)();
};

// One settings window of the table: the object type it edits (compared exactly), its factory,
// the name of the window's class, the session's mirror of that type (null when the server has no
// list of it) and a new mirror of the type that is not started (count 0), the context of objects
// made on the spot.
struct WindowTableRow {
  char const* typeName;
  ref_ptr<IBase> (*factory)(IWindow* parent, Session* session, IBase* context, ObjectArray* objects);
  string (*className)();
  AMirror* (*sessionMirror)(Session* session);
  AMirror* (*newMirror)();
};

// Every view and every settings window the table registers, in the table's order.
vector<ViewTableRow> clientViewTable();
vector<WindowTableRow> settingsWindowTable();

// The type views: the table of contents under "Object List" (with its enumeration as what panel
// elements show) and the server configuration's lists.
void registerTypeViews();
// The object lists of the server's collections: "Network", "Link", "Link Type", "Log Entry",
// "Function", "Panel" and the others of the table.
void registerObjectViews();
// The chart collections: "Data Source", "Chart Line" and "Chart".
void registerChartViews();
// The devices, their groups and their types.
void registerDeviceViews();
// The stored files ("File") and the MIB ("Mib Node" listed, "Mib Module" not), and the font
// fields' opener of the stored fonts.
void registerFileAndMibViews();
// The network maps and the map window for "Network Map Element" collections.
void registerMapViews();
// The panels shown inside panel elements.
void registerPanelViews();
// The settings windows of the table and the notes window.
void registerViewSettingsWindows();
// The client's classes of "Device", "Service", "File", "Tool", "Discover Info", "Function" and
// "Network Map" in the session's class table: every session mirrors those lists with them,
// whatever class is asked for first.
void registerClientClasses();
// All of the above, the device tooltip of object columns, the wizards' and the tools' device
// services, and the type names the template variables show; running it again changes nothing.
void registerClientViews();
