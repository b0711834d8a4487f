// MirrorBudget: the bound on the object bytes the mirrors of one connection hold together,
// whatever brings them: a list's read, a notice of a new object, a notice that makes a held
// object larger. A mirror takes an object's bytes (its field values, ObjectInterface::valueBytes)
// when it holds or grows it and gives them back when it lets it go or shrinks it; a change that
// would pass the limit is not taken, and its list counts as short of room until a read of it ends
// whole. A mirror made alone has a budget of its own. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "runtime/String.h"

class MirrorBudget;

// Enters the budget that mirrors given this messenger count against (the connection's), or with
// null takes the messenger's entry out; the entry holds the budget. Event-loop thread only.
void shareMirrorBudget(void const* messenger, MirrorBudget* budget);
// The budget entered for the messenger, or null.
MirrorBudget* sharedMirrorBudget(void const* messenger);

class MirrorBudget final : public RefCounted {
 public:
  // Every list of a 100,000-device network (675,000 objects in 46 lists, the test server's
  // largest store) comes to 87 MB of field values; the limit leaves room for a network about six
  // times that. Without it a server announcing new objects (60 KB names, 500 at a time) had the
  // client hold 1.5 GB within half a minute, and lists each under their read's bound 5 GB in all.
  static constexpr uint64_t defaultLimit = uint64_t(512) << 20;

  explicit MirrorBudget(uint64_t limit = defaultLimit) : limit_(limit) {}

  uint64_t limit() const { return limit_; }
  // Smaller for tests. What is held stays, even past a new, smaller limit.
  void setLimit(uint64_t limit) { limit_ = limit; }
  uint64_t held() const { return held_; }
  // Whether `more` bytes fit beside what is held.
  bool fits(uint64_t more) const { return held_ <= limit_ && more <= limit_ - held_; }
  void take(uint64_t bytes) { held_ += bytes; }
  void giveBack(uint64_t bytes) { held_ -= bytes < held_ ? bytes : held_; }

  // The lists that found no room for a change and have not been read whole since.
  uint32_t shortLists() const { return shortLists_; }
  void addShortList() { ++shortLists_; }
  void removeShortList() {
    if (shortLists_)
      --shortLists_;
  }
  // What the main window shows while lists are short ("2 lists incomplete: ..."); empty while
  // none is.
  string shortText() const;

 private:
  ~MirrorBudget() override = default;

  uint64_t limit_;
  uint64_t held_ = 0;
  uint32_t shortLists_ = 0;
};
