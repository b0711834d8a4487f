// One table from handle values to shared objects, used for windows, kernel objects, GDI objects
// and device contexts (and the menus, image lists and fonts to come).
//
// Any thread may add, find and remove; the table's own lock is a leaf (nothing else is locked
// while it is held), so callers may hold their own locks around these calls. A found object
// stays alive for whoever holds its pointer after it leaves the table: a wait or a paint that
// started before CloseHandle, DeleteObject or DestroyWindow ends on the object it started with.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

template <class T, class Handle>
class HandleTable {
 public:
  using Ptr = std::shared_ptr<T>;

  // Handles are `first`, `first + 4`, ... and are never given out twice, so a stale handle
  // cannot reach a newer object. Each table takes its own range, so that a handle of one kind
  // passed where another is expected is refused.
  explicit HandleTable(std::uintptr_t first) : next_(first) {}
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  Handle add(Ptr object) {
    std::lock_guard lock(mutex_);
    std::uintptr_t value = next_;
    next_ += 4;
    objects_.emplace(value, std::move(object));
    return toHandle(value);
  }

  // Objects with a fixed handle below the table's range (the desktop window).
  void addFixed(Handle handle, Ptr object) {
    std::lock_guard lock(mutex_);
    objects_.emplace(toValue(handle), std::move(object));
  }

  // Null for a handle that is not (or no longer) in the table.
  Ptr find(Handle handle) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(toValue(handle));
    return it == objects_.end() ? nullptr : it->second;
  }

  // Removes the handle and answers its object, which the caller releases outside any lock.
  Ptr take(Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(toValue(handle));
    if (it == objects_.end())
      return nullptr;
    Ptr object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  // A copy of the live objects, to work on without the lock.
  std::vector<Ptr> snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<Ptr> all;
    all.reserve(objects_.size());
    for (const auto& entry : objects_)
      all.push_back(entry.second);
    return all;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return objects_.size();
  }

 private:
  static std::uintptr_t toValue(Handle handle) { return reinterpret_cast<std::uintptr_t>(handle); }
  static Handle toHandle(std::uintptr_t value) { return reinterpret_cast<Handle>(value); }

  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, Ptr> objects_;
  std::uintptr_t next_;
};

}  // namespace platform
