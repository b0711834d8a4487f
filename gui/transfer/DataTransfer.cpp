// The toolkit's data transfer calls over the platform's OLE-shaped layer.
#include "gui/transfer/DataTransfer.h"

#include <cstring>

#include "base/Debug.h"
#include "gui/transfer/DataObject.h"
#include "gui/transfer/DropTarget.h"
#include "gui/window/IWindow.h"
#include "platform/Win32.h"
#include "runtime/ByteOrder.h"

namespace {

// Carries short byte values in and out of data objects as HGLOBAL media, and builds the window
// marks of a drag on top of that. A mark is a window handle stored as 4 bytes under the source or
// target format, and comparing the two marks tells whether a drop came back to its own window.
// Format ids are kept in function statics filled without a lock. Drop targets are registered by
// window handle and owned by the window from then on.
CLIPFORMAT registered(CLIPFORMAT& kept, char16_t const* name) {
  // 0 means not registered yet; a failed registration also gives 0, so the next call tries again.
  if (!kept)
    kept = CLIPFORMAT(RegisterClipboardFormatW(name));
  return kept;
}

// Setting, querying and reading share this description because DataObject matches entries on
// format, aspect and lindex together.
FORMATETC formatOf(CLIPFORMAT format) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

IWindow* windowOf(IBase* object) {
  return object ? static_cast<IWindow*>(object->getInterface(iid::window)) : nullptr;
}

bool setWindowMark(IDataObject* data, CLIPFORMAT format, IBase* window) {
  // Handles are 32-bit values on the wire between windows, as the format's 4 bytes hold them.
  unsigned char bytes[4];
  storeLe32(bytes, uint32_t(reinterpret_cast<uintptr_t>(getWindowHandleOf(window))));
  return setDataBytes(data, format, bytes, 4);
}

// *read tells a mark that is missing or too short from one that was stored as 0.
uint32_t windowMark(IDataObject* data, CLIPFORMAT format, bool* read) {
  unsigned char bytes[4];
  *read = getDataBytes(data, format, bytes, 4);
  return *read ? loadLe32(bytes) : 0;
}

}  // namespace

CLIPFORMAT dataSourceFormat() {
  static CLIPFORMAT format = 0;
  return registered(format, u"Zorv DataSource");
}

CLIPFORMAT dataTargetFormat() {
  static CLIPFORMAT format = 0;
  return registered(format, u"Zorv DataTarget");
}

CLIPFORMAT preferredDropEffectFormat() {
  static CLIPFORMAT format = 0;
  return registered(format, u"Preferred DropEffect");
}

CLIPFORMAT inDragLoopFormat() {
  static CLIPFORMAT format = 0;
  return registered(format, u"InShellDragLoop");
}

HWND getWindowHandleOf(IBase* object) {
  IWindow* window = windowOf(object);
  return window ? window->getHandle() : nullptr;
}

bool setDataBytes(IDataObject* data, CLIPFORMAT format, void const* bytes, uint32_t length) {
  if (!data)
    return false;
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, length);
  if (!block) {
    debugLog("SetData failed");
    return false;
  }
  // A moveable block of length 0 has no memory to lock, so the copy is skipped.
  if (length)
    std::memcpy(GlobalLock(block), bytes, length);
  GlobalUnlock(block);
  FORMATETC f = formatOf(format);
  // Zeroed, so pUnkForRelease is null and whoever releases the medium frees the block itself.
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // TRUE hands the block over, but only on S_OK; after that it must not be touched here.
  if (data->SetData(&f, &medium, TRUE) != S_OK) {
    debugLog("SetData failed");
    GlobalFree(block);  // still ours: a refused medium is not taken over
    return false;
  }
  return true;
}

bool hasDataFormat(IDataObject* data, CLIPFORMAT format) {
  FORMATETC f = formatOf(format);
  return data && data->QueryGetData(&f) == S_OK;
}

bool getDataBytes(IDataObject* data, CLIPFORMAT format, void* destination, uint32_t length) {
  if (!data)
    return false;
  FORMATETC f = formatOf(format);
  STGMEDIUM medium{};
  if (data->GetData(&f, &medium) != S_OK)
    return false;
  bool copied = false;
  // GlobalSize may exceed the size asked for at allocation, so only a shorter block is refused; 4
  // bytes asked of a 16-byte block gives its first 4.
  if (medium.tymed == TYMED_HGLOBAL && GlobalSize(medium.hGlobal) >= length) {
    if (void const* bytes = GlobalLock(medium.hGlobal)) {
      std::memcpy(destination, bytes, length);
      GlobalUnlock(medium.hGlobal);
      copied = true;
    }
  }
  // Needed after every successful GetData, even when nothing was copied.
  ReleaseStgMedium(&medium);
  return copied;
}

bool setDataSourceWindow(IDataObject* data, IBase* window) {
  return setWindowMark(data, dataSourceFormat(), window);
}

bool setDataTargetWindow(IDataObject* data, IBase* window) {
  return setWindowMark(data, dataTargetFormat(), window);
}

bool isDropOnSourceWindow(IDataObject* data) {
  bool readSource, readTarget;
  uint32_t source = windowMark(data, dataSourceFormat(), &readSource);
  uint32_t target = windowMark(data, dataTargetFormat(), &readTarget);
  // Two zero marks would compare equal, so zero is ruled out first: source 0x50A with target 0
  // (the drag left) is false, 0x50A with 0x50A is true.
  return readSource && readTarget && source && target && source == target;
}

bool registerDropTarget(IBase* owner, IDropHandler* handler) {
  IWindow* window = windowOf(owner);
  HWND handle = window ? window->getHandle() : nullptr;
  if (!handle)
    debugLog("TARGET IS NOT A WINDOW!");
  if (!handle || !handler)
    return false;
  auto* target = new DropTarget(owner, window, handler);
  // Registration adds its own reference only on success, so after a failure the Release below
  // deletes the target. A window that already has a drop target is refused and keeps the old one.
  HRESULT hr = RegisterDragDrop(handle, target);
  target->Release();  // the window holds it while registered
  return hr == S_OK;
}

bool revokeDropTarget(IBase* owner) {
  HWND handle = getWindowHandleOf(owner);
  if (!handle)
    debugLog("TARGET IS NOT A WINDOW!");
  // A null handle is refused by RevokeDragDrop, so an owner without a window gives false.
  return RevokeDragDrop(handle) == S_OK;
}

DropFileList* createDropFileList(IDataObject* data) {
  // This also catches null data, so the GetData call below has an object.
  if (!hasDataFormat(data, CF_HDROP))
    return new DropFileList;
  FORMATETC f = formatOf(CF_HDROP);
  STGMEDIUM medium{};
  return data->GetData(&f, &medium) == S_OK ? new DropFileList(medium) : new DropFileList;
}
