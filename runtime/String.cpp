// string: block management, editing, comparison and the search helpers.
#include "runtime/String.h"

#include <bit>
#include <cstdlib>

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"
#include "runtime/SignedCompare.h"

namespace {

// Room for a 4-byte length, n text bytes and a NUL, rounded up to a multiple of 8: n + 5 rounded
// up is (n + 12) with the low three bits cleared. For n = 3 that gives 8, for n = 4 it gives 16.
size_t blockSizeFor(size_t n) {
  return (n + 12) & ~size_t(7);
}

// Growth by appends is geometric above this capacity, and never asks beyond the ceiling on its
// own (a longer string still gets exactly what it needs).
constexpr size_t geometricFrom = 256;
// Kept a little below 2^32, so that a capacity widened by half still fits the 32-bit lengths used
// by the interface, and so does its block size with the 12 added by blockSizeFor.
constexpr size_t geometricCeiling = 0xFFFFFF00u;

// What a growing operation that needs n bytes asks reserveFor for. Growing by what is needed
// alone made text built a piece at a time quadratic wherever the block could not grow in place
// (always under the sanitizers, and whenever two strings grow in turn): past a small size a
// block that must grow takes half its size again. Small strings keep their exact steps, and
// reserve keeps asking for exactly what it is given.
size_t grownSize(size_t capacity, size_t n) {
  // For example, capacity 1000 and n = 1001 ask for 1500, while capacity 200 and n = 400 ask for
  // 400, since half again (300) is not enough. When n fits the capacity it is returned as is, and
  // reserveFor then leaves a private block alone.
  if (n <= capacity || n <= geometricFrom)
    return n;
  size_t wider = capacity + capacity / 2;
  if (wider > geometricCeiling)
    wider = geometricCeiling;
  return wider > n ? wider : n;
}

// Membership table of a byte set, so that set searches cost one lookup per text byte.
struct ByteSet {
  // One bit per byte value, 256 in all. The top two bits of the value pick the word and the low
  // six the bit: 'A' (65) is bit 1 of bits[1].
  uint64_t bits[4] = {};
  ByteSet(char const* set, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(set[i]);
      bits[c >> 6] |= uint64_t(1) << (c & 63);
    }
  }
  // The conversion to unsigned char matters where char is signed: a byte from 0x80 up would
  // otherwise give a negative index.
  bool has(char ch) const {
    unsigned char c = static_cast<unsigned char>(ch);
    return (bits[c >> 6] >> (c & 63)) & 1;
  }
};

// memcpy lets the word be read at an unaligned address and without breaking the aliasing rules.
inline uint64_t loadWord(char const* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// -1 or 1 by the first (lowest-addressed) byte where two differing words differ, as signed char.
inline int orderFirstDifference(uint64_t a, uint64_t b) {
  // a and b must differ: with diff = 0 the shift would be out of range. On a little-endian machine
  // the lowest set bit lies in the lowest-addressed differing byte, and clearing the low three
  // bits of its number gives that byte's start: bit 19 gives shift 16, the third byte. On a
  // big-endian machine the same is counted from the top.
  uint64_t diff = a ^ b;
  unsigned shift = std::endian::native == std::endian::little ? unsigned(std::countr_zero(diff)) & ~7u
                                                              : 56 - (unsigned(std::countl_zero(diff)) & ~7u);
  signed char x = static_cast<signed char>(uint8_t(a >> shift));
  signed char y = static_cast<signed char>(uint8_t(b >> shift));
  return x < y ? -1 : 1;
}

}  // namespace

// Laid out like any block, a 4-byte length of 0 and then a NUL, so an empty string can be read
// without a test for a missing block. It is const, so code that changes a string must not write
// through to it.
alignas(8) char const string::emptyBlock_[8] = {};

// Even for n = 0 this allocates a private block. The copy is then skipped, so text is not touched
// when there is nothing to take. Length is set by allocateBlock before the bytes arrive.
string::string(char const* text, unsigned n) {
  block_ = nullptr;
  char* p = allocateBlock(n);
  if (n)
    std::memcpy(p, text, n);
}

string::string(char const* first, char const* last) : string(first, unsigned(last - first)) {}

string::string(unsigned n, char c) {
  block_ = nullptr;
  char* p = allocateBlock(n);
  std::memset(p, c, n);
}

