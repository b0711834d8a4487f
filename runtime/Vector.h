// vector_base, the untyped growable array under every sequence, and vector<T> on top of it, with
// the few free algorithms over sequences (equality and order, shellSort, lower_bound).
// Elements are relocated bitwise (realloc and memmove): a stored type must survive a byte copy
// to a new address, which every type of the system does. The capacity is never stored: it is the
// block size that the allocation layer reports. Blocks never shrink.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/Alloc.h"

// Whether a type survives a byte copy to a new address, which is how vector moves its elements.
// Types with a pointer into themselves do not: the runtime's trees, sets, intrusive containers and
// nodes, and streams declare a public `using pinned_in_memory = void;` (inherited by derived
// classes), and the C++ library's strings keep one too. A class that merely holds such a member
// cannot be seen from here: it declares the same alias itself.
template <class T>
    struct bitwise_relocatable : std::bool_constant < !requires {
  typename T::pinned_in_memory;
} > {};
template <class C, class Tr, class A>
struct bitwise_relocatable<std::basic_string<C, Tr, A>> : std::false_type {};

class vector_base {
 public:
  vector_base() = default;
  // Inline, like the growth of push_back, which takes and answers the block by value: a vector
  // whose address never escapes can then live in registers. Once `this` reaches a call, every
  // byte stored through the vector may alias its pointers, and each push_back reloads them.
  ~vector_base() { rt_free(begin_); }
  vector_base(vector_base const&) = delete;
  vector_base& operator=(vector_base const&) = delete;

  // Ensures a block of at least `bytes` bytes; grows to (bytes + 7) & ~7 when it must.
  void reserve_raw(size_t bytes, unsigned elementSize);
  // Opens a gap of count * elementSize uninitialised bytes at pos; answers the gap's address in
  // the possibly moved block.
  char* insert_raw(char* pos, size_t count, unsigned elementSize);
  // Closes [first, last); answers first.
  char* erase_raw(char* first, char* last);
  void swap_raw(vector_base& other) {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
  }

 protected:
  size_t rawBytes() const { return size_t(end_ - begin_); }
  size_t rawCapacity() const { return sizeOfAllocatedMem(begin_); }
  // The growth of push_back: room for one element when empty, double when full.
  void growForPush(unsigned elementSize) {
    size_t used = rawBytes();
    size_t count = used / elementSize;
    char* block = grownBlock(begin_, (count == 0 ? 1 : 2 * count) * elementSize);
    begin_ = block;
    end_ = block + used;
  }
  // `block` (null for none) reallocated to (bytes + 7) & ~7 bytes unless it holds `bytes`
  // already; out of memory is the fatal stop.
  static char* grownBlock(char* block, size_t bytes);

  char* begin_ = nullptr;
  char* end_ = nullptr;
};

template <class T>
class vector : protected vector_base {
  static_assert(bitwise_relocatable<T>::value,
                "vector moves its elements by byte copies; this type is pinned");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = T const*;
  using size_type = unsigned int;

  vector() = default;
  // Value-initialised elements need a default constructor: without one, the new elements would
  // be raw bytes, so the call does not compile.
  explicit vector(unsigned n) requires std::is_default_constructible_v<T> { insertFill(end(), n, nullptr); }
  vector(unsigned n, T const& value) { insertFill(end(), n, &value); }
  vector(T const* first, T const* last) { insert(end(), first, last); }
  vector(std::initializer_list<T> items) { insert(end(), items.begin(), items.end()); }
  vector(vector const& other) { insert(end(), other.begin(), other.end()); }
  vector(vector&& other) noexcept { swap_raw(other); }
  ~vector() { destroy(begin(), end()); }

  vector& operator=(vector const& other) {
    if (this != &other) {
      clear();
      insert(end(), other.begin(), other.end());
    }
    return *this;
  }
  vector& operator=(vector&& other) noexcept {
    if (this != &other) {
      vector gone(std::move(*this));
      swap_raw(other);
    }
    return *this;
  }

