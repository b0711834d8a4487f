// string, the one text type of the system: one pointer to a heap block {u32 length, the bytes, a
// NUL}. Empty strings share one read-only block until they are written. The capacity is the
// block size that the allocation layer reports; growth is exact (rounded to 8 bytes), never
// geometric. Bytes compare as signed values. Text is UTF-8 by convention, never checked.
//
// Positions past the end are taken as the end and counts are cut to the end, so no operation
// reads or writes outside the block. A source that lies inside the string being changed is
// copied aside first (append, insert, replace): growing releases the old block.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/SignedCompare.h"
#include "runtime/Vector.h"

class string;

// A counted byte range that needs no terminating NUL; passed by value, owns nothing.
struct string_view {
  char const* ptr = nullptr;
  unsigned len = 0;

  constexpr string_view() = default;
  constexpr string_view(char const* p, unsigned n) : ptr(p), len(n) {}
  string_view(char const* text) : ptr(text), len(unsigned(std::strlen(text))) {}
  string_view(string const& s);

  char const* data() const { return ptr; }
  unsigned size() const { return len; }
  bool empty() const { return len == 0; }
  char const* begin() const { return ptr; }
  char const* end() const { return ptr + len; }
  char operator[](unsigned i) const { return ptr[i]; }
};

class string {
 public:
  static constexpr unsigned npos = 0xFFFFFFFFu;
  using size_type = unsigned;
  using value_type = char;
  using iterator = char*;
  using const_iterator = char const*;

  string() noexcept : block_(sharedEmpty()) {}
  // Inline, so that the length of a literal is known where it is written.
  string(char const* text) : string(text, unsigned(std::strlen(text))) {}
  string(char const* text, unsigned n);
  string(char const* first, char const* last);
  string(unsigned n, char c);
  string(string const& other);
  string(string const& other, unsigned pos, unsigned n = npos);
  string(string&& other) noexcept : block_(other.block_) { other.block_ = sharedEmpty(); }
  explicit string(string_view view);
  ~string() { freeptr(); }

  string& operator=(string const& other) {
    if (this != &other)
      assign(other);
    return *this;
  }
  string& operator=(char const* text) { return assign(text); }
  string& operator=(string&& other) noexcept;

  string& assign(string const& other) { return assign(other.data(), other.size()); }
  string& assign(string const& other, unsigned pos, unsigned n);
  string& assign(char const* text, unsigned n);
  string& assign(char const* text) { return assign(text, unsigned(std::strlen(text))); }
  string& assign(char const* first, char const* last) { return assign(first, unsigned(last - first)); }
  string& assign(unsigned n, char c);
  void swap(string& other) noexcept {
    char* b = block_;
    block_ = other.block_;
    other.block_ = b;
  }

  unsigned size() const { return lengthWord(); }
  unsigned length() const { return lengthWord(); }
  bool empty() const { return lengthWord() == 0; }
  unsigned capacity() const;
  char const* data() const { return block_ + 4; }
  char* data() { return block_ + 4; }
  char const* c_str() const { return block_ + 4; }
  char* begin() { return block_ + 4; }
  char* end() { return block_ + 4 + lengthWord(); }
  char const* begin() const { return block_ + 4; }
  char const* end() const { return block_ + 4 + lengthWord(); }
  char& operator[](unsigned i) { return block_[4 + i]; }
  char operator[](unsigned i) const { return block_[4 + i]; }
  char& front() { return block_[4]; }
  char front() const { return block_[4]; }
  char& back() { return block_[3 + lengthWord()]; }
  char back() const { return block_[3 + lengthWord()]; }
  // True while the string sits on the shared empty block (nothing allocated).
  bool isShared() const { return block_ == sharedEmpty(); }

  void clear();
  void reserve(unsigned n) { reserveFor(n); }
  void resize(unsigned n, char c = 0);
  // Inline while the block has room (the common case by far): the growth and its rules stay out
  // of line in pushBackGrowing.
  void push_back(char c) {
    unsigned len = lengthWord();
    if (!isShared() && len + 5 < sizeOfAllocatedMem(block_)) [[likely]] {
      block_[4 + len] = c;
      block_[5 + len] = 0;
      uint32_t v = len + 1;
      std::memcpy(block_, &v, 4);
      return;
    }
    pushBackGrowing(c);
  }
  void pop_back();
  unsigned copy(char* out, unsigned n, unsigned pos = 0) const;
  string substr(unsigned pos = 0, unsigned n = npos) const { return string(*this, pos, n); }