string::string(string const& other) : string(other.data(), other.size()) {}

// pos is clamped before the subtraction so that size() - pos cannot wrap below zero; n is then cut
// to what is left, so a huge n means "to the end". The other substring operations follow the same
// two steps.
string::string(string const& other, unsigned pos, unsigned n) {
  pos = other.clampPos(pos);
  unsigned left = other.size() - pos;
  if (n > left)
    n = left;
  block_ = nullptr;
  char* p = allocateBlock(n);
  if (n)
    std::memcpy(p, other.data() + pos, n);
}

string::string(string_view view) : string(view.ptr, view.len) {}

// Takes over the other string's block without copying and leaves that string on the shared empty
// block, so the heap block keeps one owner. Without the self test, the string would free its own
// block and then go on using it.
string& string::operator=(string&& other) noexcept {
  if (this != &other) {
    freeptr();
    block_ = other.block_;
    other.block_ = sharedEmpty();
  }
  return *this;
}

// Overwrites block_ without freeing what it held, so it suits constructors, where there is no
// earlier block. The answer points past the 4-byte length, at the first text byte.
char* string::allocateBlock(size_t n) {
  char* block = static_cast<char*>(rt_alloc(blockSizeFor(n)));
  if (!block)
    fatalStop(fatal_text::stringAllocateBlock);
  block_ = block;
  setLength(n);
  return block + 4;
}

// The shared empty block is not from the heap and must not reach rt_free. block_ still holds the
// old address afterwards, so a caller that keeps the string alive has to set it anew at once, as
// the move assignment does.
void string::freeptr() {
  if (block_ != sharedEmpty())
    rt_free(block_);
}

// The 5 bytes taken off are the length and the NUL. The shared block answers 0, so growing
// operations see no room there and go on to reserveFor for a private block.
unsigned string::capacity() const {
  return isShared() ? 0 : unsigned(sizeOfAllocatedMem(block_) - 5);
}

// Whether the n bytes at p overlap this string's block, counting its length field, text and NUL,
// but not spare room behind them. The addresses are compared as integers because < on pointers
// into unrelated objects gives no dependable order. An empty range counts as outside.
bool string::inside(char const* p, size_t n) const {
  auto a = reinterpret_cast<uintptr_t>(p);
  auto lo = reinterpret_cast<uintptr_t>(block_);
  auto hi = lo + 5 + size();
  return n != 0 && a < hi && a + n > lo;
}

// Makes the block private and able to hold n bytes, keeping length and text. The block may move,
// so pointers into the old text must be recomputed after the call. A shared string gets its own
// block even for n = 0.
void string::reserveFor(size_t n) {
  if (!isShared() && capacity() >= n)
    return;
  // The smallest request is for 15 bytes of text, a 24-byte block, so that the first few appends
  // to a short string need no new block.
  size_t want = blockSizeFor(n < 15 ? 15 : n);
  if (isShared()) {
    char* block = static_cast<char*>(rt_alloc(want));
    if (!block)
      fatalStop(fatal_text::stringReserve);
    // A shared string is empty, so its length field and its NUL, 5 bytes, are all there is to
    // carry over.
    std::memcpy(block, block_, 5);
    block_ = block;
    return;
  }
  // realloc rather than allocate, copy and free: the same result, but the C library can often
  // grow the block in place, which keeps byte-wise appends (a new block every 8 bytes) linear.
  char* block = static_cast<char*>(rt_realloc(block_, want));
  if (!block)
    fatalStop(fatal_text::stringReserve);
  block_ = block;
}

// other may be this very string: the pointer form it calls recognises text inside its own block.
string& string::assign(string const& other, unsigned pos, unsigned n) {
  pos = other.clampPos(pos);
  unsigned left = other.size() - pos;
  return assign(other.data() + pos, n > left ? left : n);
}

// Source and target can overlap when text is a part of this string, as in assigning its own tail,
// hence memmove there and no call to reserveFor, which could move the block from under text.
string& string::assign(char const* text, unsigned n) {
  if (inside(text, n)) {
    // A part of itself: the block is big enough already, shift it to the front.
    std::memmove(data(), text, n);
    setLength(n);
    return *this;
  }
  reserveFor(n);
  if (n)
    std::memcpy(data(), text, n);
  setLength(n);
  return *this;
}