  T* begin() { return reinterpret_cast<T*>(begin_); }
  T* end() { return reinterpret_cast<T*>(end_); }
  T const* begin() const { return reinterpret_cast<T const*>(begin_); }
  T const* end() const { return reinterpret_cast<T const*>(end_); }
  T* data() { return begin(); }
  T const* data() const { return begin(); }
  unsigned size() const { return unsigned(rawBytes() / sizeof(T)); }
  bool empty() const { return begin_ == end_; }
  unsigned capacity() const { return unsigned(rawCapacity() / sizeof(T)); }
  T& operator[](unsigned i) { return begin()[i]; }
  T const& operator[](unsigned i) const { return begin()[i]; }
  T& front() { return *begin(); }
  T const& front() const { return *begin(); }
  T& back() { return end()[-1]; }
  T const& back() const { return end()[-1]; }

  void reserve(unsigned n) { reserve_raw(size_t(n) * sizeof(T), sizeof(T)); }

  void push_back(T const& value) {
    if constexpr (copiedAhead) {
      // Read before growing, which may release the block the value lies in; kept in a register,
      // the value's address is never taken, which a loop of push_backs would pay for each time.
      T copy = value;
      if (full())
        growForPush(sizeof(T));
      ::new (static_cast<void*>(end_)) T(copy);
      end_ += sizeof(T);
      return;
    }
    T const* source = &value;
    if (full()) {
      size_t at = indexIfInside(source);
      growForPush(sizeof(T));
      if (at != notInside)
        source = begin() + at;
    }
    ::new (static_cast<void*>(end_)) T(*source);
    end_ += sizeof(T);
  }
  void push_back(T&& value) {
    if constexpr (copiedAhead) {
      push_back(static_cast<T const&>(value));
      return;
    }
    T* source = &value;
    if (full()) {
      size_t at = indexIfInside(source);
      growForPush(sizeof(T));
      if (at != notInside)
        source = begin() + at;
    }
    ::new (static_cast<void*>(end_)) T(std::move(*source));
    end_ += sizeof(T);
  }
  // The arguments may refer to an element of this vector (emplace_back(v[0])): when the block must
  // grow, the element is built aside before growing releases the old block, then moved into place
  // by a byte copy like every other relocation.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (full()) {
      alignas(T) unsigned char aside[sizeof(T)];
      ::new (static_cast<void*>(aside)) T(std::forward<Args>(args)...);
      growForPush(sizeof(T));
      std::memcpy(static_cast<void*>(end_), aside, sizeof(T));
    } else {
      ::new (static_cast<void*>(end_)) T(std::forward<Args>(args)...);
    }
    end_ += sizeof(T);
    return end()[-1];
  }
  void pop_back() {
    end_ -= sizeof(T);
    reinterpret_cast<T*>(end_)->~T();
  }

  // Inserts copies of [first, last) at pos and answers the first new element. A source inside
  // this vector is copied aside first, because growing may release the block it lives in.
  T* insert(T const* pos, T const* first, T const* last) {
    if (first == last)
      return const_cast<T*>(pos);
    if (overlaps(first, last)) {
      vector aside(first, last);
      return insert(pos, aside.begin(), aside.end());
    }
    size_t n = size_t(last - first);
    T* gap = reinterpret_cast<T*>(insert_raw(bytePos(pos), n, sizeof(T)));
    for (size_t i = 0; i < n; ++i)
      ::new (static_cast<void*>(gap + i)) T(first[i]);
    return gap;
  }
  T* insert(T const* pos, unsigned count, T const& value) { return insertFill(pos, count, &value); }
  T* insert(T const* pos, T const& value) { return insertFill(pos, 1, &value); }

  T* erase(T const* first, T const* last) {
    destroy(first, last);
    return reinterpret_cast<T*>(erase_raw(bytePos(first), bytePos(last)));
  }
  T* erase(T const* pos) { return erase(pos, pos + 1); }
  void clear() { erase(begin(), end()); }

  void resize(unsigned n) requires std::is_default_constructible_v<T> { resizeWith(n, nullptr); }
  void resize(unsigned n, T const& value) { resizeWith(n, &value); }

  void swap(vector& other) { swap_raw(other); }

 private:
  static constexpr size_t notInside = ~size_t(0);
  // Small plain values are copied out before a push_back grows the block.
  static constexpr bool copiedAhead = std::is_trivially_copyable_v<T> && sizeof(T) <= 16;

  // Less than one element's room left: the same test as comparing the element counts, without
  // the divisions that a size other than a power of two costs on every push_back.
  bool full() const { return rawCapacity() - rawBytes() < sizeof(T); }
  char* bytePos(T const* p) { return reinterpret_cast<char*>(const_cast<T*>(p)); }
  bool overlaps(T const* first, T const* last) const {
    auto a = reinterpret_cast<uintptr_t>(first), b = reinterpret_cast<uintptr_t>(last);
    auto lo = reinterpret_cast<uintptr_t>(begin_), hi = reinterpret_cast<uintptr_t>(end_);
    return a < hi && b > lo;
  }
  size_t indexIfInside(T const* p) const { return overlaps(p, p + 1) ? size_t(p - begin()) : notInside; }
  static void destroy(T const* first, T const* last) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (T* p = const_cast<T*>(first); p != last; ++p)
        p->~T();
    }
  }
  // Fills with copies of *value, or value-initialised elements when value is null.
  T* insertFill(T const* pos, unsigned count, T const* value) {
    if (count == 0)
      return const_cast<T*>(pos);
    // A value inside this vector is copied aside: growing may release the block it lives in.
    alignas(T) unsigned char aside[sizeof(T)];
    bool copiedAside = false;
    if (value && overlaps(value, value + 1)) {
      value = ::new (static_cast<void*>(aside)) T(*value);
      copiedAside = true;
    }
    T* gap = reinterpret_cast<T*>(insert_raw(bytePos(pos), count, sizeof(T)));
    for (unsigned i = 0; i < count; ++i) {
      if (value) {
        ::new (static_cast<void*>(gap + i)) T(*value);
      } else if constexpr (std::is_default_constructible_v<T>) {
        // Only reached from vector(n) and resize(n), which require the constructor.
        ::new (static_cast<void*>(gap + i)) T();
      }
    }
    if (copiedAside)
      value->~T();
    return gap;
  }
  void resizeWith(unsigned n, T const* value) {
    unsigned count = size();
    if (n < count)
      erase(begin() + n, end());
    else if (n > count)
      insertFill(end(), n - count, value);
  }
};