  string& append(char const* first, char const* last);
  string& append(string const& other) { return append(other.begin(), other.end()); }
  string& append(string const& other, unsigned pos, unsigned n);
  string& append(char const* text, unsigned n) { return append(text, text + n); }
  string& append(char const* text) { return append(text, text + std::strlen(text)); }
  string& append(string_view view) { return append(view.begin(), view.end()); }
  string& append(unsigned n, char c);
  string& operator+=(char const* text) { return append(text); }
  string& operator+=(string const& other) { return append(other); }
  string& operator+=(string_view view) { return append(view); }
  string& operator+=(char c) {
    push_back(c);
    return *this;
  }

  string& insert(unsigned pos, unsigned n, char c);
  string& insert(unsigned pos, string const& other) { return insertBytes(pos, other.data(), other.size()); }
  string& insert(unsigned pos, string const& other, unsigned opos, unsigned n);
  string& insert(unsigned pos, char const* text, unsigned n) { return insertBytes(pos, text, n); }
  string& insert(unsigned pos, char const* text) { return insertBytes(pos, text, std::strlen(text)); }
  char* insert(char* at, char c);
  void insert(char* at, unsigned n, char c) { insert(offsetOf(at), n, c); }
  void insert(char* at, char const* first, char const* last) {
    insertBytes(offsetOf(at), first, size_t(last - first));
  }

  char* erase(char* at) { return erase(at, at + 1); }
  char* erase(char* first, char* last);
  string& erase(unsigned pos = 0, unsigned n = npos);

  string& replace(unsigned pos, unsigned n, unsigned count, char c);
  string& replace(unsigned pos, unsigned n, string const& other) {
    return replaceBytes(pos, n, other.data(), other.size());
  }
  string& replace(unsigned pos, unsigned n, string const& other, unsigned opos, unsigned on);
  string& replace(unsigned pos, unsigned n, char const* text, unsigned tn) {
    return replaceBytes(pos, n, text, tn);
  }
  string& replace(unsigned pos, unsigned n, char const* text) {
    return replaceBytes(pos, n, text, std::strlen(text));
  }
  string& replace(char* first, char* last, unsigned count, char c) {
    return replace(offsetOf(first), unsigned(last - first), count, c);
  }
  string& replace(char* first, char* last, string const& other) {
    return replaceBytes(offsetOf(first), unsigned(last - first), other.data(), other.size());
  }
  string& replace(char* first, char* last, char const* text, unsigned tn) {
    return replaceBytes(offsetOf(first), unsigned(last - first), text, tn);
  }
  string& replace(char* first, char* last, char const* text) {
    return replaceBytes(offsetOf(first), unsigned(last - first), text, std::strlen(text));
  }
  // Every occurrence of from becomes to; inserted text is not searched again.
  string& replaceAll(string const& from, string const& to);

  // Three-way comparison of byte ranges as signed bytes: exactly -1, 0 or 1. Inline, so that a
  // long compare reaches the vector search in one call; short ones are compared a word at a time.
  static int compare(char const* first1, char const* last1, char const* first2, char const* last2) {
    size_t n1 = size_t(last1 - first1), n2 = size_t(last2 - first2);
    size_t n = n1 < n2 ? n1 : n2;
    int tie = n1 == n2 ? 0 : n1 < n2 ? -1 : 1;
    if (n >= 32)
      return compareSigned(first1, first2, n, tie);
    return compareShort(first1, first2, n, tie);
  }
  int compare(string const& other) const { return compare(begin(), end(), other.begin(), other.end()); }
  int compare(string_view view) const { return compare(begin(), end(), view.begin(), view.end()); }
  int compare(char const* text) const { return compare(string_view(text)); }
  int compare(unsigned pos, unsigned n, char const* text, unsigned tn) const;
  int compare(unsigned pos, unsigned n, char const* text) const {
    return compare(pos, n, text, unsigned(std::strlen(text)));
  }

  unsigned find(string const& needle, unsigned pos = 0) const;
  unsigned find(char const* needle, unsigned pos = 0) const;
  unsigned find(char const* needle, unsigned pos, unsigned n) const;
  unsigned find(char c, unsigned pos = 0) const;
  unsigned rfind(char c, unsigned pos = npos) const;
  unsigned rfind(string const& needle, unsigned pos = npos) const;
  unsigned rfind(char const* needle, unsigned pos = npos) const;
  unsigned rfind(char const* needle, unsigned pos, unsigned n) const;
  unsigned find_first_of(string const& set, unsigned pos = 0) const;
  unsigned find_first_of(char const* set, unsigned pos = 0) const;
  unsigned find_first_of(char const* set, unsigned pos, unsigned n) const;
  unsigned find_first_of(char c, unsigned pos = 0) const { return find(c, pos); }
  unsigned find_last_of(string const& set, unsigned pos = npos) const;
  unsigned find_last_of(char const* set, unsigned pos = npos) const;
  unsigned find_last_of(char const* set, unsigned pos, unsigned n) const;
  unsigned find_last_of(char c, unsigned pos = npos) const { return rfind(c, pos); }
  unsigned find_first_not_of(string const& set, unsigned pos = 0) const;
  unsigned find_first_not_of(char const* set, unsigned pos = 0) const;
  unsigned find_first_not_of(char const* set, unsigned pos, unsigned n) const;
  unsigned find_first_not_of(char c, unsigned pos = 0) const;
  unsigned find_last_not_of(string const& set, unsigned pos = npos) const;
  unsigned find_last_not_of(char const* set, unsigned pos = npos) const;
  unsigned find_last_not_of(char const* set, unsigned pos, unsigned n) const;
  unsigned find_last_not_of(char c, unsigned pos = npos) const;

