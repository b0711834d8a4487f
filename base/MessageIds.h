// The private message ids of the message windows, and the Allocator that hands out integer ids
// from a closed range. Ids come out in rising order from a moving position; a freed id is handed
// out again only after the position has run past the free ids above it and wrapped around.
#pragma once

#include <cstdint>

#include "runtime/IntrusiveTree.h"

// The range of private ids of a message window. The ids of the worker threads' thread messages
// (firstThreadMessage..lastThreadMessage) lie inside it; the event loop tells the two apart by
// the window: only messages without one go to the thread-message listeners.
inline constexpr uint32_t firstPrivateMessageId = 0x8014;
inline constexpr uint32_t lastPrivateMessageId = 0xBFFF;
inline constexpr uint32_t firstThreadMessage = 0x80C8;  // WM_APP + 200
inline constexpr uint32_t lastThreadMessage = 0x812C;   // WM_APP + 300

class Allocator {
 public:
  // One free range [first, last]; last < first ends the program ("start beyond end").
  Allocator(uint32_t first, uint32_t last);
  ~Allocator() { clear(); }
  Allocator(Allocator const&) = delete;
  Allocator& operator=(Allocator const&) = delete;

  // One free id; with none free the program ends ("no free ids").
  uint32_t alloc();
  // Gives an id back; an id outside the range or already free ends the program.
  void free(uint32_t id);
  bool isInUse(uint32_t id) const;
  // Frees every range record (no id is free afterwards).
  void clear();

  uint32_t freeCount() const { return freeCount_; }
  uint32_t first() const { return first_; }
  uint32_t last() const { return last_; }
  // The free ranges in id order, for tests and dumps: calls fn(start, end) for each.
  template <class Fn>
  void forEachRange(Fn fn) const {
    for (Range* r = ranges_.first(); r; r = ranges_.next(r))
      fn(r->start, r->end);
  }

 private:
  struct Range : intrusive_tree_link<> {
    uint32_t start;
    uint32_t end;
  };
  struct ByStart {
    bool operator()(Range const& a, Range const& b) const { return a.start < b.start; }
    bool operator()(Range const& a, uint32_t id) const { return a.start < id; }
    bool operator()(uint32_t id, Range const& b) const { return id < b.start; }
  };
  using RangeSet = intrusive_set<Range, ByStart>;

  Range* newRange(uint32_t start, uint32_t end);
  void removeRange(Range* r);
  // The range in front of r (r null: the last one), or null.
  Range* rangeBefore(Range* r) const;
  [[noreturn]] void fail(char const* what, uint32_t id, bool withId) const;

  RangeSet ranges_;
  uint32_t first_;
  uint32_t last_;
  uint32_t freeCount_;
  Range* current_ = nullptr;
  uint32_t next_;
};