// clear keeps the block, so append can reuse its capacity. With n = 0 append returns at once and
// the string simply stays empty.
string& string::assign(unsigned n, char c) {
  clear();
  return append(n, c);
}

// The test spares the shared empty block, which is const and must not have a length written into
// it.
void string::clear() {
  if (size() != 0)
    setLength(0);
}

void string::resize(unsigned n, char c) {
  unsigned len = size();
  if (n < len)
    erase(n, npos);
  else if (n > len)
    append(n - len, c);
}

// The length is widened to size_t before the 1 is added, so the sum is not cut to 32 bits.
// capacity() is read before reserveFor changes it, since it decides how far to grow.
void string::pushBackGrowing(char c) {
  size_t len = size();
  reserveFor(grownSize(capacity(), len + 1));
  block_[4 + len] = c;
  setLength(len + 1);
}

// On an empty string nothing happens, which also keeps the shared block unwritten.
void string::pop_back() {
  unsigned len = size();
  if (len)
    setLength(len - 1);
}

// Adds no NUL to out; the caller has to go by the count returned, which is below n when the text
// ends sooner.
unsigned string::copy(char* out, unsigned n, unsigned pos) const {
  pos = clampPos(pos);
  unsigned left = size() - pos;
  if (n > left)
    n = left;
  if (n)
    std::memcpy(out, data() + pos, n);
  return n;
}

// Appends the bytes from first up to last, which may lie in this string, as when a string is
// appended to itself. An empty range returns before anything is reserved, so an empty shared
// string stays shared.
string& string::append(char const* first, char const* last) {
  size_t n = size_t(last - first);
  if (n == 0)
    return *this;
  size_t len = size();
  if (inside(first, n)) {
    // reserveFor may move the block and leave first pointing into freed memory. The distance from
    // the block's start survives the move: text byte 2 is at offset 6, behind the 4-byte length,
    // and is found again at the new block_ + 6.
    size_t offset = size_t(first - block_);
    reserveFor(grownSize(capacity(), len + n));
    first = block_ + offset;
  } else {
    reserveFor(grownSize(capacity(), len + n));
  }
  std::memcpy(block_ + 4 + len, first, n);
  setLength(len + n);
  return *this;
}

string& string::append(string const& other, unsigned pos, unsigned n) {
  pos = other.clampPos(pos);
  unsigned left = other.size() - pos;
  char const* from = other.data() + pos;
  return append(from, from + (n > left ? left : n));
}

string& string::append(unsigned n, char c) {
  if (n == 0)
    return *this;
  size_t len = size();
  reserveFor(grownSize(capacity(), len + n));
  std::memset(block_ + 4 + len, c, n);
  setLength(len + n);
  return *this;
}

// The common path of the insertions that bring their own bytes. pos past the end is clamped, so
// the insertion becomes an append.
string& string::insertBytes(unsigned pos, char const* src, size_t n) {
  if (n == 0)
    return *this;
  if (inside(src, n)) {
    // Opening the gap would shift or overwrite a source that lies in this string, and growing
    // could free it. The copy has a block of its own, so the second call takes the plain path.
    string aside(src, unsigned(n));
    return insertBytes(pos, aside.data(), n);
  }
  pos = clampPos(pos);
  size_t len = size();
  reserveFor(grownSize(capacity(), len + n));
  char* at = data() + pos;
  // Moves the tail up before the gap is filled; the regions overlap when the tail is longer than
  // n, hence memmove. Inserting 3 bytes at 2 in "hello" moves "llo" from 2 to 5, then fills 2 to
  // 4.
  std::memmove(at + n, at, len - pos);
  std::memcpy(at, src, n);
  setLength(len + n);
  return *this;
}

string& string::insert(unsigned pos, unsigned n, char c) {
  if (n == 0)
    return *this;
  pos = clampPos(pos);
  size_t len = size();
  reserveFor(grownSize(capacity(), len + n));
  char* at = data() + pos;
  std::memmove(at + n, at, len - pos);
  std::memset(at, c, n);
  setLength(len + n);
  return *this;
}

string& string::insert(unsigned pos, string const& other, unsigned opos, unsigned n) {
  opos = other.clampPos(opos);
  unsigned left = other.size() - opos;
  return insertBytes(pos, other.data() + opos, n > left ? left : n);
}