 private:
  // {length 0, NUL} in read-only memory: never written, never freed.
  alignas(8) static char const emptyBlock_[8];
  static char* sharedEmpty() { return const_cast<char*>(emptyBlock_); }
  unsigned lengthWord() const {
    uint32_t n;
    std::memcpy(&n, block_, 4);
    return n;
  }
  void setLength(size_t n) {
    uint32_t v = uint32_t(n);
    std::memcpy(block_, &v, 4);
    block_[4 + n] = 0;
  }
  unsigned offsetOf(char const* at) const { return unsigned(at - data()); }
  unsigned clampPos(unsigned pos) const { return pos > size() ? size() : pos; }
  // compare below 32 bytes.
  static int compareShort(char const* a, char const* b, size_t n, int tie);
  bool inside(char const* p, size_t n) const;
  // A block of its own for n bytes, length set, NUL written; answers the text.
  char* allocateBlock(size_t n);
  void reserveFor(size_t n);
  void pushBackGrowing(char c);
  void freeptr();
  string& insertBytes(unsigned pos, char const* src, size_t n);
  string& replaceBytes(unsigned pos, unsigned n, char const* src, size_t m);

  char* block_;
};

inline string_view::string_view(string const& s) : ptr(s.data()), len(s.size()) {}

inline bool operator==(string const& a, string const& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}
inline bool operator!=(string const& a, string const& b) {
  return !(a == b);
}
inline bool operator==(string const& a, char const* b) {
  size_t n = std::strlen(b);
  return a.size() == n && std::memcmp(a.data(), b, n) == 0;
}
inline bool operator!=(string const& a, char const* b) {
  return !(a == b);
}
inline bool operator<(string const& a, string const& b) {
  return a.compare(b) < 0;
}
inline bool operator>(string const& a, string const& b) {
  return a.compare(b) > 0;
}
inline bool operator<=(string const& a, string const& b) {
  return a.compare(b) <= 0;
}
inline bool operator>=(string const& a, string const& b) {
  return a.compare(b) >= 0;
}
inline bool operator<(string const& a, char const* b) {
  return a.compare(b) < 0;
}

string operator+(string const& a, string const& b);
string operator+(string const& a, char const* b);
string operator+(char const* a, string const& b);
string operator+(string const& a, char b);
inline string operator+(string&& a, string const& b) {
  a.append(b);
  return static_cast<string&&>(a);
}
inline string operator+(string&& a, char const* b) {
  a.append(b);
  return static_cast<string&&>(a);
}
inline string operator+(string&& a, char b) {
  a.push_back(b);
  return static_cast<string&&>(a);
}

// The search helpers over a byte range {text, length}; npos when nothing is found.
unsigned str_search(char const* text, unsigned length, char const* needle, unsigned n);
unsigned str_find(char const* text, unsigned length, unsigned pos, char const* needle, unsigned n);
unsigned str_find_char(char const* text, unsigned length, unsigned pos, char c);
unsigned str_rfind_char(char const* text, unsigned length, unsigned pos, char c);
unsigned str_rfind(char const* text, unsigned length, unsigned pos, char const* needle, unsigned n);
unsigned str_find_first_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n);
unsigned str_find_last_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n);
unsigned str_find_first_not_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n);
unsigned str_find_first_not_char(char const* text, unsigned length, unsigned pos, char c);
unsigned str_find_last_not_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n);
unsigned str_find_last_not_char(char const* text, unsigned length, unsigned pos, char c);

// The pieces between occurrences of sep; always at least one piece ('' gives one empty piece).
vector<string> splitString(string const& text, char sep);

// The value of a hexadecimal digit of either case, -1 for any other byte.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

string to_string(int value);
string to_string(long value);
string to_string(long long value);
string to_string(unsigned int value);
string to_string(unsigned long value);
string to_string(unsigned long long value);
