// vector_base's raw operations, the byte vector's own allocation rules and the free algorithms.
#include "runtime/Vector.h"

#include "runtime/Fatal.h"

namespace {

// Next multiple of eight: 13 gives 20 & ~7 = 16, while 0 and 8 stay as they are.
size_t roundUp8(size_t n) {
  return (n + 7) & ~size_t(7);
}

}  // namespace

// Capacity is read back from the allocation itself, so a block that already has room is returned
// untouched. Otherwise the result may lie elsewhere, and the caller must store it in place of the
// old pointer.
char* vector_base::grownBlock(char* block, size_t bytes) {
  if (sizeOfAllocatedMem(block) >= bytes)
    return block;
  char* grown = static_cast<char*>(rt_realloc(block, roundUp8(bytes)));
  if (!grown)
    fatalStop(fatal_text::vectorReserveRaw);
  return grown;
}

void vector_base::reserve_raw(size_t bytes, unsigned) {
  // The used size has to be taken before begin_ changes, because end_ is rebuilt from it on the
  // possibly moved block.
  size_t used = rawBytes();
  begin_ = grownBlock(begin_, bytes);
  end_ = begin_ + used;
}

// Only opens the gap: the size already counts the new bytes, but the caller has to fill them. With
// 12 bytes held, inserting two 4-byte elements at byte 4 moves the 8-byte tail to byte 12 and
// leaves end_ at byte 20.
char* vector_base::insert_raw(char* pos, size_t count, unsigned elementSize) {
  size_t n = count * elementSize;
  size_t offset = size_t(pos - begin_);
  reserve_raw(rawBytes() + n, elementSize);
  // Growing may have moved the block, so pos is rebuilt from its offset.
  pos = begin_ + offset;
  if (n != 0) {
    std::memmove(pos + n, pos, size_t(end_ - pos));
    end_ += n;
  }
  return pos;
}

// Closes the gap by moving bytes; no destructor runs here and the block keeps its size. The
// returned address now holds what followed the erased range, or is the new end.
char* vector_base::erase_raw(char* first, char* last) {
  if (first != last) {
    std::memmove(first, last, size_t(end_ - last));
    end_ -= last - first;
  }
  return first;
}

// ---- vector<unsigned char>

vector<unsigned char>::vector(unsigned n) {
  alloc_int(n);
  if (n)
    std::memset(begin_, 0, n);
}

vector<unsigned char>::vector(unsigned n, unsigned char const& value) {
  alloc_int(n);
  if (n)
    std::memset(begin_, value, n);
}

vector<unsigned char>::vector(unsigned char const* first, unsigned char const* last) {
  size_t n = size_t(last - first);
  alloc_int(n);
  if (n)
    std::memcpy(begin_, first, n);
}

// Out of line: inlined into a default member initialiser, g++ 12 -O3 warned of a dangling pointer
// to the list's array (a false alarm: that array is static there) at every such member.
vector<unsigned char>::vector(std::initializer_list<unsigned char> items)
    : vector(items.begin(), items.end()) {}

vector<unsigned char>::vector(vector const& other) : vector(other.begin(), other.end()) {}

vector<unsigned char>::vector(vector const& other, unsigned pos, unsigned n) {
  // pos must not exceed the other's size, as this subtraction is unsigned. From 10 bytes, pos 7
  // and n 5 leave 3, so 3 are copied.
  unsigned left = other.size() - pos;
  if (n > left)
    n = left;
  alloc_int(n);
  if (n)
    std::memcpy(begin_, other.begin() + pos, n);
}

vector<unsigned char>& vector<unsigned char>::operator=(vector const& other) {
  if (this != &other)
    assign(other.begin(), other.end());
  return *this;
}

// For construction only: the old begin_ is overwritten without being freed. Zero bytes allocate
// nothing, which is why the constructors test n before filling.
void vector<unsigned char>::alloc_int(size_t n) {
  if (n == 0) {
    begin_ = end_ = nullptr;
    return;
  }
  begin_ = static_cast<char*>(rt_alloc(roundUp8(n)));
  if (!begin_)
    fatalStop(fatal_text::byteVectorAllocInt);
  end_ = begin_ + n;
}

char* vector<unsigned char>::grownBytes(char* block, size_t n) {
  if (sizeOfAllocatedMem(block) >= n)
    return block;
  char* grown = static_cast<char*>(rt_realloc(block, roundUp8(n)));
  if (!grown)
    fatalStop(fatal_text::byteVectorReserveInt);
  return grown;
}

