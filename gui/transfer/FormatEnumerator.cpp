// The enumerator of a data object's formats.
#include "gui/transfer/FormatEnumerator.h"

// Walks the data object's live format list by index, without a snapshot, so formats added
// meanwhile are seen too. A clone shares the object but moves on its own.
FormatEnumerator::FormatEnumerator(DataObject* data, unsigned position) : data_(data), position_(position) {
  data_->AddRef();
}

FormatEnumerator::~FormatEnumerator() {
  data_->Release();
}

HRESULT FormatEnumerator::QueryInterface(REFIID riid, void** object) {
  return comQueryInterface(this, IID_IEnumFORMATETC, riid, object);
}

HRESULT FormatEnumerator::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  if (count > 1 && !fetched)
    return S_FALSE;
  if (count && !formats)
    return E_POINTER;
  ULONG given = 0;
  // The position may lie past the end when formats were replaced meanwhile; nothing is read there.
  while (given < count && position_ < data_->formatCount())
    formats[given++] = data_->formatAt(position_++);
  if (fetched)
    *fetched = given;
  // With 3 formats and position 2, asking for 4 gives 1 and S_FALSE; asking for 0 gives S_OK.
  return given == count ? S_OK : S_FALSE;
}

HRESULT FormatEnumerator::Skip(ULONG count) {
  unsigned total = data_->formatCount();
  // The first test keeps the unsigned subtraction from wrapping, and comparing what remains avoids
  // overflow in position_ + count.
  if (position_ > total || total - position_ < count)
    return S_FALSE;
  position_ += count;
  return S_OK;
}

HRESULT FormatEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT FormatEnumerator::Clone(IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  *out = new FormatEnumerator(data_, position_);
  return S_OK;
}
