// The id allocator over its ordered set of free ranges.
#include "base/MessageIds.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"
#include "runtime/Ostream.h"

namespace {

// The prefix of every line the allocator writes.
void prefix(ostream& os, Allocator const* a) {
  char text[96];
  std::snprintf(text, sizeof text, "Allocator %p(%u-%u:%u): ", static_cast<void const*>(a), a->first(),
                a->last(), a->freeCount());
  os << text;
}

}  // namespace

Allocator::Allocator(uint32_t first, uint32_t last)
    : first_(first), last_(last), freeCount_(0), next_(first) {
  if (last < first)
    fail("start beyond end", 0, false);
  freeCount_ = last - first + 1;
  current_ = newRange(first, last);
}

Allocator::Range* Allocator::newRange(uint32_t start, uint32_t end) {
  void* p = rt_alloc(sizeof(Range));
  if (!p)
    fatalStop(fatal_text::allocator);
  Range* r = new (p) Range;
  r->start = start;
  r->end = end;
  ranges_.insert_equal(r);
  return r;
}

void Allocator::removeRange(Range* r) {
  ranges_.erase(r);
  r->~Range();
  rt_free(r);
}

Allocator::Range* Allocator::rangeBefore(Range* r) const {
  // The tree's step back from its first node does not end at the header; stop there ourselves.
  if (r == ranges_.first())
    return nullptr;
  return ranges_.prev(r);
}

void Allocator::fail(char const* what, uint32_t id, bool withId) const {
  prefix(cerr, this);
  cerr << what;
  if (withId)
    cerr << id;
  cerr << endl;
  std::abort();
}

uint32_t Allocator::alloc() {
  if (freeCount_ == 0)
    fail("no free ids", 0, false);
  if (!current_) {
    prefix(cerr, this);
    cerr << "ERROR: current=NULL"
         << " unused=" << freeCount_ << endl;
    forEachRange([](uint32_t s, uint32_t e) { cout << "free range " << s << "-" << e << endl; });
    std::abort();
  }
  Range* cur = current_;
  uint32_t id;
  if (cur->start < next_ && next_ <= cur->end) {
    // Split at next: [start, next-1] stays in this record, [next+1, end] gets a new one.
    id = next_;
    uint32_t upperStart = next_ + 1;
    uint32_t upperEnd = cur->end;
    cur->end = next_ - 1;
    if (upperStart <= upperEnd) {
      Range* upper = newRange(upperStart, upperEnd);
      if (upperEnd - upperStart > cur->end - cur->start)
        current_ = upper;
    }
    ++next_;
  } else {
    id = cur->start;
    if (cur->start == cur->end) {
      Range* following = ranges_.next(cur);
      if (!following)
        following = ranges_.first();
      if (following == cur)
        following = nullptr;
      removeRange(cur);
      current_ = following;
    } else {
      cur->start = id + 1;
      next_ = id + 1;
    }
  }
  --freeCount_;
  return id;
}

void Allocator::free(uint32_t id) {
  if (id < first_ || id > last_)
    fail("free out of bounds id ", id, true);
  // after: the first range starting above the id; before: the one in front of it, which holds
  // the id when it reaches that far.
  Range* after = ranges_.upper_bound(id);
  Range* before = rangeBefore(after);
  if (before && before->end >= id)
    fail("free already free id ", id, true);
  if (before && before->end + 1 == id) {
    before->end = id;
    if (after && after->start == id + 1) {
      after->start = before->start;
      if (current_ == before)
        current_ = after;
      removeRange(before);
    }
  } else if (after && after->start == id + 1) {
    after->start = id;
  } else {
    Range* r = newRange(id, id);
    if (!current_)
      current_ = r;
  }
  ++freeCount_;
}

bool Allocator::isInUse(uint32_t id) const {
  Range* prev = rangeBefore(ranges_.upper_bound(id));
  return !(prev && prev->start <= id && id <= prev->end);
}

void Allocator::clear() {
  while (Range* r = ranges_.first())
    removeRange(r);
  current_ = nullptr;
  freeCount_ = 0;
}
