// The drop targets registered on windows, one per window, and the release of storage media.
// The registry holds a reference to each target until it is revoked or its window is freed; the
// release happens outside the lock, since a target's last release runs the program's code.
#include <map>
#include <mutex>

#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "platform/dnd/Dnd.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

struct Targets {
  std::mutex mutex;
  std::map<HWND, IDropTarget*> byWindow;
};

Targets& targets() {
  static auto* t = new Targets;
  return *t;
}

IDropTarget* takeOut(HWND window) {
  Targets& t = targets();
  std::lock_guard lock(t.mutex);
  auto it = t.byWindow.find(window);
  if (it == t.byWindow.end())
    return nullptr;
  IDropTarget* target = it->second;
  t.byWindow.erase(it);
  return target;
}

}  // namespace

void dropTargetWindowGone(HWND window) {
  if (IDropTarget* target = takeOut(window))
    target->Release();
}

IDropTarget* takeDropTarget(HWND window) {
  Targets& t = targets();
  std::lock_guard lock(t.mutex);
  auto it = t.byWindow.find(window);
  if (it == t.byWindow.end())
    return nullptr;
  it->second->AddRef();
  return it->second;
}

}  // namespace platform

using namespace platform;

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!target)
    return E_INVALIDARG;
  if (!window || !IsWindow(window))
    return DRAGDROP_E_INVALIDHWND;
  windowGoneForDropTargets.store(dropTargetWindowGone);
  {
    Targets& t = targets();
    std::lock_guard lock(t.mutex);
    if (t.byWindow.count(window))
      return DRAGDROP_E_ALREADYREGISTERED;
    t.byWindow[window] = target;
  }
  target->AddRef();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  if (!window)
    return DRAGDROP_E_INVALIDHWND;
  IDropTarget* target = takeOut(window);
  if (!target)
    return IsWindow(window) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
  target->Release();
  return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium)
    return;
  IUnknown* owner = medium->pUnkForRelease;
  switch (medium->tymed) {
    case TYMED_HGLOBAL:
      if (!owner && medium->hGlobal)
        GlobalFree(medium->hGlobal);
      break;
    case TYMED_ISTREAM:
      if (medium->pstm)
        medium->pstm->Release();
      break;
    case TYMED_ISTORAGE:
      if (medium->pstg)
        medium->pstg->Release();
      break;
    default:
      break;
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
  if (owner)
    owner->Release();
}
