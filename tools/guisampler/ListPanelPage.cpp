// The list panel page: a ListPanel with the default feature bits over the devices of a monitoring
// server, "Name" its first column (the rows sorted by it), and a registered "Device" settings
// window derived from the object window with the rows "Name" and "Comment". It connects to
// --server ADDR:PORT (TLS; ZORV_MODE=plain for a plain connection) as ZORV_USER (admin) with
// ZORV_PASSWORD, waits until the devices are fresh and prints
//   rect table L T R B      the table's client area in the page's pixels
// and with --trace
//   window <title>          as a settings window opens
//   sent <command> <ids>    per batch the panel or a window hands to the server (the command as
//                           set, remove, move, copy or paste; the ids joined by commas, - for none)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "client/object/ObjectWindow.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ListPanel.h"
#include "client/panel/ViewRegistry.h"
#include "common/confirm/Confirmer.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/view/EditViews.h"
#include "gui/view/IView.h"
#include "gui/window/WindowManager.h"
#include "message/Ids.h"
#include "message/tests/LoopWait.h"
#include "platform/Display.h"
#include "platform/Loop.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The session's confirmer, telling the trace what each batch sends.
class TracingConfirmer final : public Confirmer {
 public:
  explicit TracingConfirmer(Session* session) : Confirmer(session) {}
  void begin(EventListener* listener, Done const& done) override {
    command_.clear();
    ids_.clear();
    Confirmer::begin(listener, done);
  }
  void add(AMirror* mirror, uint32_t command, BaseObject* object, uint32_t extra) override {
    if (command_.empty())
      command_ = command == ob::CMD_SETOBJ      ? "set"
                 : command == ob::CMD_ADDOBJ    ? "add"
                 : command == ob::CMD_REMOVEOBJ ? "remove"
                 : command == ob::CMD_MOVEOBJ   ? "move"
                                                : std::to_string(command);
    if (object)
      ids_ += (ids_.empty() ? "" : ",") + std::to_string(object->getId());
    Confirmer::add(mirror, command, object, extra);
  }
  void commit() override {
    trace(command_);
    Confirmer::commit();
  }
  void commitAsk(IWindow* parent) override {
    trace(command_);
    Confirmer::commitAsk(parent);
  }
  void commitCopy() override {
    trace("copy");
    Confirmer::commitCopy();
  }
  void paste(IXmlStore* store, uint32_t target, bool (*accepts)(ObjectInterface const*)) override {
    command_ = "paste";
    Confirmer::paste(store, target, accepts);
  }

 private:
  void trace(std::string const& command) {
    if (sampler::tracing())
      say("sent " + (command.empty() ? std::string("-") : command) + " " + (ids_.empty() ? "-" : ids_));
  }
  std::string command_;
  std::string ids_;
};

// The sampler's settings window of a device: "Name" and "Comment".
class DeviceWindow final : public ObjectWindow {
 public:
  DeviceWindow(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
      : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
    auto* device = static_cast<Device*>(editObject());
    if (Form* f = form()) {
      f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(device)), 1, 255));
      f->addView(createTextView("Comment", &device->customField1, 0, 255));
    }
    loadForm();
    if (sampler::tracing() && topWindow())
      say("window " + std::string(topWindow()->getWindow()->getText().c_str()));
  }
};

ref_ptr<IBase> makeDeviceWindow(IWindow* parent, Session* session, IBase* context, ObjectArray* objects) {
  auto* mirror = dynamic_cast<AMirror*>(context);
  if (!mirror || !objects || objects->empty())
    return nullptr;
  return ref_ptr<IBase>(new DeviceWindow(parent, session, mirror, objects));
}

// The device list: "Name" first, then the standard actions.
class DeviceList final : public ListPanel {
 public:
  DeviceList(IBase* parent, Session* session, AMirror* devices)
      : ListPanel(parent, session, devices, nullptr) {
    addColumn(createTextColumn(&BaseObject::nameMember), "Name", 140, true, false);
    addStandardActions();
  }
  string getTitle() override { return "Devices"; }
};

struct State : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<AMirror> devices;
  ref_ptr<WindowManager> windows;
  ref_ptr<Opener> opener;
  ref_ptr<ListPanel> panel;
};
State* state = nullptr;

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("listpanel", *info))
    return;
  state = new State;
  state->addRef();
  state->session = new Session;
  if (!sampler::loginSession(state->session.get(), *info))
    return;
  Session* session = state->session.get();
  state->devices = session->getMirror<Device>();
  if (!state->devices || !testing_transport::runUntil([] { return state->devices->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the devices did not arrive\n");
    return;
  }
  session->setConfirmer(new TracingConfirmer(session));
  state->windows = createWindowManager();
  session->setWindowManager(state->windows);
  state->opener = new Opener(session, state->windows);
  registerSettingsWindow("Device", &makeDeviceWindow);

  state->panel = new DeviceList(root->window(), session, state->devices);
  // By name, ascending: the outside check finds a device's row from the names.
  state->panel->table()->setSortOrder(vector<uint32_t>{0, 1});
  auto* table = static_cast<IWindow*>(state->panel->table()->getInterface(iid::window));
  IWindow* panelWindow = state->panel->paneWindow();
  auto place = [root, panelWindow, table] {
    static bool printed = false;
    Rect page = root->window()->getClientRect();
    panelWindow->setRect(nullptr, page, 0);
    Rect client = table->getClientRect();
    if (printed || client.isEmpty())
      return;
    printed = true;
    Point topLeft = root->window()->screenToClient(table->clientToScreen(Point{0, 0}));
    say("rect table " + std::to_string(topLeft.x) + " " + std::to_string(topLeft.y) + " " +
        std::to_string(topLeft.x + client.width()) + " " + std::to_string(topLeft.y + client.height()));
  };
  root->onLayout = place;
  place();
  platform::pumpUntilIdle();
}

void exit() {
  if (!state)
    return;
  registerSettingsWindow("Device", SettingsWindowFactory());
  if (state->windows)
    state->windows->closeAll();
  state->panel = nullptr;
  state->opener = nullptr;
  if (state->session) {
    state->session->disconnect();
    state->session->setWindowManager(nullptr);
  }
  state->windows = nullptr;
  state->release();
  state = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"listpanel", 700, 500, setup, nullptr, exit, true});
