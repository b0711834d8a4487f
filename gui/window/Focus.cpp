// The focus routines and the dialog key filter.
#include "gui/window/Focus.h"

#include "base/RefPtr.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/FocusInterfaces.h"
#include "gui/window/Window.h"

namespace {

LRESULT dialogCode(IWindow* window) {
  return window->sendMessage(WM_GETDLGCODE, 0, 0);
}

LRESULT dialogCodeFor(MSG* msg) {
  return SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
}

template <class I>
I* interfaceOf(IWindow* window) {
  return window ? static_cast<I*>(window->getInterface(I::id)) : nullptr;
}

bool pressed(int key) {
  return GetKeyState(key) < 0;
}

// The first window of the root's focus order that answers the interface and passes the test.
template <class I, class Test>
I* firstInFocusOrder(IWindow* root, Test test) {
  vector<IWindow*> order;
  root->collectFocusable(order);
  for (IWindow* window : order)
    if (I* found = interfaceOf<I>(window); found && test(found))
      return found;
  return nullptr;
}

// The root is asked to close through its own close path, with its questions; destroying it
// straight away lost unsaved edits and skipped the main window's question before disconnecting.
void askToClose(IWindow* root) {
  root->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Undo and redo reach the top-level window only when the focus is not in a text field, which
// undoes its own typing; the key is consumed only when the window did something with it.
bool undoOrRedo(MSG* msg, IWindow* root, UINT message) {
  if (dialogCodeFor(msg) & DLGC_HASSETSEL)
    return false;
  return root->sendMessage(message, 0, 0) != 0;
}

}  // namespace

bool tryFocus(IWindow* window, bool forward, bool tabStopsOnly) {
  if (!window)
    return false;
  if (tabStopsOnly && !(window->getStyle() & WS_TABSTOP))
    return false;
  if (dialogCode(window) & DLGC_STATIC)
    return false;
  ref_ptr<IWindow> keep = window;
  if (auto* delegate = interfaceOf<IFocusDelegate>(window)) {
    delegate->moveFocus(forward);
  } else {
    window->setFocus();
    if (!window->hasFocus())
      return false;
  }
  if (dialogCode(window) & DLGC_HASSETSEL)
    window->sendMessage(EM_SETSEL, 0, LPARAM(-1));
  // A row below a scrolled page's edge took the focus out of sight.
  Rect shown(window->clientToScreen(Point{}), window->getRect().size());
  for (IWindow* above = window->getParent(); above && !above->isTopLevel(); above = above->getParent())
    if (auto* area = interfaceOf<IScrollArea>(above))
      area->showArea(shown);
  return true;
}

void focusFirstChild(IWindow* window) {
  if (!window)
    return;
  vector<IWindow*> order;
  window->collectFocusable(order);
  for (IWindow* candidate : order)
    if (tryFocus(candidate, true, true))
      return;
}

bool moveFocus(IWindow* root, bool forward, bool tabStopsOnly) {
  HWND focused = GetFocus();
  if (!root || !focused)
    return false;
  Window* current = windowFromHandle(focused);
  if (auto* delegate = interfaceOf<IFocusDelegate>(current); delegate && delegate->moveFocus(forward))
    return true;
  if (!current) {
    for (HWND up = GetParent(focused); up && !current; up = GetParent(up)) {
      if (up == root->getHandle())
        return false;
      current = windowFromHandle(up);
    }
    if (!current)
      return false;
  }
  vector<IWindow*> order;
  root->collectFocusable(order);
  if (order.empty())
    return false;
  std::size_t count = order.size(), start = 0;
  bool found = false;
  for (std::size_t i = 0; i < count && !found; ++i)
    if (order[i] == current) {
      start = i;
      found = true;
    }
  if (!found && tryFocus(order[0], forward, tabStopsOnly))
    return true;
  for (std::size_t step = 1; step < count; ++step) {
    std::size_t i = forward ? (start + step) % count : (start + count - step) % count;
    if (tryFocus(order[i], forward, tabStopsOnly))
      return true;
  }
  return false;
}

bool dialogKeyFilter(MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN || !msg->hwnd)
    return false;
  HWND top = msg->hwnd;
  while ((GetWindowLongW(top, GWL_STYLE) & WS_CHILD) && GetParent(top))
    top = GetParent(top);
  // Kept for the whole key: an action may destroy the window.
  ref_ptr<Window> root = windowFromHandle(top);
  if (!root)
    return false;
  bool control = pressed(VK_CONTROL);
  bool shift = pressed(VK_SHIFT);
  switch (msg->wParam) {
    case VK_TAB: {
      if (dialogCodeFor(msg) & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
        return false;
      if (!control)
        return moveFocus(root, !shift, true);
      ITabCycle* tabs = firstInFocusOrder<ITabCycle>(root, [](ITabCycle*) { return true; });
      if (!tabs)
        return false;
      tabs->nextTab(!shift);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (!(dialogCodeFor(msg) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)))
        moveFocus(root, msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN, false);
      return false;
    case VK_RETURN: {
      if (dialogCodeFor(msg) & DLGC_WANTALLKEYS)
        return false;
      IDialogButtons* buttons =
          firstInFocusOrder<IDialogButtons>(root, [](IDialogButtons* b) { return b->hasDefault(); });
      if (!buttons)
        return false;
      buttons->pressDefault();
      return true;
    }
    case VK_ESCAPE: {
      if (dialogCode(root) & DLGC_WANTALLKEYS)
        return false;
      IDialogButtons* buttons =
          firstInFocusOrder<IDialogButtons>(root, [](IDialogButtons* b) { return b->hasCancel(); });
      if (buttons)
        buttons->pressCancel();
      else if (static_cast<IWindow*>(root.get()) != getTopWindow())
        askToClose(root);
      return true;
    }
    case VK_F4:
      if (!control)
        return false;
      askToClose(root);
      return true;
    case 'Z':
      return control && undoOrRedo(msg, root, EM_UNDO);
    case 'Y':
      return control && undoOrRedo(msg, root, EM_REDO);
    case VK_F11:
      root->sendMessage(WM_KEYDOWN, VK_F11, msg->lParam);
      return true;
    default:
      return false;
  }
}
