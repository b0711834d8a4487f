// The main page: on X11 the program's real main window, run by the program's GUI loop over the
// views file given with --views (its password key file beside it). Once the connect panel is
// shown it prints "rect edit<N> L T R B" on the screen for each text field of the panel in tab
// order (server, port, user name, password, comment), "rect connect L T R B" for its Connect
// button, then "ready". On the headless display the page only says that it needs X11.
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "client/main/ConnectPanel.h"
#include "client/main/MainWindow.h"
#include "client/main/ViewsFile.h"
#include "common/app/AppContext.h"
#include "gui/control/Label.h"

namespace {

ref_ptr<Timer>* panelWatch = new ref_ptr<Timer>;

// The windows below `window` whose class is `className`, in tab order.
void collectByClass(IWindow* window, const std::string& className, std::vector<IWindow*>& out) {
  for (IWindow* child = window->getFirstChild(); child; child = child->getNextSibling()) {
    if (strcasecmp(child->getClassName().c_str(), className.c_str()) == 0)
      out.push_back(child);
    collectByClass(child, className, out);
  }
}

void printScreenRect(const char* name, IWindow* window, Rect client) {
  Point a = window->clientToScreen(Point{client.left, client.top});
  Point b = window->clientToScreen(Point{client.right, client.bottom});
  std::printf("rect %s %d %d %d %d\n", name, a.x, a.y, b.x, b.y);
}

void watchForPanel() {
  *panelWatch = nullptr;
  MainWindow* main = mainWindow();
  ConnectPanel* panel = main ? main->connectPanel() : nullptr;
  IWindow* pane = panel ? windowOf(panel->pane()) : nullptr;
  std::vector<IWindow*> edits;
  if (pane)
    collectByClass(pane, "EDIT", edits);
  if (!pane || edits.empty() || !panel->toolbar()) {
    *panelWatch = new Timer(200, watchForPanel);
    return;
  }
  for (size_t i = 0; i < edits.size(); ++i)
    printScreenRect(("edit" + std::to_string(i)).c_str(), edits[i], edits[i]->getClientRect());
  printScreenRect("connect", panel->toolbar()->getWindow(),
                  panel->toolbar()->itemRect(ConnectPanel::connectItem));
  std::printf("ready\n");
  std::fflush(stdout);
}

TopWindowFactory* makeMainFactory(const std::string& viewsPath) {
  // The program's context for the run (type registry, traffic counters, data directory); it
  // outlives the loop.
  static AppContext* context = new AppContext;
  std::string directory = viewsPath.empty() ? std::string() : viewsPath.substr(0, viewsPath.rfind('/') + 1);
  if (!directory.empty())
    context->dataDirectory = string(directory.c_str());
  *panelWatch = new Timer(200, watchForPanel);
  return new MainWindowFactory(viewsPath.empty() ? viewsFilePath() : string(viewsPath.c_str()));
}

void setupMain(sampler::SamplerWidget* root) {
  ref_ptr<Label> label = createLabel(root->window(), "the main page runs with --display x11", false);
  if (IWindow* w = windowOf(label))
    w->setRect(nullptr, Rect(4, 4, 316, 24), 0);
}

void exitMain() {
  *panelWatch = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"main", 320, 28, setupMain, nullptr, exitMain, false, makeMainFactory});
