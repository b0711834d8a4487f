// The wizard page: an add wizard against a monitoring server (logged in as the list panel page
// is: --server ADDR:PORT, ZORV_MODE, ZORV_USER, ZORV_PASSWORD), on X11.
//   --kind device|network|submap|link   the wizard
//   --map NAME              the map it adds to, at the point (100, 100); the session's element
//                           list is its element mirror
//   --address A.B.C.D       the add-device wizard's address; without --map the wizard without a map
//   --from NAME --to NAME   the add-link wizard's ends: the items of the map showing the device,
//                           network or map of that name
// It prints rect <Back|Next|Cancel> L T R B per button in the wizard's client pixels, page <n> per
// page change, busy <0|1> per busy change, error <text> per error reply and released when the
// wizard let go of itself; on the add-device wizard's page 1, after each busy 0, "services <device>
// <rows> <shown>": the device its services list is limited to, the rows it shows and whether it
// is visible.
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/views/Registrations.h"
#include "client/views/ServiceListPanel.h"
#include "client/wizard/AddDeviceWizard.h"
#include "client/wizard/AddLinkWizard.h"
#include "client/wizard/AddNetworkWizard.h"
#include "client/wizard/SubmapWizard.h"
#include "common/confirm/Confirmer.h"
#include "common/convert/text/AddressText.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/table/Table.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

struct WizardState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<WindowManager> windows;
  ref_ptr<Wizard> wizard;
};
WizardState* wizardState = nullptr;

bool fresh(AMirror* mirror) {
  return mirror && testing_transport::runUntil([mirror] { return mirror->isFresh(); }, 60);
}

void printRects(Wizard* wizard) {
  Toolbar* bar = wizard->toolbar();
  TopWindow* top = wizard->topWindow();
  if (!bar || !top)
    return;
  struct Button {
    int item;
    char const* name;
  } const buttons[] = {
      {Wizard::BackItem, "Back"}, {Wizard::NextItem, "Next"}, {Wizard::CancelItem, "Cancel"}};
  for (Button const& b : buttons) {
    Rect r = bar->itemRect(b.item);
    if (r.isEmpty())
      continue;
    Point at = top->getWindow()->screenToClient(bar->getWindow()->clientToScreen(Point{r.left, r.top}));
    say(std::string("rect ") + b.name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
        std::to_string(at.x + r.right - r.left) + " " + std::to_string(at.y + r.bottom - r.top));
  }
}

// On the add-device wizard's page 1: the services list, the device it is limited to, its rows and
// whether it shows ("services <device> <rows> <shown>").
void printServices() {
  auto* wizard = dynamic_cast<AddDeviceWizard*>(wizardState ? wizardState->wizard.get() : nullptr);
  if (!wizard || wizard->currentIndex() != 1)
    return;
  auto* list = dynamic_cast<ServiceListPanel*>(static_cast<IPanel*>(wizard->services()));
  if (!list) {
    say("services none");
    return;
  }
  auto* window = static_cast<IWindow*>(list->getInterface(iid::window));
  Table* rows = list->table();
  say("services " + std::to_string(int32_t(list->device())) + " " +
      std::to_string(rows ? rows->displayedCount() : 0) + " " + (window && window->isVisible() ? "1" : "0"));
}

// The item of the map that shows the device, network or map of the name.
NetworkMapElement* itemNamed(Session* session, AMirror* elements, NetworkMap* map, std::string const& name) {
  AMirror* shown[] = {session->getMirror<Device>(), session->getMirror<Network>(),
                      session->getMirror<NetworkMap>()};
  for (BaseObject* o = elements->next(nullptr); o && map && !name.empty(); o = elements->next(o)) {
    auto* e = dynamic_cast<NetworkMapElement*>(o);
    if (!e || e->type != 0 || e->mapID != map->getId() || e->itemType > 2 || !shown[e->itemType])
      continue;
    BaseObject* item = shown[e->itemType]->find(e->itemID);
    if (item && item->name() == name.c_str())
      return e;
  }
  return nullptr;
}

