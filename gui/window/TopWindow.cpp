// The main window kept for the whole run, the top-level ancestor of an object, and the toolkit's
// side of common's service seam.
#include "gui/window/TopWindow.h"

#include "base/Assert.h"
#include "base/RefPtr.h"
#include "gui/control/MessageDialog.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/transfer/PlatformClipboard.h"

namespace {

IWindow* topWindow = nullptr;

class TopWindowService final : public ITopWindowService {
 public:
  IWindow* getTopWindow() override { return topWindow; }
};

}  // namespace

void setTopWindow(IWindow* window) {
  if (window)
    window->addRef();  // kept until the process ends
  topWindow = window;
}

IWindow* getParentWindow(IBase* object) {
  auto* w = object ? static_cast<IWindow*>(object->getInterface(iid::window)) : nullptr;
  ZORV_ASSERT(w);
  for (IWindow* parent = w->getParent(); parent && parent->getHandle() && parent->isChild(w);
       parent = w->getParent())
    w = parent;
  return w;
}

void installToolkitServices() {
  static TopWindowService topWindowService;
  installTopWindowService(&topWindowService);
  installClipboard();
  installMessageDialogs();
  // The drawing base's exports and the object tables ask for files through them.
  (void)getToolkitFileDialogs();
}
