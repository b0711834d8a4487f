// The objects page: the devices of a monitoring server in an object table with the columns
// "Name", "Address" and "Type", a "Type" filter, print and CSV export, and a device id field on
// each row's own id, so that a row's menu offers "Device Settings", which opens the sampler's own
// settings window for "Device" through the opener. It connects to --server ADDR:PORT (TLS;
// ZORV_MODE=plain for a plain connection) as ZORV_USER (admin) with ZORV_PASSWORD and prints
//   rect table L T R B         the table's client area in the page's coordinates
//   rect <tooltip> L T R B     per tool row item (its tooltip may hold blanks)
//   opened Device <id>         when the settings window of a device opens
// and with --trace
//   selected <ids>             after every change of the selection and every search
//   status <n>                 the find bar's status after each search (0 found, 2 not found)
// With --csv FILE the save dialog of "Export CSV" (and of "Print", with ".pdf" added) answers
// FILE at once.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "base/Timer.h"
#include "client/object/FindBar.h"
#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "drawing/FileDialogs.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

void print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The sampler's settings window of a device: a small frame titled with the device's name.
class DeviceSettings : public RefCountedAs<IWindowHandler> {
 public:
  bool create(IWindow* owner, string const& title) {
    window = createCanvasWindow(owner, this, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, false, true);
    if (window)
      window->setText(title);
    return window;
  }
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return Point{240, 120}; }
  ref_ptr<Window> window;
};

// Save dialogs that answer the --csv file (with the format's extension added for other formats)
// from the loop, as real dialogs do.
class AnsweringDialogs final : public IFileDialogs {
 public:
  explicit AnsweringDialogs(std::string path) : path_(std::move(path)) {}
  int32_t saveFile(string const& extension, string const&, string const&, HWND,
                   Listener const& listener) override {
    std::string path = std::string(extension.c_str()) == "csv" ? path_ : path_ + "." + extension.c_str();
    Listener answer = listener;
    string chosen(path.c_str());
    timer_ = new Timer(0, [answer, chosen] { answer(chosen); });
    return ++lastId_;
  }
  void bringToFront(int32_t) override {}
  void cancel(int32_t) override { timer_ = nullptr; }

 private:
  std::string path_;
  ref_ptr<Timer> timer_;
  int32_t lastId_ = 0;
};

struct ObjectsState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<AMirror> devices;
  ref_ptr<AMirror> types;
  ref_ptr<WindowManager> windows;
  ref_ptr<Opener> opener;
  ref_ptr<ObjectTable> table;
  ref_ptr<Subscription> selection;
  ref_ptr<Subscription> findKey;
  ref_ptr<Subscription> findItem;
  // The find bar heard, and the subscription to its requests.
  FindBar* heardBar = nullptr;
  ref_ptr<Subscription> findRequests;

  void onSelection(IEvent*) {
    vector<uint32_t> ids;
    table->table()->getSelectedIds(ids);
    std::string line = "selected";
    for (uint32_t id : ids)
      line += " " + std::to_string(id);
    print(line);
  }
  // After the table's own listener: the bar it made (or none, when it removed the bar).
  void onFindToggled(IEvent*) {
    FindBar* bar = table->findBar();
    if (bar == heardBar)
      return;
    heardBar = bar;
    findRequests = bar ? subscribe(bar, makeListener(this, &ObjectsState::onFindRequest)) : nullptr;
  }
  // After the table searched: what it found (a search selects without the selection event).
  void onFindRequest(FindEvent* event) {
    if (!event->settings()->closeRequested) {
      print("status " + std::to_string(event->settings()->status));
      onSelection(nullptr);
      return;
    }
    heardBar = nullptr;
    findRequests = nullptr;
  }
};
ObjectsState* objects = nullptr;

// An item's rectangle in the page's coordinates.
Rect inPage(sampler::SamplerWidget* root, IWindow* window, Rect r) {
  Point tl = root->window()->screenToClient(window->clientToScreen(Point{r.left, r.top}));
  return Rect(tl.x, tl.y, tl.x + r.width(), tl.y + r.height());
}

void printRect(std::string const& name, Rect r) {
  print("rect " + name + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
        std::to_string(r.right) + " " + std::to_string(r.bottom));
}