// The position is kept as an offset because the insertion may move the block; at is stale
// afterwards, and the returned pointer to the new character replaces it.
char* string::insert(char* at, char c) {
  unsigned pos = offsetOf(at);
  insert(pos, 1, c);
  return data() + pos;
}

// first and last must point into this string's text, first not after last. The answer is where the
// bytes that followed the erased range now start; the block does not shrink or move.
char* string::erase(char* first, char* last) {
  if (first != last) {
    size_t len = size();
    // The extra 1 brings the NUL down along with the tail. Erasing offsets 1 to 3 (end excluded)
    // from "abcdef" moves "def" and the NUL, 4 bytes, to offset 1, and the length becomes 4.
    std::memmove(first, last, size_t(data() + len - last) + 1);
    setLength(len - size_t(last - first));
  }
  return first;
}

string& string::erase(unsigned pos, unsigned n) {
  pos = clampPos(pos);
  unsigned left = size() - pos;
  if (n > left)
    n = left;
  erase(data() + pos, data() + pos + n);
  return *this;
}

// Replaces up to n bytes at pos by m bytes from src, moving the tail once at most. A source inside
// this string is copied aside first, since the writes below would change it while it is still
// being read.
string& string::replaceBytes(unsigned pos, unsigned n, char const* src, size_t m) {
  if (inside(src, m)) {
    string aside(src, unsigned(m));
    return replaceBytes(pos, n, aside.data(), m);
  }
  pos = clampPos(pos);
  unsigned left = size() - pos;
  size_t r = n > left ? left : n;
  // Growing: the r old bytes are overwritten and the remaining m - r inserted behind them. In
  // "abcdef", replacing 2 bytes at 1 by "WXYZ" gives "aWXdef" and then "aWXYZdef". Otherwise the m
  // new bytes are written and the surplus erased: 3 bytes at 1 replaced by "X" give "aXcdef", then
  // "aXef".
  if (r < m) {
    std::memcpy(data() + pos, src, r);
    insertBytes(unsigned(pos + r), src + r, m - r);
  } else {
    if (m)
      std::memcpy(data() + pos, src, m);
    erase(data() + pos + m, data() + pos + r);
  }
  return *this;
}

// The same split as replaceBytes, with a repeated character as the source, so no overlap can
// arise: overwrite what is there, then insert or erase the difference.
string& string::replace(unsigned pos, unsigned n, unsigned count, char c) {
  pos = clampPos(pos);
  unsigned left = size() - pos;
  unsigned r = n > left ? left : n;
  if (r < count) {
    std::memset(data() + pos, c, r);
    insert(pos + r, count - r, c);
  } else {
    std::memset(data() + pos, c, count);
    erase(data() + pos + count, data() + pos + r);
  }
  return *this;
}

string& string::replace(unsigned pos, unsigned n, string const& other, unsigned opos, unsigned on) {
  opos = other.clampPos(opos);
  unsigned left = other.size() - opos;
  return replaceBytes(pos, n, other.data() + opos, on > left ? left : on);
}

// Replaces from left to right in place. An empty pattern would match at every position, so it
// changes nothing.
string& string::replaceAll(string const& from, string const& to) {
  if (from.empty())
    return *this;
  // Each replacement edits this string, so a pattern or replacement that is the same object would
  // change during the loop. Copies of both are used instead.
  if (&from == this || &to == this) {
    string f(from), t(to);
    return replaceAll(f, t);
  }
  int64_t flen = from.size(), tlen = to.size();
  // Signed 64-bit arithmetic: when the pattern is longer than the text, the limit is negative and
  // the loop does not run, where an unsigned difference would wrap to a huge value. size() is read
  // again each round because replacements change it.
  for (int64_t i = 0; i <= int64_t(size()) - flen; ++i) {
    if (std::memcmp(data() + i, from.data(), size_t(flen)) == 0) {
      replaceBytes(unsigned(i), unsigned(flen), to.data(), size_t(tlen));
      // With the loop's ++i this continues just behind the inserted text, so a replacement that
      // contains the pattern is not replaced again: "a" to "aa" ends. For an empty replacement i
      // stays in place, and a match formed across the join is not found: removing "ab" from "aabb"
      // leaves "ab".
      i += tlen - 1;
    }
  }
  return *this;
}

