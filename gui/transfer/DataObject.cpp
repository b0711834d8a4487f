// The toolkit's data object and the copying of storage media.
#include "gui/transfer/DataObject.h"

#include <cstring>

#include "gui/transfer/FormatEnumerator.h"

// Gives the same address for both interfaces, which holds only while the object's own interface is
// its first base, as with single inheritance from it. The reference added belongs to the caller.
HRESULT comQueryInterface(IUnknown* self, REFIID own, REFIID asked, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualGUID(asked, IID_IUnknown) || IsEqualGUID(asked, own)) {
    self->AddRef();
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Gives the copy its own claim on the data, so that both media can be passed to ReleaseStgMedium.
// Plain global memory is duplicated, streams and storages gain a reference, and a medium with a
// release object shares its handle and gains a reference on that object. The target is written
// only on success.
HRESULT copyMedium(STGMEDIUM const& from, STGMEDIUM* to) {
  STGMEDIUM copy = from;
  if (from.tymed == TYMED_HGLOBAL && !from.pUnkForRelease) {
    SIZE_T size = GlobalSize(from.hGlobal);
    void const* bytes = GlobalLock(from.hGlobal);
    if (!bytes)
      return E_OUTOFMEMORY;
    copy.hGlobal = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, size);
    if (copy.hGlobal && size)
      std::memcpy(GlobalLock(copy.hGlobal), bytes, size);
    if (copy.hGlobal)
      GlobalUnlock(copy.hGlobal);
    GlobalUnlock(from.hGlobal);
    if (!copy.hGlobal)
      return E_OUTOFMEMORY;
  } else if (from.tymed == TYMED_ISTREAM && from.pstm) {
    from.pstm->AddRef();
  } else if (from.tymed == TYMED_ISTORAGE && from.pstg) {
    from.pstg->AddRef();
  } else if (from.tymed != TYMED_HGLOBAL && !from.pUnkForRelease) {
    // Nothing says who frees it: two holders of the same handle would both free it.
    return E_OUTOFMEMORY;
  }
  if (copy.pUnkForRelease)
    copy.pUnkForRelease->AddRef();
  *to = copy;
  return S_OK;
}

DataObject::DataObject(IDragSource* owner) : owner_(owner) {}

// The media are released before the owner is told; an object that never held data tells it
// nothing.
DataObject::~DataObject() {
  for (Entry& e : entries_)
    ReleaseStgMedium(&e.medium);
  if (!entries_.empty() && owner_)
    owner_->dataReleased();
}

HRESULT DataObject::QueryInterface(REFIID riid, void** object) {
  return comQueryInterface(this, IID_IDataObject, riid, object);
}

// Format, aspect and index pick the entry, then the media masks must share a bit: an entry in
// TYMED_HGLOBAL asked for as TYMED_ISTREAM gives DV_E_TYMED. Stopping at the first match misses
// nothing, as SetData keeps one entry per such triple.
int DataObject::find(FORMATETC const& format, HRESULT* why) const {
  for (unsigned i = 0; i < entries_.size(); ++i) {
    FORMATETC const& e = entries_[i].format;
    if (e.cfFormat == format.cfFormat && e.dwAspect == format.dwAspect && e.lindex == format.lindex) {
      if (!(e.tymed & format.tymed)) {
        *why = DV_E_TYMED;
        return -1;
      }
      *why = S_OK;
      return int(i);
    }
  }
  *why = E_NOTIMPL;
  return -1;
}

HRESULT DataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium)
    return E_INVALIDARG;
  HRESULT why;
  int at = find(*format, &why);
  if (at < 0)
    return why;
  // The caller gets a medium of its own to release, and the entry stays for further calls.
  return copyMedium(entries_[unsigned(at)].medium, medium);
}

HRESULT DataObject::QueryGetData(FORMATETC* format) {
  if (!format)
    return E_INVALIDARG;
  HRESULT why;
  find(*format, &why);
  return why;
}

HRESULT DataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (!format || !medium)
    return E_INVALIDARG;
  STGMEDIUM kept = *medium;
  // Without release the caller keeps its medium, so a copy is stored; with it the medium is taken
  // over as it is. Copying before the entries are touched means that a failed copy leaves the old
  // data in place.
  if (!release && copyMedium(*medium, &kept) != S_OK)
    return E_NOTIMPL;
  for (Entry& e : entries_) {
    if (e.format.cfFormat == format->cfFormat && e.format.dwAspect == format->dwAspect &&
        e.format.lindex == format->lindex) {
      // The replaced medium is freed first, since overwriting the entry would lose the last handle
      // to it.
      ReleaseStgMedium(&e.medium);
      e.format = *format;
      e.medium = kept;
      return S_OK;
    }
  }
  entries_.push_back(Entry{*format, kept});
  return S_OK;
}

HRESULT DataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // Only the formats that can be read are listed; for the other direction the out pointer is
  // already null.
  if (direction != DATADIR_GET)
    return E_NOTIMPL;
  *out = new FormatEnumerator(this, 0);
  return S_OK;
}
