// runGuiLoop and saveViewsAndQuit.
#include "client/main/GuiLoop.h"

#include <cstdlib>
#include <ctime>

#include "base/Debug.h"
#include "base/HandleManager.h"
#include "base/RefPtr.h"
#include "client/main/ViewsFile.h"
#include "gui/window/Focus.h"
#include "gui/window/Persistent.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/Tooltip.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowManager.h"
#include "runtime/Ostream.h"

namespace {

constexpr char const* placementKey = "window-placement";

// The top window of the run, counted until the process ends.
IWindow* runningTop = nullptr;

}  // namespace

int runGuiLoop(TopWindowFactory* factory, OldMessage const& views) {
  HandleManager* loop = HandleManager::instance();
  // Once per process: a second run (the tests run several) would translate every key twice.
  static bool filtersAdded = false;
  if (!filtersAdded) {
    filtersAdded = true;
    loop->addFilter(dialogKeyFilter);
    loop->addFilter(tooltipMessageFilter);
  }
  if (!LoadLibraryW(u"riched20.dll")) {
    cout << "cannot load riched20" << endl;
    return 1;
  }
  if (!LoadLibraryW(u"gdi32.dll")) {
    cout << "cannot load gdi32" << endl;
    return 1;
  }
  InitCommonControls();
  if (OleInitialize(nullptr) < 0)
    cout << "OleInitialize failed" << endl;
  (void)CoInitialize(nullptr);
  std::srand(unsigned(std::time(nullptr)));
  printAllModules(cout);
  installToolkitServices();

  IWindow* top = factory ? factory->create() : nullptr;
  if (!top) {
    // Nothing would ever post the quit message: waiting for it hung the program.
    cout << "ERROR: no top window could be made" << endl;
    return 1;
  }
  if (runningTop)
    runningTop->release();
  runningTop = top;  // the factory's reference, kept for the run
  setTopWindow(top);

  Rect desktop;
  GetWindowRect(GetDesktopWindow(), desktop.asRECT());
  Point size = top->getPreferredSize(-1, -1);
  WINDOWPLACEMENT placement{};
  placement.length = 44;
  placement.showCmd = SW_SHOWNORMAL;
  Point corner{desktop.left + (desktop.width() - size.x) / 2, desktop.top + (desktop.height() - size.y) / 2};
  placement.rcNormalPosition = RECT{corner.x, corner.y, corner.x + size.x, corner.y + size.y};
  if (string const* stored = views.find(placementKey)) {
    WINDOWPLACEMENT read{};
    if (decodePlacement(*stored, &read))
      placement = read;
  }
  Rect r(placement.rcNormalPosition);
  fitRectOnScreen(r, top->getPreferredSize(0, 0), desktop);
  placement.length = 44;
  placement.rcNormalPosition = RECT{r.left, r.top, r.right, r.bottom};
  SetWindowPlacement(top->getHandle(), &placement);

  if (IPersistent* persistent = getPersistent(top))
    persistent->load(views);
  top->update();
  // A control the window focused while it was built keeps the focus (the login form's server
  // field): focused again, the frame passed it on to its first tab stop, the toolbar, and what
  // was typed into the window from the start was lost.
  HWND focus = GetFocus();
  if (!focus || !IsChild(top->getHandle(), focus))
    top->setFocus();

  int code = -1;
  while (code == -1)
    code = loop->runOnce();
  return code;
}

void saveViewsAndQuit(string const& path) {
  OldMessage views;
  if (IWindow* top = runningTop) {
    if (top->getHandle()) {
      if (IPersistent* persistent = getPersistent(top))
        persistent->save(views);
      WINDOWPLACEMENT placement{};
      placement.length = 44;
      if (GetWindowPlacement(top->getHandle(), &placement)) {
        placement.length = 44;
        views.set(placementKey, encodePlacement(placement));
      }
    }
  }
  // A failure is said by the writer; the program ends all the same.
  (void)writeViewsFile(path, views);
  PostQuitMessage(0);
}