// Bytes order signed, so memcmp (unsigned) cannot decide: the first differing byte is found (a
// word at a time, the last word overlapping the one before unless the length is a multiple of 8)
// and decides as signed char.
int string::compareShort(char const* a, char const* b, size_t n, int tie) {
  if (n >= 8) {
    // The strict < leaves the last word to the load below. With n = 20 the loop compares bytes 0
    // to 15 and the last load covers 12 to 19; bytes 12 to 15 are known to be equal by then, so
    // the first difference found there is still the first of the ranges. With n = 8 the loop does
    // not run.
    for (size_t i = 0; i + 8 < n; i += 8) {
      uint64_t x = loadWord(a + i), y = loadWord(b + i);
      if (x != y)
        return orderFirstDifference(x, y);
    }
    uint64_t x = loadWord(a + n - 8), y = loadWord(b + n - 8);
    return x != y ? orderFirstDifference(x, y) : tie;
  }
  for (size_t i = 0; i < n; ++i) {
    signed char x = static_cast<signed char>(a[i]);
    signed char y = static_cast<signed char>(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return tie;
}

int string::compare(unsigned pos, unsigned n, char const* text, unsigned tn) const {
  pos = clampPos(pos);
  unsigned left = size() - pos;
  if (n > left)
    n = left;
  return compare(data() + pos, data() + pos + n, text, text + tn);
}

// ---- searching

unsigned str_search(char const* text, unsigned length, char const* needle, unsigned n) {
  // An empty needle is found at the start of the text, and returning here also keeps needle[0]
  // from being read below.
  if (n == 0)
    return 0;
  if (length < n)
    return string::npos;
  char const* last = text + (length - n);  // the last start where a whole needle fits
  char const* p = text;
  while (p <= last) {
    // memchr jumps to the next place where the first byte matches, looking no further than last,
    // so the memcmp that follows stays inside the text. For 10 bytes of text and a needle of 3,
    // the last start is 7.
    p = static_cast<char const*>(std::memchr(p, needle[0], size_t(last - p) + 1));
    if (!p)
      return string::npos;
    if (std::memcmp(p, needle, n) == 0)
      return unsigned(p - text);
    ++p;
  }
  return string::npos;
}

// pos equal to length is allowed, unlike in the single-character search, so that an empty needle
// is found at the very end. The search sees only the text from pos on, hence pos is added back to
// a hit, but not to npos.
unsigned str_find(char const* text, unsigned length, unsigned pos, char const* needle, unsigned n) {
  if (pos > length)
    return string::npos;
  unsigned at = str_search(text + pos, length - pos, needle, n);
  return at == string::npos ? at : at + pos;
}

unsigned str_find_char(char const* text, unsigned length, unsigned pos, char c) {
  if (pos >= length)
    return string::npos;
  auto p = static_cast<char const*>(std::memchr(text + pos, c, length - pos));
  return p ? unsigned(p - text) : string::npos;
}

// pos is the last index that may match, and one past the end is drawn back to the last byte.
// memrchr takes a count, so start + 1 bytes include the byte at start itself.
unsigned str_rfind_char(char const* text, unsigned length, unsigned pos, char c) {
  if (length == 0)
    return string::npos;
  unsigned start = pos < length ? pos : length - 1;
  auto p = static_cast<char const*>(memrchr(text, c, size_t(start) + 1));
  return p ? unsigned(p - text) : string::npos;
}

// pos limits where a match may start, not where it ends. It is lowered to length - n, the last
// start where the needle fits, so memcmp does not run past the text; an empty needle is found at
// the smaller of pos and length.
unsigned str_rfind(char const* text, unsigned length, unsigned pos, char const* needle, unsigned n) {
  if (n > length)
    return string::npos;
  unsigned start = pos < length - n ? pos : length - n;
  // The test comes before the decrement, so index 0 is still visited and the loop ends without the
  // unsigned counter being used after it wraps. The other backward searches count the same way.
  for (unsigned i = start + 1; i-- > 0;) {
    if (n == 0 || (text[i] == needle[0] && std::memcmp(text + i, needle, n) == 0))
      return i;
  }
  return string::npos;
}

// An empty set matches no byte, so it answers npos at once. A set of one character goes to memchr
// instead of building the table.
unsigned str_find_first_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n) {
  if (pos >= length || n == 0)
    return string::npos;
  if (n == 1)
    return str_find_char(text, length, pos, set[0]);
  ByteSet bytes(set, n);
  for (unsigned i = pos; i < length; ++i)
    if (bytes.has(text[i]))
      return i;
  return string::npos;
}

// Searches from pos, or from the last byte when pos lies beyond it, down to index 0; the byte at
// pos itself counts.
unsigned str_find_last_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n) {
  if (length == 0 || n == 0)
    return string::npos;
  ByteSet bytes(set, n);
  unsigned start = pos < length ? pos : length - 1;
  for (unsigned i = start + 1; i-- > 0;)
    if (bytes.has(text[i]))
      return i;
  return string::npos;
}

