// FormatEnumerator: the IEnumFORMATETC of a DataObject's formats (it holds the object).
#pragma once

#include "gui/transfer/ComObject.h"
#include "gui/transfer/DataObject.h"

class FormatEnumerator final : public IEnumFORMATETC {
 public:
  // Count 1 for the maker; the data object is held.
  FormatEnumerator(DataObject* data, unsigned position);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return count_.addRef(); }
  ULONG Release() override { return count_.release(this); }

  // Up to `count` formats from the position on: S_OK when all were there, else S_FALSE. Asking
  // for more than one needs `fetched` (S_FALSE and nothing copied without it).
  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  // S_FALSE and no move when fewer than `count` remain.
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** out) override;

 private:
  friend class ComCount<FormatEnumerator>;
  ~FormatEnumerator();

  DataObject* data_;
  unsigned position_;
  ComCount<FormatEnumerator> count_;
};
