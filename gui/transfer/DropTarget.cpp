// The drop target of a widget's window.
#include "gui/transfer/DropTarget.h"

#include "gui/transfer/DataTransfer.h"
#include "platform/Win32.h"

DropTarget::DropTarget(IBase* owner, IWindow* window, IDropHandler* handler)
    : owner_(owner), window_(window), handler_(handler) {}

HRESULT DropTarget::QueryInterface(REFIID riid, void** object) {
  return comQueryInterface(this, IID_IDropTarget, riid, object);
}

DWORD DropTarget::query(IDataObject* data, POINTL pt) {
  Point client = window_->screenToClient(Point{pt.x, pt.y});
  DWORD effect = handler_->query(owner_.get(), data, &client);
  // Only a plain copy or move is a drop; link or both at once would leave the source guessing.
  return effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE ? effect : DROPEFFECT_NONE;
}

void DropTarget::restartNudge(POINTL pt) {
  last_ = pt;
  nudge_ = new Timer(nudgeMs, [this] { nudge(); });
}

void DropTarget::nudge() {
  HWND capture = GetCapture();
  if (!capture)
    return;
  POINT p{last_.x, last_.y};
  ScreenToClient(capture, &p);
  SendMessageW(capture, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(p.x), WORD(p.y)));
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  if (!data || !effect)
    return E_INVALIDARG;
  restartNudge(pt);
  data_ = data;
  lastEffect_ = *effect = query(data, pt);
  uint32_t source = 0;
  fromProgram_ = getDataBytes(data, dataSourceFormat(), &source, 4) && source != 0;
  if (fromProgram_)
    setDataTargetWindow(data, owner_.get());
  return S_OK;
}

HRESULT DropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* effect) {
  if (!effect)
    return E_INVALIDARG;
  restartNudge(pt);
  lastEffect_ = *effect = data_ ? query(data_, pt) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT DropTarget::DragLeave() {
  nudge_ = nullptr;
  AddRef();  // the handler may revoke this target
  IDataObject* data = data_;
  if (data) {
    handler_->leave(owner_.get(), data);
    if (fromProgram_)
      setDataTargetWindow(data, nullptr);
  }
  data_ = nullptr;
  fromProgram_ = false;
  Release();
  return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  nudge_ = nullptr;
  data_ = nullptr;
  if (!data) {
    if (effect)
      *effect = DROPEFFECT_NONE;
    return E_INVALIDARG;
  }
  AddRef();  // the handler may revoke this target
  Point client = window_->screenToClient(Point{pt.x, pt.y});
  bool dropped = handler_->drop(owner_.get(), data, &client);
  // The source learns what was done, not what it offered: a source told "move" after a copy (or
  // after a failed drop) deletes the user's originals.
  if (effect)
    *effect = dropped ? lastEffect_ : DROPEFFECT_NONE;
  fromProgram_ = false;
  Release();
  return dropped ? S_OK : E_UNEXPECTED;
}