// vector<unsigned char>: byte buffers, with their own allocation rules (alloc_int, reserve_int)
// and a reserve that zero-fills the new part of the block.
template <>
class vector<unsigned char> : protected vector_base {
 public:
  using value_type = unsigned char;
  using iterator = unsigned char*;
  using const_iterator = unsigned char const*;
  using size_type = unsigned int;

  vector() = default;
  explicit vector(unsigned n);
  vector(unsigned n, unsigned char const& value);
  vector(unsigned char const* first, unsigned char const* last);
  vector(std::initializer_list<unsigned char> items);
  vector(vector const& other);
  vector(vector const& other, unsigned pos, unsigned n);
  vector(vector&& other) noexcept { swap_raw(other); }
  ~vector() = default;
  vector& operator=(vector const& other);
  vector& operator=(vector&& other) noexcept {
    if (this != &other) {
      vector gone(std::move(*this));
      swap_raw(other);
    }
    return *this;
  }

  unsigned char* begin() { return reinterpret_cast<unsigned char*>(begin_); }
  unsigned char* end() { return reinterpret_cast<unsigned char*>(end_); }
  unsigned char const* begin() const { return reinterpret_cast<unsigned char const*>(begin_); }
  unsigned char const* end() const { return reinterpret_cast<unsigned char const*>(end_); }
  unsigned char* data() { return begin(); }
  unsigned char const* data() const { return begin(); }
  unsigned size() const { return unsigned(rawBytes()); }
  bool empty() const { return begin_ == end_; }
  unsigned capacity() const { return unsigned(rawCapacity()); }
  unsigned char& operator[](unsigned i) { return begin()[i]; }
  unsigned char const& operator[](unsigned i) const { return begin()[i]; }
  unsigned char& front() { return *begin(); }
  unsigned char& back() { return end()[-1]; }