void setup(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("wizard", *info))
    return;
  wizardState = new WizardState;
  wizardState->addRef();
  wizardState->session = new Session;
  if (!sampler::loginSession(wizardState->session.get(), *info))
    return;
  Session* session = wizardState->session.get();
  session->setConfirmer(new Confirmer(session));
  // The program's start-up registrations: among them the add-device wizard's services page.
  registerClientViews();
  wizardState->windows = createWindowManager();
  session->setWindowManager(wizardState->windows);
  AMirror* maps = session->getMirror<NetworkMap>();
  AMirror* elements = session->getMirror<NetworkMapElement>();
  if (!fresh(session->getMirror<Device>()) || !fresh(maps) || !fresh(elements)) {
    std::fprintf(stderr, "guisampler: the devices, maps or elements did not arrive\n");
    return;
  }
  NetworkMap* map = nullptr;
  std::string mapName = sampler::pageOption("--map");
  for (BaseObject* o = maps->next(nullptr); o && !mapName.empty(); o = maps->next(o)) {
    if (o->name() == mapName.c_str())
      map = dynamic_cast<NetworkMap*>(o);
  }
  if (!mapName.empty() && !map) {
    std::fprintf(stderr, "guisampler: no map named %s\n", mapName.c_str());
    return;
  }
  uint32_t address = 0;
  std::string text = sampler::pageOption("--address");
  if (!text.empty() && !parseIpv4Address(string_view(text.data(), text.size()), address)) {
    std::fprintf(stderr, "guisampler: --address %s is no IPv4 address\n", text.c_str());
    return;
  }
  std::string kind = sampler::pageOption("--kind");
  Point point{100, 100};
  if (kind == "device") {
    wizardState->wizard = new AddDeviceWizard(session, map ? elements : nullptr, point, map, address);
  } else if (kind == "network" && map) {
    wizardState->wizard = new AddNetworkWizard(session, elements, point, map);
  } else if (kind == "submap" && map) {
    wizardState->wizard = new SubmapWizard(session, elements, point, map);
  } else if (kind == "link" && map) {
    std::string fromName = sampler::pageOption("--from");
    std::string toName = sampler::pageOption("--to");
    NetworkMapElement* from = itemNamed(session, elements, map, fromName);
    NetworkMapElement* to = itemNamed(session, elements, map, toName);
    if (!from || !to) {
      std::fprintf(stderr, "guisampler: no item on the map for %s\n", (from ? toName : fromName).c_str());
      return;
    }
    wizardState->wizard = new AddLinkWizard(session, elements, map, from, to);
  } else {
    std::fprintf(stderr,
                 "guisampler: --kind %s is not available (device, or network, submap or link with --map)\n",
                 kind.c_str());
    return;
  }
  Wizard* wizard = wizardState->wizard;
  Wizard::Observer observer;
  observer.page = [](int index) { say("page " + std::to_string(index)); };
  observer.busy = [](bool busy) {
    say(std::string("busy ") + (busy ? "1" : "0"));
    if (!busy)
      printServices();
  };
  observer.error = [](string const& error) { say("error " + std::string(error.c_str())); };
  observer.released = [] { say("released"); };
  wizard->setObserver(observer);
  say("page " + std::to_string(wizard->currentIndex()));
  if (TopWindow* top = wizard->topWindow()) {
    top->getWindow()->setRect(nullptr, Rect(120, 120, 620, 520), 0);
    top->getWindow()->show(true);
    top->layout();
  }
  platform::pumpUntilIdle();
  printRects(wizard);
}

void exit() {
  if (!wizardState)
    return;
  if (wizardState->wizard && !wizardState->wizard->isClosed())
    wizardState->wizard->close();
  wizardState->wizard = nullptr;
  if (wizardState->windows)
    wizardState->windows->closeAll();
  if (wizardState->session) {
    wizardState->session->disconnect();
    wizardState->session->setWindowManager(nullptr);
  }
  wizardState->windows = nullptr;
  wizardState->release();
  wizardState = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"wizard", 300, 200, setup, nullptr, exit, true});
