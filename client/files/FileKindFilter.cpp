// The kind filter's bottom-up pass.
#include "client/files/FileKindFilter.h"

#include "client/files/FileTypes.h"
#include "common/object/gen/TypeClasses.h"

FileKindFilter::FileKindFilter(IEnum* files, uint32_t kind) : files_(files), kind_(kind) {
  if (files_)
    subscription_ = files_->subscribe([this](unsigned, BaseObject*) { stale_ = true; });
}

bool FileKindFilter::matches(BaseObject const* object) {
  auto const* file = static_cast<File const*>(object);
  if (file->type == kind_)
    return true;
  if (file->type != filetype::directory)
    return false;
  return keptDirectories().contains(file->getId());
}

set<uint32_t> const& FileKindFilter::keptDirectories() {
  if (stale_)
    rebuild();
  return kept_;
}

bool FileKindFilter::refresh() {
  set<uint32_t> const& now = keptDirectories();
  bool changed = now.size() != reported_.size();
  uint32_t i = 0;
  for (auto it = now.begin(); !changed && it != now.end(); ++it)
    changed = reported_[i++] != *it;
  if (changed) {
    reported_.clear();
    for (uint32_t id : now)
      reported_.push_back(id);
  }
  return changed;
}

void FileKindFilter::rebuild() {
  stale_ = false;
  kept_.clear();
  if (!files_)
    return;
  for (BaseObject* o = files_->next(nullptr); o; o = files_->next(o)) {
    auto* file = static_cast<File*>(o);
    if (file->type != kind_)
      continue;
    // Up through the parents until one is marked already (its ancestors are too) or missing.
    uint32_t parent = file->parentID;
    while (parent != BaseObject::noId && !kept_.contains(parent)) {
      auto* dir = static_cast<File*>(files_->find(parent));
      if (!dir || dir->type != filetype::directory)
        break;
      kept_.insert(parent);
      parent = dir->parentID;
    }
  }
}