  void reserve(unsigned n);
  void push_back(unsigned char byte) {
    if (size_t(end_ - begin_) == rawCapacity())
      growForByte();
    *end_++ = char(byte);
  }
  void pop_back() { --end_; }
  unsigned char* insert(unsigned char* pos, unsigned char const* first, unsigned char const* last);
  unsigned char* insert(unsigned char* pos, unsigned n, unsigned char const& byte);
  void assign(unsigned char const* first, unsigned char const* last);
  void assign(unsigned n, unsigned char byte);
  unsigned char* erase(unsigned char* first, unsigned char* last);
  unsigned char* erase(unsigned char* pos) { return erase(pos, pos + 1); }
  void clear() { end_ = begin_; }
  void resize(unsigned n, unsigned char const& byte = 0);
  void swap(vector& other) { swap_raw(other); }

 private:
  void alloc_int(size_t n);
  void reserve_int(size_t n);
  // Twice the count (1 when empty), by value as in vector_base::growForPush.
  void growForByte() {
    size_t used = rawBytes();
    char* block = grownBytes(begin_, used == 0 ? 1 : 2 * used);
    begin_ = block;
    end_ = block + used;
  }
  // reserve_int's growth of `block` to at least n bytes, answering the block.
  static char* grownBytes(char* block, size_t n);
};

template <class T>
bool operator==(vector<T> const& a, vector<T> const& b) {
  if (a.size() != b.size())
    return false;
  for (unsigned i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i]))
      return false;
  return true;
}
template <class T>
bool operator!=(vector<T> const& a, vector<T> const& b) {
  return !(a == b);
}

// Lexicographic over unsigned bytes; a prefix is smaller than the longer vector.
bool operator<(vector<unsigned char> const& a, vector<unsigned char> const& b);

// A key of three unsigned words, ordered word by word (the interning caches key on it).
struct key3 {
  uint32_t a = 0, b = 0, c = 0;
};
bool operator<(key3 const& x, key3 const& y);
inline bool operator==(key3 const& x, key3 const& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c;
}

namespace vector_detail {
inline constexpr unsigned shellGaps[] = {436692, 198496, 90225, 41011, 18641, 8473, 3851, 1750, 701,
                                         301,    132,    57,    23,    10,    4,    1,    0};
}

// Gapped insertion sort, ascending by `less`; not stable.
template <class T, class Less>
void shellSort(T* a, unsigned count, Less less) {
  for (unsigned const* g = vector_detail::shellGaps; *g; ++g) {
    unsigned gap = *g;
    for (unsigned i = gap; i < count; ++i) {
      if (!less(a[i], a[i - gap]))
        continue;
      T taken = a[i];
      unsigned j = i;
      while (j >= gap && less(taken, a[j - gap])) {
        a[j] = a[j - gap];
        j -= gap;
      }
      a[j] = taken;
    }
  }
}
void shellSort(uint32_t* a, unsigned count);

// The first position in [first, last) whose element is not less than key.
template <class T, class Key, class Less>
T* lower_bound(T* first, T* last, Key const& key, Less less) {
  size_t count = size_t(last - first);
  while (count > 0) {
    size_t half = count / 2;
    if (less(first[half], key)) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

// Over points kept newest first (each with a 64-bit `time`): the first point whose time is not
// later than `time`.
template <class Point>
Point* lower_bound_newest_first(Point* first, Point* last, int64_t time) {
  return ::lower_bound(first, last, time, [](Point const& p, int64_t t) { return p.time > t; });
}

// The first position holding value, or last.
template <class T>
T* find_value(T* first, T* last, T const& value) {
  for (; first != last; ++first)
    if (*first == value)
      return first;
  return last;
}

// The element at index, or fallback when index is at or past the end or the element is -1.
int value_at_or(vector<int> const& v, unsigned index, int fallback);
