// The drop source of a drag started by startDrag.
#include "gui/transfer/DropSource.h"

#include "platform/Win32.h"

DropSource::DropSource(IDragSource* source, IDataObject* data) : source_(source), data_(data) {}

HRESULT DropSource::QueryInterface(REFIID riid, void** object) {
  return comQueryInterface(this, IID_IDropSource, riid, object);
}

HRESULT DropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed || (keyState & MK_RBUTTON))
    return DRAGDROP_S_CANCEL;
  if (keyState & MK_LBUTTON)
    return S_OK;
  // Over no accepting target the loop ends without a drop by itself.
  if (!canDrop_)
    return DRAGDROP_S_DROP;
  ReleaseCapture();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return source_->confirmTransfer(data_) ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

HRESULT DropSource::GiveFeedback(DWORD effect) {
  canDrop_ = (effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)) != 0;
  return DRAGDROP_S_USEDEFAULTCURSORS;
}
