// The panel page: the login panel of a monitoring server in a panel window of its own (its canvas
// 600x400), as openPanelWindow opens it. It connects to --server ADDR:PORT (TLS; ZORV_MODE=plain
// for a plain connection) as ZORV_USER (admin) with ZORV_PASSWORD, asks the server for the login
// panel and opens it, then prints
//   window <title>                the panel window's title, once open
//   client canvas L T R B         the canvas in the panel window's client pixels
// and with --trace, after every layout of the panel's tree,
//   leaf <element id> L T R B <title>         per leaf, in tree order
//   button <element id> <number> L T R B      per title-bar button the leaf offers
// and per panel command sent
//   sent panel <command> <element>
// The page's own frame shows nothing; closing it ends the run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "SamplerTrace.h"
#include "base/BaseContext.h"
#include "client/panel/AllObjects.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelView.h"
#include "client/panel/PanelWindow.h"
#include "client/views/Registrations.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string rectText(Rect const& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// A session that learns its login panel the way the program's session does, by asking.
class PanelPageSession final : public Session {
 public:
  void setLoginPanel(uint32_t id) { loginPanelId_ = id; }
};

struct PanelPageState : public RefCounted {
  ref_ptr<PanelPageSession> session;
  ref_ptr<IEnum> objects;
  ref_ptr<WindowManager> windows;
  ref_ptr<PanelView> view;
  ref_ptr<IBase> loginRequest;
  uint32_t loginPanel = BaseObject::noId;
  bool answered = false;
  bool placed = false;
};
PanelPageState* panelPage = nullptr;

IEnum* panelPageObjects(Session*) {
  return panelPage ? panelPage->objects.get() : nullptr;
}

WindowManager* panelPageWindows(Session*) {
  return panelPage ? panelPage->windows.get() : nullptr;
}

void traceLayout() {
  PanelView* view = panelPage->view;
  for (PanelLeaf* leaf : view->leaves()) {
    std::string id = std::to_string(int32_t(leaf->element()->getId()));
    say("leaf " + id + " " + rectText(leaf->lastRect()) + " " + std::string(leaf->titleText().c_str()));
    paneltree::TitleLayout const& layout = leaf->titleLayout(leaf->lastRect());
    for (int b = 0; b < paneltree::buttonCount; ++b) {
      if (b != paneltree::gap && (layout.shown & paneltree::buttonBit(b)))
        say("button " + id + " " + std::to_string(b) + " " + rectText(layout.buttons[b]));
    }
  }
}

// The panel window's client area made 600x400, and the canvas's place in it printed once.
void placePanelWindow() {
  IWindow* canvas = panelPage->view->canvas();
  IWindow* frame = getParentWindow(static_cast<IPanel*>(panelPage->view.get()));
  if (!canvas || !frame)
    return;
  if (!panelPage->placed) {
    panelPage->placed = true;
    Rect r = frame->getRect();
    Point size = frame->clientToWindowSize(Point{600, 400});
    frame->setRect(nullptr, Rect(r.left, r.top, r.left + size.x, r.top + size.y), 0);
    frame->layout();
  }
  Point topLeft = frame->screenToClient(canvas->clientToScreen(Point{0, 0}));
  Rect client = canvas->getClientRect();
  say("client canvas " +
      rectText(Rect(topLeft.x, topLeft.y, topLeft.x + client.width(), topLeft.y + client.height())));
}

void setup(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  // The panels shown inside panel elements are the start-up table's, as in the program.
  registerPanelViews();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("panel", *info))
    return;
  panelPage = new PanelPageState;
  panelPage->addRef();
  panelPage->session = new PanelPageSession;
  if (!sampler::loginSession(panelPage->session.get(), *info))
    return;
  PanelPageSession* session = panelPage->session;
  AMirror* panels = session->getMirror<Panel>();
  AMirror* elements = session->getMirror<PanelElement>();
  if (!panels || !elements ||
      !testing_transport::runUntil([&] { return panels->isFresh() && elements->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the panel lists did not arrive\n");
    return;
  }
  ob::message ask;
  ask.set<ob::U32Array>(ob::SYS_TO, panels->path());
  ask.set<ob::U32>(ob::SYS_CMD, 3);
  ask.set<ob::Bool>(FIELD_COMMAND_FLAG, true);
  panelPage->loginRequest = session->request(ask, [](ob::message const& reply) {
    panelPage->answered = true;
    panelPage->loginPanel = reply.get<ob::U32>(0x10040c, BaseObject::noId);
  });
  if (!testing_transport::runUntil([] { return panelPage->answered; }, 60)) {
    std::fprintf(stderr, "guisampler: the server named no login panel\n");
    return;
  }
  session->setLoginPanel(panelPage->loginPanel);
  panelPage->objects = createEnumUnion(session->rootMirror(), panels);
  setAllObjectsFactory(&panelPageObjects);
  panelPage->windows = new WindowManager;
  setSessionWindowManagerLookup(&panelPageWindows);
  IPanel* opened = openPanelWindow(session, panelPage->loginPanel);
  panelPage->view = dynamic_cast<PanelView*>(opened);
  if (!panelPage->view) {
    std::fprintf(stderr, "guisampler: panel %u did not open\n", panelPage->loginPanel);
    return;
  }
  if (IWindow* frame = getParentWindow(static_cast<IPanel*>(panelPage->view.get())))
    say("window " + std::string(frame->getText().c_str()));
  if (sampler::tracing()) {
    panelPage->view->setLayoutTrace(traceLayout);
    panelPage->view->setCommandTrace([](uint32_t command, uint32_t element) {
      say("sent panel " + std::to_string(command) + " " + std::to_string(int32_t(element)));
    });
  }
  placePanelWindow();
  panelPage->view->redraw();
}

void exit() {
  if (!panelPage)
    return;
  if (panelPage->view) {
    panelPage->view->setLayoutTrace(nullptr);
    panelPage->view->setCommandTrace(nullptr);
  }
  panelPage->view = nullptr;
  if (panelPage->windows)
    panelPage->windows->closeAll();
  setSessionWindowManagerLookup(nullptr);
  setAllObjectsFactory(nullptr);
  panelPage->windows = nullptr;
  panelPage->objects = nullptr;
  panelPage->loginRequest = nullptr;
  if (panelPage->session)
    panelPage->session->disconnect();
  panelPage->release();
  panelPage = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"panel", 200, 100, setup, nullptr, exit});
