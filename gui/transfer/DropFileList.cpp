// Reading a file list through DragQueryFileW, which checks the block against its size.
#include "gui/transfer/DropFileList.h"

#include "runtime/UtfCodec.h"
#include "runtime/Vector.h"

// Takes the medium over, counts its files and hands out their paths one by one. When the block is
// no HGLOBAL or cannot be locked, the count stays 0 and next() gives empty strings, yet the
// destructor still releases the medium.
DropFileList::DropFileList(STGMEDIUM const& medium) : medium_(medium) {
  if (medium_.tymed != TYMED_HGLOBAL || !GlobalLock(medium_.hGlobal))
    return;
  locked_ = true;
  drop_ = medium_.hGlobal;
  count_ = DragQueryFileW(drop_, 0xFFFFFFFF, nullptr, 0);
}

DropFileList::~DropFileList() {
  if (locked_)
    GlobalUnlock(medium_.hGlobal);
  if (medium_.tymed != TYMED_NULL)
    ReleaseStgMedium(&medium_);
}

string DropFileList::next() {
  if (next_ >= count_)
    return string();
  UINT index = next_++;
  UINT length = DragQueryFileW(drop_, index, nullptr, 0);
  // One unit more for the terminator: an 8-unit path needs 9, and got is 8 again.
  vector<char16_t> name(length + 1, u'\0');
  UINT got = DragQueryFileW(drop_, index, name.data(), length + 1);
  string out;
  utf::utf16ToUtf8Bytes(name.data(), got,
                        [&](char const* bytes, unsigned n) { out.append(bytes, bytes + n); });
  return out;
}
