// startDrag: one drag at a time, over the platform's drag loop (DoDragDrop).
#include "base/RefPtr.h"
#include "gui/transfer/DataObject.h"
#include "gui/transfer/DataTransfer.h"
#include "gui/transfer/DragImage.h"
#include "gui/transfer/DropSource.h"
#include "platform/Win32.h"
#include "runtime/ByteOrder.h"

namespace {

bool dragRunning = false;

}  // namespace

bool isDragging() {
  return dragRunning;
}

bool startDrag(IBase* window, IDragSource* source, Point* hotSpot) {
  if (dragRunning || !source)
    return false;
  auto* data = new DataObject(source);
  // A source that offers nothing starts no loop.
  if (!source->prepareData(window, data) || data->formatCount() == 0) {
    data->Release();
    return false;
  }
  dragRunning = true;
  ref_ptr<DragImage> image = new DragImage;
  auto* dropSource = new DropSource(source, data);
  unsigned char value[4];
  storeLe32(value, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  setDataBytes(data, preferredDropEffectFormat(), value, 4);
  storeLe32(value, 1);
  setDataBytes(data, inDragLoopFormat(), value, 4);
  setDataSourceWindow(data, window);
  // No drag images: this platform has no shell helper to show them, so the widget is not asked
  // for one (the drag works the same without).
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = DoDragDrop(data, dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  dragRunning = false;
  dropSource->Release();
  image = nullptr;
  data->Release();
  return hr == DRAGDROP_S_DROP;
}
