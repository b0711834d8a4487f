// The runs behind the per-thread block caches. A run is 1 MB of memory mapped at a 1 MB boundary
// and cut into blocks of one class; its first bytes hold a bitmap of the blocks it has free. A
// class hands out the free blocks of its lowest run first, lowest address first, so a structure
// built after a large one was torn down lies packed in the low runs rather than spread over all
// the memory the old one had. A block goes back by setting its bit: no walk, no sort, no touch of
// the block's neighbours. One lock per class; a thread comes here once per batch. The locks are
// not taken around fork: a child forked while another thread holds one would wait for ever at its
// first refill (the one program that forks, the installer, runs a single thread).
#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "runtime/AllocPool.h"
#include "runtime/Fatal.h"

#ifdef ZORV_POOL_POISON
#include <sanitizer/lsan_interface.h>
#endif

namespace alloc_pool {
namespace {

constexpr size_t runSize = size_t(1) << 20;
constexpr size_t bitmapWords = runSize / step / 64;

struct Run {
  uint64_t freeBits[bitmapWords];  // a set bit: the block is free here (not lent to a thread)
  char* blocks;                    // the first block
  unsigned freeCount;
  unsigned lowWord;  // no word below this one has a free bit
  unsigned index;    // the run's place in its class's table
  unsigned cls;
  uint64_t divide;  // (offset * divide) >> 32 is offset / blockSize for every offset in a run
};
constexpr size_t blocksOffset = (sizeof(Run) + 63) / 64 * 64;
static_assert(runSize / step <= bitmapWords * 64);
// The division by multiplication is exact while offset * (divide * size - 2^32) < 2^32, and that
// error term is below the block size: offsets below 2^20 times sizes up to 2^10 stay under 2^30.
static_assert(runSize <= (size_t(1) << 20) && cacheLimit <= 1024);

struct ClassRuns {
  std::mutex lock;
  Run** runs = nullptr;  // by address, lowest first
  unsigned count = 0;
  unsigned room = 0;
  unsigned firstFree = 0;  // no run below this index has a free block
};

constinit ClassRuns classes[classCount];

Run* runOf(void const* block) {
  return reinterpret_cast<Run*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(runSize - 1));
}

// Maps a fresh run for the class and files it in address order; false when the system has no
// memory left. Under the class's lock.
bool addRun(ClassRuns& c, unsigned cls) {
  if (c.count == c.room) {
    unsigned room = c.room ? 2 * c.room : 16;
    auto* grown = static_cast<Run**>(std::realloc(c.runs, room * sizeof(Run*)));
    if (!grown)
      return false;
    c.runs = grown;
    c.room = room;
  }
  // Twice the size, then the ends trimmed, for a run on its own boundary.
  void* mapped = mmap(nullptr, 2 * runSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return false;
  auto start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + runSize - 1) & ~uintptr_t(runSize - 1);
  if (aligned > start)
    munmap(mapped, aligned - start);
  if (aligned + runSize < start + 2 * runSize)
    munmap(reinterpret_cast<void*>(aligned + runSize), start + runSize - aligned);

  auto* r = reinterpret_cast<Run*>(aligned);
  size_t size = blockSize(cls);
  r->blocks = reinterpret_cast<char*>(aligned + blocksOffset);
  r->cls = cls;
  auto capacity = unsigned((runSize - blocksOffset) / size);
  r->freeCount = capacity;
  r->lowWord = 0;
  r->divide = ((uint64_t(1) << 32) + size - 1) / size;
  unsigned full = capacity / 64;
  for (unsigned w = 0; w < full; ++w)
    r->freeBits[w] = ~uint64_t(0);
  if (capacity % 64)
    r->freeBits[full] = (uint64_t(1) << (capacity % 64)) - 1;
#ifdef ZORV_POOL_POISON
  // Nothing in the run is lent yet. The leak checker looks into mapped memory only when told: the
  // run's blocks hold the only pointers to many heap blocks.
  ASAN_POISON_MEMORY_REGION(r->blocks, runSize - blocksOffset);
  __lsan_register_root_region(r, runSize);
#endif

  unsigned at = c.count;
  while (at > 0 && c.runs[at - 1] > r) {
    c.runs[at] = c.runs[at - 1];
    c.runs[at]->index = at;
    --at;
  }
  c.runs[at] = r;
  r->index = at;
  ++c.count;
  if (at < c.firstFree)
    c.firstFree = at;
  return true;
}

}  // namespace

Chain runsTake(unsigned cls, unsigned wanted) {
  ClassRuns& c = classes[cls];
  size_t size = blockSize(cls);
  Chain out;
  FreeBlock** link = &out.head;
  std::lock_guard<std::mutex> hold(c.lock);
  while (out.count < wanted) {
    while (c.firstFree < c.count && c.runs[c.firstFree]->freeCount == 0)
      ++c.firstFree;
    if (c.firstFree == c.count) {
      if (!addRun(c, cls))
        break;
      continue;
    }
    Run* r = c.runs[c.firstFree];
    while (out.count < wanted && r->freeCount) {
      uint64_t& word = r->freeBits[r->lowWord];
      if (!word) {
        ++r->lowWord;
        continue;
      }
      unsigned bit = unsigned(std::countr_zero(word));
      word &= word - 1;
      --r->freeCount;
      auto* b = reinterpret_cast<FreeBlock*>(r->blocks + (size_t(r->lowWord) * 64 + bit) * size);
      ASAN_UNPOISON_MEMORY_REGION(b, linkBytes);
      b->key = freeKey(b);
      *link = b;
      link = &b->next;
      ++out.count;
    }
  }
  *link = nullptr;
  return out;
}

unsigned runsClassOf(void const* block) {
  return runOf(block)->cls;
}

void runsGive(unsigned cls, FreeBlock* head) {
  ClassRuns& c = classes[cls];
  std::lock_guard<std::mutex> hold(c.lock);
  for (FreeBlock* b = head; b;) {
    FreeBlock* next = b->next;
    Run* r = runOf(b);
    // A node freed with the size of another class would otherwise turn up as a block of that one.
    if (r->cls != cls) [[unlikely]]
      fatalStop(fatal_text::nodeFreeSize);
    auto offset = uint64_t(reinterpret_cast<char*>(b) - r->blocks);
    auto n = unsigned((offset * r->divide) >> 32);
    unsigned w = n / 64;
    uint64_t bit = uint64_t(1) << (n % 64);
    if (r->freeBits[w] & bit) [[unlikely]]
      fatalStop(fatal_text::blockFreedTwice);
    r->freeBits[w] |= bit;
    if (w < r->lowWord)
      r->lowWord = w;
    if (r->freeCount++ == 0 && r->index < c.firstFree)
      c.firstFree = r->index;
    b = next;
  }
}

}  // namespace alloc_pool
