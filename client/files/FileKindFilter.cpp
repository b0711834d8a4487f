// The kind filter's bottom-up pass.
#include "client/files/FileKindFilter.h"

#include "client/files/FileTypes.h"
#include "common/object/gen/TypeClasses.h"

namespace {

// Answers from one hash table of marked directory ids, which rebuild() fills again once stale_ is
// set. The subscription does nothing but set that flag, so a burst of file changes costs a single
// pass at the next question. isKept() does not look at the flag, so callers outside the pass must
// check it first.
constexpr uint32_t firstSlotCount = 64;

// The slot to start probing at: the id's Fibonacci hash, its top bits as the index.
uint32_t firstSlot(uint32_t id, uint32_t slotCount) {
  // The mask takes the low bits of the product's upper half, so slotCount must be a power of two.
  // With 64 slots, id 1 gives 0x9E3779B9 & 63 = 57.
  return uint32_t((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) & (slotCount - 1);
}

}  // namespace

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
  if (stale_)
    rebuild();
  return isKept(file->getId());
}

set<uint32_t> const& FileKindFilter::keptDirectories() {
  if (stale_)
    rebuild();
  if (!keptSorted_) {
    keptSorted_ = true;
    kept_.clear();
    for (uint32_t id : slots_) {
      if (id != BaseObject::noId)
        kept_.insert(id);
    }
  }
  return kept_;
}

bool FileKindFilter::isKept(uint32_t id) const {
  uint32_t mask = slots_.size() - 1;
  // Only a hit or a free slot ends the probe, so it depends on keep() leaving half the table free.
  for (uint32_t at = firstSlot(id, slots_.size());; at = (at + 1) & mask) {
    if (slots_[at] == id)
      return true;
    if (slots_[at] == BaseObject::noId)
      return false;
  }
}

void FileKindFilter::keep(uint32_t id) {
  // In 64 slots 32 ids fit (32 * 2 = 64); a 33rd doubles the table to 128. The count restarts at 0
  // because the recursive calls count each moved id again.
  if ((keptCount_ + 1) * 2 > slots_.size()) {
    vector<uint32_t> old;
    old.swap(slots_);
    slots_.resize(old.size() * 2, BaseObject::noId);
    keptCount_ = 0;
    for (uint32_t kept : old) {
      if (kept != BaseObject::noId)
        keep(kept);
    }
  }
  uint32_t mask = slots_.size() - 1;
  uint32_t at = firstSlot(id, slots_.size());
  while (slots_[at] != BaseObject::noId && slots_[at] != id)
    at = (at + 1) & mask;
  if (slots_[at] == BaseObject::noId) {
    slots_[at] = id;
    ++keptCount_;
  }
}

bool FileKindFilter::refresh() {
  set<uint32_t> const& now = keptDirectories();
  bool changed = now.size() != reported_.size();
  uint32_t i = 0;
  // The set iterates in ascending order and reported_ was filled in that order, so comparing by
  // position is enough. Equal sizes, checked above, keep the index in range.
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
  keptSorted_ = false;
  slots_.clear();
  // Done even without files, since isKept() needs free slots to stop at.
  slots_.resize(firstSlotCount, BaseObject::noId);
  keptCount_ = 0;
  if (!files_)
    return;
  for (BaseObject* o = files_->next(nullptr); o; o = files_->next(o)) {
    auto* file = static_cast<File*>(o);
    if (file->type != kind_)
      continue;
    // Up through the parents until one is marked already (its ancestors are too) or missing.
    uint32_t parent = file->parentID;
    while (parent != BaseObject::noId && !isKept(parent)) {
      auto* dir = static_cast<File*>(files_->find(parent));
      if (!dir || dir->type != filetype::directory)
        break;
      keep(parent);
      parent = dir->parentID;
    }
  }
}
