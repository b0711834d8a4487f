// DropTarget: the IDropTarget registered on a widget's window; it hands every drag event to the
// widget's IDropHandler with the point in the window's client coordinates, marks drags from the
// program's own windows with the window they are over, and keeps a resting drag moving: 100 ms
// after the last event the window holding the capture hears WM_MOUSEMOVE at the drag's point,
// so windows that scroll while the pointer rests at their edge keep scrolling.
#pragma once

#include "base/Point.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "gui/transfer/ComObject.h"
#include "gui/transfer/IDropHandler.h"
#include "gui/window/IWindow.h"

class DropTarget final : public IDropTarget {
 public:
  static constexpr uint32_t nudgeMs = 100;

  // Count 1 for the maker; owner, window and handler are counted.
  DropTarget(IBase* owner, IWindow* window, IDropHandler* handler);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return count_.addRef(); }
  ULONG Release() override { return count_.release(this); }

  HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  // S_OK with the effect the handler performed, or E_UNEXPECTED with DROPEFFECT_NONE.
  HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

 private:
  friend class ComCount<DropTarget>;
  ~DropTarget() = default;
  // The handler's answer for the point, kept when it is copy or move, else none.
  DWORD query(IDataObject* data, POINTL pt);
  void restartNudge(POINTL pt);
  void nudge();

  ref_ptr<IBase> owner_;
  ref_ptr<IWindow> window_;
  ref_ptr<IDropHandler> handler_;
  IDataObject* data_ = nullptr;  // the drag in progress; OLE holds it meanwhile
  POINTL last_{0, 0};
  DWORD lastEffect_ = DROPEFFECT_NONE;
  ref_ptr<Timer> nudge_;
  bool fromProgram_ = false;
  ComCount<DropTarget> count_;
};