// An empty set is not a special case here: the table has no bits, every byte is outside it, and
// the answer is pos as long as pos is within the text.
unsigned str_find_first_not_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n) {
  if (pos >= length)
    return string::npos;
  ByteSet bytes(set, n);
  for (unsigned i = pos; i < length; ++i)
    if (!bytes.has(text[i]))
      return i;
  return string::npos;
}

unsigned str_find_first_not_char(char const* text, unsigned length, unsigned pos, char c) {
  for (unsigned i = pos; i < length; ++i)
    if (text[i] != c)
      return i;
  return string::npos;
}

// As in the forward search, an empty set lets the first byte looked at match, here the one at pos
// or the last one.
unsigned str_find_last_not_of(char const* text, unsigned length, unsigned pos, char const* set, unsigned n) {
  if (length == 0)
    return string::npos;
  ByteSet bytes(set, n);
  unsigned start = pos < length ? pos : length - 1;
  for (unsigned i = start + 1; i-- > 0;)
    if (!bytes.has(text[i]))
      return i;
  return string::npos;
}

// Useful for trimming: with pos past the end it gives the index of the last byte that is not c, or
// npos when the text is empty or holds nothing but c.
unsigned str_find_last_not_char(char const* text, unsigned length, unsigned pos, char c) {
  if (length == 0)
    return string::npos;
  unsigned start = pos < length ? pos : length - 1;
  for (unsigned i = start + 1; i-- > 0;)
    if (text[i] != c)
      return i;
  return string::npos;
}

// The members from here on pass text and length to the free functions above. A plain char const*
// argument is measured by strlen and so ends at its first NUL; the forms with a count, or with a
// string, can search for NUL bytes too.
unsigned string::find(string const& needle, unsigned pos) const {
  return str_find(data(), size(), pos, needle.data(), needle.size());
}
unsigned string::find(char const* needle, unsigned pos) const {
  return str_find(data(), size(), pos, needle, unsigned(std::strlen(needle)));
}
unsigned string::find(char const* needle, unsigned pos, unsigned n) const {
  return str_find(data(), size(), pos, needle, n);
}
unsigned string::find(char c, unsigned pos) const {
  return str_find_char(data(), size(), pos, c);
}
unsigned string::rfind(char c, unsigned pos) const {
  return str_rfind_char(data(), size(), pos, c);
}
unsigned string::rfind(string const& needle, unsigned pos) const {
  return str_rfind(data(), size(), pos, needle.data(), needle.size());
}
unsigned string::rfind(char const* needle, unsigned pos) const {
  return str_rfind(data(), size(), pos, needle, unsigned(std::strlen(needle)));
}
unsigned string::rfind(char const* needle, unsigned pos, unsigned n) const {
  return str_rfind(data(), size(), pos, needle, n);
}
unsigned string::find_first_of(string const& set, unsigned pos) const {
  return str_find_first_of(data(), size(), pos, set.data(), set.size());
}
unsigned string::find_first_of(char const* set, unsigned pos) const {
  return str_find_first_of(data(), size(), pos, set, unsigned(std::strlen(set)));
}
unsigned string::find_first_of(char const* set, unsigned pos, unsigned n) const {
  return str_find_first_of(data(), size(), pos, set, n);
}
unsigned string::find_last_of(string const& set, unsigned pos) const {
  return str_find_last_of(data(), size(), pos, set.data(), set.size());
}
unsigned string::find_last_of(char const* set, unsigned pos) const {
  return str_find_last_of(data(), size(), pos, set, unsigned(std::strlen(set)));
}
unsigned string::find_last_of(char const* set, unsigned pos, unsigned n) const {
  return str_find_last_of(data(), size(), pos, set, n);
}
unsigned string::find_first_not_of(string const& set, unsigned pos) const {
  return str_find_first_not_of(data(), size(), pos, set.data(), set.size());
}
unsigned string::find_first_not_of(char const* set, unsigned pos) const {
  return str_find_first_not_of(data(), size(), pos, set, unsigned(std::strlen(set)));
}
unsigned string::find_first_not_of(char const* set, unsigned pos, unsigned n) const {
  return str_find_first_not_of(data(), size(), pos, set, n);
}
unsigned string::find_first_not_of(char c, unsigned pos) const {
  return str_find_first_not_char(data(), size(), pos, c);
}
unsigned string::find_last_not_of(string const& set, unsigned pos) const {
  return str_find_last_not_of(data(), size(), pos, set.data(), set.size());
}
unsigned string::find_last_not_of(char const* set, unsigned pos) const {
  return str_find_last_not_of(data(), size(), pos, set, unsigned(std::strlen(set)));
}
unsigned string::find_last_not_of(char const* set, unsigned pos, unsigned n) const {
  return str_find_last_not_of(data(), size(), pos, set, n);
}
unsigned string::find_last_not_of(char c, unsigned pos) const {
  return str_find_last_not_char(data(), size(), pos, c);
}

