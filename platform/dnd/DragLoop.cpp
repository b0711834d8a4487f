// The drag loop (DoDragDrop): a nested loop with its own hidden capture window. Every change of
// the pointer, the buttons or the keys asks the source whether to go on, finds the registered
// window under the pointer (or its nearest registered ancestor) and tells the targets; posted
// messages, timers and paints keep running meanwhile. Only this process's windows are targets:
// drops from or to other programs are not offered.
#include <memory>

#include "platform/Loop.h"
#include "platform/WinBase.h"
#include "platform/WinInput.h"
#include "platform/WinResource.h"
#include "platform/WinUser.h"
#include "platform/dnd/Dnd.h"

namespace platform {
namespace {

constexpr char16_t captureClass[] = u"zorv_drag_capture";

struct Drag {
  IDataObject* data = nullptr;
  IDropSource* source = nullptr;
  DWORD allowed = 0;
  HWND capture = nullptr;
  IDropTarget* target = nullptr;  // counted while it is the target
  HWND targetWindow = nullptr;
  DWORD effect = DROPEFFECT_NONE;  // the target's last answer, within what is allowed
  bool done = false;
  bool ending = false;  // the capture is given up by the loop itself
  bool asking = false;  // inside the source's QueryContinueDrag, which may give up the capture
  HRESULT result = DRAGDROP_S_CANCEL;
  DWORD performed = DROPEFFECT_NONE;
};

thread_local Drag* running = nullptr;

DWORD keyState(DWORD mouseKeys) {
  DWORD keys = mouseKeys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
  if (GetKeyState(VK_MENU) < 0)
    keys |= MK_ALT;
  return keys;
}

DWORD keyStateNow() {
  DWORD keys = 0;
  const std::pair<int, DWORD> map[] = {{VK_LBUTTON, MK_LBUTTON},
                                       {VK_RBUTTON, MK_RBUTTON},
                                       {VK_MBUTTON, MK_MBUTTON},
                                       {VK_SHIFT, MK_SHIFT},
                                       {VK_CONTROL, MK_CONTROL}};
  for (auto [key, bit] : map)
    if (GetKeyState(key) < 0)
      keys |= bit;
  return keyState(keys);
}

// The registered window at the point: the window there or its nearest registered ancestor.
HWND targetAt(POINT pt, IDropTarget** target) {
  *target = nullptr;
  for (HWND h = WindowFromPoint(pt); h; h = GetAncestor(h, GA_PARENT)) {
    if ((*target = takeDropTarget(h)))
      return h;
  }
  return nullptr;
}

void forgetTarget(Drag& d, bool leave) {
  IDropTarget* t = d.target;
  d.target = nullptr;
  d.targetWindow = nullptr;
  d.effect = DROPEFFECT_NONE;
  if (!t)
    return;
  if (leave)
    t->DragLeave();
  t->Release();
}

// A target whose window went during the drag is no target: it is not told anything more.
void dropVanishedTarget(Drag& d) {
  if (d.target && !IsWindow(d.targetWindow))
    forgetTarget(d, false);
}

void showCursor(DWORD effect) {
  LPCWSTR id = IDC_NO;
  if (effect & DROPEFFECT_COPY)
    id = dragCopyCursor;
  else if (effect & (DROPEFFECT_MOVE | DROPEFFECT_LINK))
    id = dragMoveCursor;
  SetCursor(LoadCursorW(nullptr, id));
}

void track(Drag& d, POINT pt, DWORD keys) {
  dropVanishedTarget(d);
  IDropTarget* found = nullptr;
  HWND window = targetAt(pt, &found);
  POINTL p{pt.x, pt.y};
  if (found && found == d.target && window == d.targetWindow) {
    found->Release();
    DWORD effect = d.allowed;
    d.effect = SUCCEEDED(d.target->DragOver(keys, p, &effect)) ? effect & d.allowed : DROPEFFECT_NONE;
  } else {
    forgetTarget(d, true);
    if (found) {
      d.target = found;
      d.targetWindow = window;
      DWORD effect = d.allowed;
      d.effect = SUCCEEDED(found->DragEnter(d.data, keys, p, &effect)) ? effect & d.allowed : DROPEFFECT_NONE;
      // The target's handler may have destroyed its own window meanwhile.
      dropVanishedTarget(d);
    }
  }
  if (d.source->GiveFeedback(d.effect) == DRAGDROP_S_USEDEFAULTCURSORS)
    showCursor(d.effect);
}

void finish(Drag& d, HRESULT result, DWORD performed) {
  d.result = result;
  d.performed = performed;
  d.done = true;
}

void drop(Drag& d, POINT pt, DWORD keys) {
  dropVanishedTarget(d);
  if (!d.target || d.effect == DROPEFFECT_NONE) {
    forgetTarget(d, true);
    finish(d, DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
    return;
  }
  IDropTarget* t = d.target;
  d.target = nullptr;
  d.targetWindow = nullptr;
  DWORD effect = d.effect;
  HRESULT hr = t->Drop(d.data, keys, POINTL{pt.x, pt.y}, &effect);
  t->Release();
  if (FAILED(hr))
    finish(d, hr, DROPEFFECT_NONE);
  else
    finish(d, DRAGDROP_S_DROP, effect & d.allowed);
}

// One change of the input: the source decides, then the targets hear of it.
void step(Drag& d, POINT pt, DWORD keys, bool escape) {
  if (d.done)
    return;
  d.asking = true;
  HRESULT answer = d.source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
  d.asking = false;
  if (answer == DRAGDROP_S_DROP) {
    drop(d, pt, keys);
  } else if (answer != S_OK) {
    forgetTarget(d, true);
    finish(d, DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
  } else {
    track(d, pt, keys);
  }
}

bool isMouseMessage(UINT msg) {
  return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
}

LRESULT CALLBACK captureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Drag* d = running;
  if (!d || d->capture != hwnd)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (isMouseMessage(msg)) {
    // Positions come in the capture window's client coordinates, also from a nudge sent by a
    // target while the pointer rests.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &pt);
    // A move's buttons are read from the input state, not from the message: a target's nudge
    // names none, and the source, told the button was up, dropped while it was still held. A
    // button message carries its own change.
    step(*d, pt, msg == WM_MOUSEMOVE ? keyStateNow() : keyState(DWORD(wParam)), false);
    return 0;
  }
  if (msg == WM_SETCURSOR)
    return TRUE;  // the drag's feedback chose the cursor
  if (msg == WM_CAPTURECHANGED && !d->ending && !d->done && !d->asking) {
    // Someone else took the pointer: the drag cannot go on. A source that lets it go while it
    // answers a release (before the drop) is not cancelling.
    forgetTarget(*d, true);
    finish(*d, DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool isKeyMessage(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
}

HWND makeCaptureWindow() {
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = captureProc;
    wc.lpszClassName = captureClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered)
    return nullptr;
  return CreateWindowExW(0, captureClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace platform

using namespace platform;

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (effect)
    *effect = DROPEFFECT_NONE;
  if (!data || !source || !effect)
    return E_INVALIDARG;
  if (running)
    return E_UNEXPECTED;
  Drag d;
  d.data = data;
  d.source = source;
  d.allowed = okEffects;
  d.capture = makeCaptureWindow();
  if (!d.capture)
    return E_OUTOFMEMORY;
  data->AddRef();
  source->AddRef();
  running = &d;
  SetCapture(d.capture);
  // The drag starts where the message that started it happened (the press, or the move that
  // went far enough), not where the pointer has gone since.
  POINT pt{};
  if (const MSG* started = dispatchedMessage())
    pt = started->pt;
  else
    GetCursorPos(&pt);
  step(d, pt, keyStateNow(), false);

  NestedLoop loop;
  loop.owner = d.capture;
  loop.done = [&d] { return d.done; };
  loop.filter = [&d](MSG& msg) {
    if (!isKeyMessage(msg.message))
      return false;
    // Keys go to the focus window (or, without one, to the active window as system keys);
    // during a drag they only steer the drag.
    bool escape = (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE;
    step(d, msg.pt, keyStateNow(), escape);
    return true;
  };
  if (!d.done && runNestedLoop(loop) != NestedLoopEnd::Done && !d.done) {
    // The program is quitting or the capture window went: nothing is dropped.
    forgetTarget(d, true);
    finish(d, DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
  }
  d.ending = true;
  if (GetCapture() == d.capture)
    ReleaseCapture();
  running = nullptr;
  DestroyWindow(d.capture);
  forgetTarget(d, false);
  source->Release();
  data->Release();
  *effect = d.performed;
  return d.result;
}