void vector<unsigned char>::reserve_int(size_t n) {
  size_t used = rawBytes();
  begin_ = grownBytes(begin_, n);
  end_ = begin_ + used;
}

// Clears only the capacity gained by this call; spare bytes the block already had keep their old
// contents.
void vector<unsigned char>::reserve(unsigned n) {
  size_t before = rawCapacity();
  reserve_int(n);
  size_t after = rawCapacity();
  if (after > before)
    std::memset(begin_ + before, 0, after - before);
}

unsigned char* vector<unsigned char>::insert(unsigned char* pos, unsigned char const* first,
                                             unsigned char const* last) {
  size_t n = size_t(last - first);
  if (n == 0)
    return pos;
  auto from = reinterpret_cast<uintptr_t>(first);
  if (from < reinterpret_cast<uintptr_t>(end_) && from + n > reinterpret_cast<uintptr_t>(begin_)) {
    // The source is part of this vector: growing or shifting would change it under us.
    vector aside(first, last);
    // The copy has its own block, so the nested call takes the plain path; pos is still valid
    // because nothing has grown yet.
    return insert(pos, aside.begin(), aside.end());
  }
  size_t offset = size_t(reinterpret_cast<char*>(pos) - begin_);
  reserve_int(rawBytes() + n);
  char* at = begin_ + offset;
  // The tail may overlap its new place, hence memmove; the source was found to lie outside the
  // contents, so memcpy will do for it.
  std::memmove(at + n, at, size_t(end_ - at));
  std::memcpy(at, first, n);
  end_ += n;
  return reinterpret_cast<unsigned char*>(at);
}

unsigned char* vector<unsigned char>::insert(unsigned char* pos, unsigned n, unsigned char const& byte) {
  if (n == 0)
    return pos;
  unsigned char value = byte;  // the byte may live in this vector
  size_t offset = size_t(reinterpret_cast<char*>(pos) - begin_);
  reserve_int(rawBytes() + n);
  char* at = begin_ + offset;
  std::memmove(at + n, at, size_t(end_ - at));
  std::memset(at, value, n);
  end_ += n;
  return reinterpret_cast<unsigned char*>(at);
}

void vector<unsigned char>::assign(unsigned char const* first, unsigned char const* last) {
  auto from = reinterpret_cast<uintptr_t>(first);
  size_t n = size_t(last - first);
  if (n && from < reinterpret_cast<uintptr_t>(end_) && from + n > reinterpret_cast<uintptr_t>(begin_)) {
    // A part of itself: move it to the front; the block is big enough already.
    std::memmove(begin_, first, n);
    end_ = begin_ + n;
    return;
  }
  // Dropping the contents first keeps the block for reuse, and an empty source leaves the vector
  // empty.
  end_ = begin_;
  insert(begin(), first, last);
}

void vector<unsigned char>::assign(unsigned n, unsigned char byte) {
  end_ = begin_;
  insert(begin(), n, byte);
}

unsigned char* vector<unsigned char>::erase(unsigned char* first, unsigned char* last) {
  return reinterpret_cast<unsigned char*>(
      erase_raw(reinterpret_cast<char*>(first), reinterpret_cast<char*>(last)));
}

// Shrinking keeps the block. Growing may take byte from this same vector, since insert copies the
// value before it reallocates.
void vector<unsigned char>::resize(unsigned n, unsigned char const& byte) {
  unsigned count = size();
  if (n < count)
    end_ = begin_ + n;
  else if (n > count)
    insert(end(), n - count, byte);
}

// ---- free algorithms

bool operator<(vector<unsigned char> const& a, vector<unsigned char> const& b) {
  // The common prefix decides by unsigned byte value; if it is equal, the shorter vector orders
  // first, so {1, 2} comes before {1, 2, 0}.
  unsigned n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0)
    return c < 0;
  return a.size() < b.size();
}

bool operator<(key3 const& x, key3 const& y) {
  if (x.a != y.a)
    return x.a < y.a;
  if (x.b != y.b)
    return x.b < y.b;
  return x.c < y.c;
}

void shellSort(uint32_t* a, unsigned count) {
  shellSort(a, count, [](uint32_t x, uint32_t y) { return x < y; });
}

int value_at_or(vector<int> const& v, unsigned index, int fallback) {
  // A stored -1 counts as absent, just like an index past the end: for {5, -1} and fallback 9,
  // indexes 0, 1 and 2 give 5, 9 and 9.
  if (index >= v.size() || v[index] == -1)
    return fallback;
  return v[index];
}
