// DropSource: the IDropSource of a drag started by startDrag. It decides, on each change of
// the keys and buttons, whether the drag goes on, drops or is cancelled, and keeps whether the
// last feedback offered any drop.
#pragma once

#include "base/RefPtr.h"
#include "gui/transfer/ComObject.h"
#include "gui/transfer/IDragSource.h"

class DropSource final : public IDropSource {
 public:
  // Count 1 for the maker; the source is counted, the data object is not (startDrag holds it).
  DropSource(IDragSource* source, IDataObject* data);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return count_.addRef(); }
  ULONG Release() override { return count_.release(this); }

  // Escape or the right button cancel; the left button still down goes on; its release drops
  // when the source confirms (or, over no accepting target, lets the loop end without a drop).
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT GiveFeedback(DWORD effect) override;

 private:
  friend class ComCount<DropSource>;
  ~DropSource() = default;

  ref_ptr<IDragSource> source_;
  IDataObject* data_;
  bool canDrop_ = false;
  ComCount<DropSource> count_;
};
