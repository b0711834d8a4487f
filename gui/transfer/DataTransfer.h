// The toolkit's data transfer calls: the program's registered formats, bytes into and out of
// data objects, the marks of the windows a drag came from and is over, drop targets on widgets
// and the drag itself. GUI thread only.
#pragma once

#include <cstdint>

#include "base/IBase.h"
#include "base/Point.h"
#include "gui/transfer/DropFileList.h"
#include "gui/transfer/IDragSource.h"
#include "gui/transfer/IDropHandler.h"
#include "platform/WinOle.h"

// The four registered formats (registered on first use), each 4 bytes, little-endian:
// the window the data comes from, the program window it is over or was dropped on (0 after the
// drag left it), the preferred drop effect and a 1 while the drag loop runs.
CLIPFORMAT dataSourceFormat();
CLIPFORMAT dataTargetFormat();
CLIPFORMAT preferredDropEffectFormat();
CLIPFORMAT inDragLoopFormat();

// The handle of the object's window (interface 1); null for null or an object without one.
HWND getWindowHandleOf(IBase* object);

// A copy of the bytes as an HGLOBAL medium under the format (content aspect, lindex -1), handed
// over to the data object. Logs "SetData failed" when it is refused.
bool setDataBytes(IDataObject* data, CLIPFORMAT format, void const* bytes, uint32_t length);
bool hasDataFormat(IDataObject* data, CLIPFORMAT format);
// Copies `length` bytes of the format's data when it holds at least that many.
bool getDataBytes(IDataObject* data, CLIPFORMAT format, void* destination, uint32_t length);
// The window's handle (4 bytes) under the source or target format; a null window writes 0.
bool setDataSourceWindow(IDataObject* data, IBase* window);
bool setDataTargetWindow(IDataObject* data, IBase* window);
// Both marks can be read, are non-zero and equal: the drop went back onto the window it came from.
bool isDropOnSourceWindow(IDataObject* data);

// Registers a DropTarget over the owner's window that hands drag events to the handler; the
// window holds it until revokeDropTarget or its destruction. An owner without a window logs
// "TARGET IS NOT A WINDOW!" and fails.
bool registerDropTarget(IBase* owner, IDropHandler* handler);
bool revokeDropTarget(IBase* owner);

// Runs a drag of what the source offers, started in the window; true when it ended with a drop.
// False at once while another drag runs, and when the source offers nothing.
bool startDrag(IBase* window, IDragSource* source, Point* hotSpot);
// True while startDrag's loop runs.
bool isDragging();

// A new list (count 0) of the files of the data's file list (CF_HDROP), or an empty one.
DropFileList* createDropFileList(IDataObject* data);
