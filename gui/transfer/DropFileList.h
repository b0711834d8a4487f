// DropFileList: the files of a dropped (or pasted) file list, read one after the other. The
// list holds the medium locked until it goes.
#pragma once

#include "base/RefCounted.h"
#include "platform/WinOle.h"
#include "runtime/String.h"

class DropFileList final : public RefCounted {
 public:
  // An empty list.
  DropFileList() = default;
  // Takes the medium (a CF_HDROP block) over and locks it.
  explicit DropFileList(STGMEDIUM const& medium);

  unsigned count() const { return count_; }
  // The next file's path as UTF-8; empty after the last.
  string next();

 private:
  ~DropFileList() override;

  bool locked_ = false;
  STGMEDIUM medium_{};
  HDROP drop_ = nullptr;
  unsigned count_ = 0;
  unsigned next_ = 0;
};