// ---- free functions

string operator+(string const& a, string const& b) {
  string s;
  // Reserving the joined length up front lets both appends run without growing the block again.
  // The other operator+ forms do the same.
  s.reserve(a.size() + b.size());
  s.append(a);
  s.append(b);
  return s;
}

string operator+(string const& a, char const* b) {
  size_t n = std::strlen(b);
  string s;
  s.reserve(unsigned(a.size() + n));
  s.append(a);
  s.append(b, unsigned(n));
  return s;
}

string operator+(char const* a, string const& b) {
  size_t n = std::strlen(a);
  string s;
  s.reserve(unsigned(n + b.size()));
  s.append(a, unsigned(n));
  s.append(b);
  return s;
}

string operator+(string const& a, char b) {
  string s;
  s.reserve(a.size() + 1);
  s.append(a);
  s.push_back(b);
  return s;
}

// Gives one piece more than there are separators, empty pieces included: "a,,b" split at ',' gives
// "a", "" and "b", and a trailing separator gives an empty last piece. Empty text gives one empty
// piece, so the result is never empty.
vector<string> splitString(string const& text, char sep) {
  vector<string> pieces;
  unsigned start = 0;
  while (start < text.size()) {
    unsigned at = text.find(sep, start);
    if (at == string::npos)
      break;
    pieces.push_back(string(text.data() + start, at - start));
    start = at + 1;
  }
  // The rest behind the last separator. After a trailing separator start equals the size, and the
  // piece is empty.
  pieces.push_back(string(text.data() + start, text.size() - start));
  return pieces;
}

namespace {

// Writes the digits from the end of the buffer backwards, so they need no reversing, and copies
// just the used part. The largest 64-bit value has 20 digits, 21 characters with a sign, which
// fits the 24. The loop body runs before its test, so 0 gives "0".
string decimal(unsigned long long magnitude, bool negative) {
  char buffer[24];
  char* p = buffer + sizeof buffer;
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative)
    *--p = '-';
  return string(p, buffer + sizeof buffer);
}

string signedDecimal(long long value) {
  // The magnitude of the most negative value does not fit the signed type; negate unsigned.
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  return decimal(magnitude, value < 0);
}

}  // namespace

// The narrower signed types widen to long long without changing value, and the unsigned ones below
// go to decimal directly, so values above the signed range keep their magnitude.
string to_string(int value) {
  return signedDecimal(value);
}
string to_string(long value) {
  return signedDecimal(value);
}
string to_string(long long value) {
  return signedDecimal(value);
}
string to_string(unsigned int value) {
  return decimal(value, false);
}
string to_string(unsigned long value) {
  return decimal(value, false);
}
string to_string(unsigned long long value) {
  return decimal(value, false);
}