void setupObjects(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("objects", *info))
    return;
  objects = new ObjectsState;
  objects->addRef();
  objects->session = new Session;
  if (!sampler::loginSession(objects->session.get(), *info))
    return;
  Session* session = objects->session.get();
  objects->devices = session->getMirror<Device>();
  objects->types = session->getMirror<DeviceType>();
  if (!objects->devices || !objects->types ||
      !testing_transport::runUntil([] { return objects->devices->isFresh() && objects->types->isFresh(); },
                                   60)) {
    std::fprintf(stderr, "guisampler: the device lists did not arrive\n");
    return;
  }
  objects->windows = createWindowManager();
  objects->opener = new Opener(session, objects->windows);
  registerSettingsWindow("Device", [](IWindow* parent, Session*, IBase*, ObjectArray* devices) {
    print("opened Device " + std::to_string(devices->first()->getId()));
    ref_ptr<DeviceSettings> window = new DeviceSettings;
    if (!window->create(parent, devices->first()->name()))
      return ref_ptr<IBase>();
    return ref_ptr<IBase>(window.get());
  });
  std::string csv = sampler::pageOption("--csv");
  if (!csv.empty()) {
    static AnsweringDialogs* dialogs = new AnsweringDialogs(csv);
    setFileDialogs(dialogs);
  }

  ObjectTable* table = objects->table = new ObjectTable(root->window(), session, objects->devices, "Devices");
  table->addColumn(createTextColumn([](BaseObject* o) { return BaseObject::nameMember(o); }), "Name", 160,
                   true, false);
  table->addColumn(createIpListColumn(memberAccess<&DeviceFields::addresses>(), session), "Address", 140,
                   true, false);
  table->addColumn(createEnumColumn(memberAccess<&DeviceFields::typeID>(), objects->types), "Type", 120, true,
                   false);
  table->addFilter("Type", memberAccess<&DeviceFields::typeID>(), objects->types, false);
  table->addDeviceIdField([](BaseObject* o) { return BaseObject::idMember(o); });
  table->addPrintAndExport();
  if (sampler::tracing()) {
    objects->selection =
        subscribe(table->table()->selectionEvent(), makeListener(objects, &ObjectsState::onSelection));
    objects->findKey = subscribe(table->table()->keyEvent('F', ObjectTable::itemFind),
                                 makeListener(objects, &ObjectsState::onFindToggled));
    objects->findItem = subscribe(table->toolbar()->itemEvent(ObjectTable::itemFind),
                                  makeListener(objects, &ObjectsState::onFindToggled));
  }

  Window* pane = table->pane()->getWindow();
  // Printed once the page has its size.
  auto place = [root, pane, table] {
    static bool printed = false;
    pane->setRect(nullptr, root->window()->getClientRect(), 0);
    Window* tableWindow = table->table()->getWindow();
    Rect client = tableWindow->getClientRect();
    if (printed || client.isEmpty())
      return;
    printed = true;
    printRect("table", inPage(root, tableWindow, client));
    struct Item {
      Toolbar* bar;
      int id;
      char const* tooltip;
    } items[] = {
        {table->toolbar(), ObjectTable::itemFind, "Find"},
        {table->toolbar(), ObjectTable::itemPrint, "Print"},
        {table->toolbar(), ObjectTable::itemExportCsv, "Export CSV"},
        {table->columnToolbar(), ObjectTable::itemSelectColumns, "Select Columns"},
    };
    for (Item const& item : items) {
      Rect r = item.bar ? item.bar->itemRect(item.id) : Rect();
      if (!r.isEmpty())
        printRect(item.tooltip, inPage(root, item.bar->getWindow(), r));
    }
  };
  root->onLayout = place;
  place();
  table->table()->reload();
  table->table()->getWindow()->setFocus();
}

void exitObjects() {
  registerSettingsWindow("Device", nullptr);
  setFileDialogs(nullptr);
  if (!objects)
    return;
  objects->selection = nullptr;
  objects->findKey = nullptr;
  objects->findItem = nullptr;
  objects->findRequests = nullptr;
  objects->table = nullptr;
  if (objects->windows)
    objects->windows->closeAll();
  objects->opener = nullptr;
  if (objects->session)
    objects->session->disconnect();
  objects->release();
  objects = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"objects", 700, 500, setupObjects, nullptr, exitObjects, true});
