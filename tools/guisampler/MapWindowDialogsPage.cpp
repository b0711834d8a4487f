// The map window page's --select, --layout and --discover options (a part of the mapwindow page).
#include "MapWindowDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Page.h"
#include "client/map/DiscoverDialog.h"
#include "client/map/LayoutDialog.h"
#include "client/map/NetMapWindow.h"
#include "client/panel/PanelWindow.h"
#include "common/confirm/Confirmer.h"
#include "common/session/Session.h"
#include "drawing/map/MapNodeDrawable.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"

namespace sampler {

namespace {

void printLine(string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Splits the list at commas and looks each number up as a node of the map. A piece that is not a
// plain number or names no node is reported and skipped, so "12,x,7" still selects 12 and 7 if
// both are nodes.
void selectElements(NetMapWindow* w, std::string const& list) {
  vector<ref_ptr<MapElementDrawable>> chosen;
  std::stringstream ids(list);
  std::string id;
  while (std::getline(ids, id, ',')) {
    char* end = nullptr;
    unsigned long value = std::strtoul(id.c_str(), &end, 10);
    // The empty check matters: for an empty piece strtoul stops at once on the terminator, so *end
    // == 0 alone would accept it as element 0.
    MapNodeDrawable* node = end && *end == 0 && !id.empty() ? w->nodeOfElement(uint32_t(value)) : nullptr;
    if (!node) {
      std::fprintf(stderr, "guisampler: no map item %s\n", id.c_str());
      continue;
    }
    chosen.push_back(ref_ptr<MapElementDrawable>(node));
  }
  // Runs even when nothing was found, which leaves an empty selection.
  w->replaceSelection(chosen);
  w->onSelectionChanged();
  w->invalidateAll();
}

void exportPicture(NetMapWindow* w, char const* name) {
  std::string dir = pageOption("--export");
  if (dir.empty())
    return;
  std::string path = dir + "/" + name;
  // The whole map as the window draws it at its zoom.
  Point size = w->viewExtent();
  // One non-positive side is enough to fall back, first to the map's own extent and then to a
  // fixed size.
  if (size.x <= 0 || size.y <= 0)
    size = w->mapExtent();
  if (size.x <= 0 || size.y <= 0)
    size = Point{900, 640};
  if (!w->saveAs(path.c_str(), export_format::png, size))
    std::fprintf(stderr, "guisampler: cannot write %s\n", path.c_str());
}

void runLayout(NetMapWindow* w, std::string const& mode) {
  if (mode != "all" && mode != "selection") {
    std::fprintf(stderr, "guisampler: --layout wants all or selection, not %s\n", mode.c_str());
    return;
  }
  exportPicture(w, "before.png");
  LayoutDialog::setTrace(&printLine);
  LayoutDialog* dialog = openLayoutDialog(w, mode == "all");
  if (!dialog) {
    LayoutDialog::setTrace(nullptr);
    return;
  }
  // The wait below polls closed(), so the dialog must outlive its own closing.
  ref_ptr<LayoutDialog> keep = dialog;
  if (mode == "selection")
    dialog->start(true);
  // Without a confirmer the wait ends as soon as the dialog has closed.
  Confirmer* confirmer = w->session() ? w->session()->confirmer() : nullptr;
  // Headless the picture is written when the setup returns: the batch must be answered first.
  if (!testing_transport::runUntil(
          [&] { return dialog->closed() && (!confirmer || confirmer->pendingCount() == 0); }, 120))
    std::fprintf(stderr, "guisampler: the layout did not finish\n");
  LayoutDialog::setTrace(nullptr);
  w->invalidateAll();
  // Also written after a timeout, showing the map as far as it got.
  exportPicture(w, "after.png");
}

void runDiscovery(NetMapWindow* w) {
  w->openDiscovery(false);
  WindowManager* manager = w->session() ? sessionWindowManager(w->session()) : nullptr;
  // The cast is unchecked and relies on this window name being used for discovery dialogs only.
  auto* dialog =
      manager ? static_cast<DiscoverDialog*>(manager->find("discover dialog", w->mapId())) : nullptr;
  if (!dialog) {
    std::fprintf(stderr, "guisampler: no discovery dialog\n");
    return;
  }
  // Holds the dialog across the click, since sent() is read afterwards.
  ref_ptr<DiscoverDialog> keep = dialog;
  dialog->toolbar()->click(DiscoverDialog::discoverItem);
  if (dialog->sent())
    printLine("discover sent");
}

}  // namespace

// The selection comes first because a layout of mode "selection" works on it.
void runMapWindowDialogs(NetMapWindow* window) {
  if (!window)
    return;
  std::string select = pageOption("--select");
  if (!select.empty())
    selectElements(window, select);
  std::string layout = pageOption("--layout");
  if (!layout.empty())
    runLayout(window, layout);
  if (!pageOption("--discover").empty())
    runDiscovery(window);
}

}  // namespace sampler
