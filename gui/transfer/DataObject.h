// DataObject: the toolkit's IDataObject, a list of formats each with its medium, owned by the
// IDragSource that filled it (told when the object goes). FormatEnumerator walks its formats.
#pragma once

#include "base/RefPtr.h"
#include "gui/transfer/ComObject.h"
#include "gui/transfer/IDragSource.h"
#include "runtime/Vector.h"

class DataObject final : public IDataObject {
 public:
  // Count 1 for the maker. The owner (may be null) is counted.
  explicit DataObject(IDragSource* owner);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return count_.addRef(); }
  ULONG Release() override { return count_.release(this); }

  // The first entry with the format's cfFormat, aspect and lindex: E_NOTIMPL when there is none,
  // DV_E_TYMED when its medium is not among the asked ones.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override { return E_NOTIMPL; }
  // Replaces the medium of an entry of the format or appends one. With `release` the object
  // takes the medium over; without, it keeps a copy (E_NOTIMPL when it cannot be copied).
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  unsigned formatCount() const { return entries_.size(); }
  FORMATETC const& formatAt(unsigned i) const { return entries_[i].format; }

 private:
  friend class ComCount<DataObject>;
  // Releases every medium; a source whose data was held is told.
  ~DataObject();
  // The entry for the format, or null with the reason in *why.
  int find(FORMATETC const& format, HRESULT* why) const;

  struct Entry {
    FORMATETC format;
    STGMEDIUM medium;
  };
  vector<Entry> entries_;
  ref_ptr<IDragSource> owner_;
  ComCount<DataObject> count_;
};

// A copy of a medium for another holder, as GetData hands it out: a block without an owning
// object is duplicated, a block with one shared (the owner gains a reference), streams and
// storages gain a reference, any other medium is shared only with an owning object.
// E_OUTOFMEMORY when it cannot be copied.
HRESULT copyMedium(STGMEDIUM const& from, STGMEDIUM* to);
