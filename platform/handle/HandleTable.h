// One table from handle values to shared objects, used for windows, kernel objects, GDI objects
// and device contexts (and the menus, image lists and fonts to come).
//
// Any thread may add, find and remove; the table's own lock is a leaf (nothing else is locked
// while it is held), so callers may hold their own locks around these calls. A found object
// stays alive for whoever holds its pointer after it leaves the table: a wait or a paint that
// started before CloseHandle, DeleteObject or DestroyWindow ends on the object it started with.
// findPlain gives no such hold: it is for the GDI calls, which run nothing of the caller's and
// are made on the thread that owns their objects.
//
// A call on a window looks its handle up many times (the call, each message sent, each call the
// procedure makes), so each thread remembers the objects it found last; any removal from the
// table forgets them all, so a removed handle is never found again.
#pragma once

#include <atomic>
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
  explicit HandleTable(std::uintptr_t first) : next_(first), id_(nextTableId()) {}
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

  // Null for a handle that is not (or no longer) in the table. `removalsSeen`, when given, gets a
  // count of takes at which the object was in the table (see removals()).
  Ptr find(Handle handle, std::uint64_t* removalsSeen = nullptr) const {
    Recent* recent = recentFinds();
    std::uint64_t removals = removals_.load(std::memory_order_acquire);
    if (recent) {
      RecentFind const& r = recent->entries[slotOf(handle)];
      if (r.table == id_ && r.handle == handle && r.removals == removals)
        if (Ptr object = r.object.lock()) {
          if (removalsSeen)
            *removalsSeen = removals;
          return object;
        }
    }
    Ptr object;
    {
      std::lock_guard lock(mutex_);
      auto it = objects_.find(toValue(handle));
      if (it == objects_.end())
        return nullptr;
      object = it->second;
      removals = removals_.load(std::memory_order_relaxed);
    }
    if (recent)
      recent->entries[slotOf(handle)] = RecentFind{id_, handle, removals, object, object.get()};
    if (removalsSeen)
      *removalsSeen = removals;
    return object;
  }

  // The object itself, without taking a reference: for a call that uses it only until it returns
  // and runs nothing meanwhile that could remove it (no callback, no message). The table's own
  // reference keeps it alive for that long; counting one more per look-up was most of a look-up's
  // cost, a paint making dozens of them.
  T* findPlain(Handle handle) const {
    Recent* recent = recentFinds();
    std::uint64_t removals = removals_.load(std::memory_order_acquire);
    if (recent) {
      RecentFind const& r = recent->entries[slotOf(handle)];
      if (r.table == id_ && r.handle == handle && r.removals == removals && r.plain)
        return r.plain;  // no take since it was found: still in the table
    }
    Ptr object = find(handle);
    return object.get();  // the table still holds it
  }

  // Removes the handle and answers its object, which the caller releases outside any lock.
  Ptr take(Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(toValue(handle));
    if (it == objects_.end())
      return nullptr;
    Ptr object = std::move(it->second);
    objects_.erase(it);
    removals_.fetch_add(1, std::memory_order_release);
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

  // Takes so far. An object found after reading this is still in the table while it is unchanged.
  std::uint64_t removals() const { return removals_.load(std::memory_order_acquire); }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return objects_.size();
  }

 private:
  static std::uintptr_t toValue(Handle handle) { return reinterpret_cast<std::uintptr_t>(handle); }
  static Handle toHandle(std::uintptr_t value) { return reinterpret_cast<Handle>(value); }

  // What this thread found last. Weak, so that a remembered object dies with its last holder;
  // keyed by the table's number rather than its address, which a later table may reuse.
  // A slot per handle value: handles are given out 4 apart, so the objects a paint uses (a few
  // stock ones, its context, its font, brush and bitmap) rarely share one, where 4 entries
  // taken in turn were each overwritten before they were asked again.
  static constexpr unsigned recentCount = 16;
  static unsigned slotOf(Handle handle) { return unsigned(toValue(handle) >> 2) % recentCount; }
  struct RecentFind {
    std::uint64_t table = 0;
    Handle handle{};
    std::uint64_t removals = 0;
    std::weak_ptr<T> object;
    T* plain = nullptr;  // valid while `removals` is the table's: the table then still holds it
  };
  struct Recent {
    RecentFind entries[recentCount];
  };
  // Null once the thread's memory is gone: destructors that run after it (the thread or the
  // program ending) still find objects, through the table.
  static Recent* recentFinds() {
    thread_local Recent* recent = nullptr;
    thread_local bool ended = false;
    struct Owner {
      ~Owner() {
        delete recent;
        recent = nullptr;
        ended = true;
      }
    };
    if (!recent && !ended) {
      recent = new Recent;
      thread_local Owner owner;
      (void)owner;
    }
    return recent;
  }
  static std::uint64_t nextTableId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }

  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, Ptr> objects_;
  std::uintptr_t next_;
  std::uint64_t const id_;
  std::atomic<std::uint64_t> removals_{0};  // takes so far: what a thread remembers is valid while equal
};

}  // namespace platform
