// The text dump of a message, one line per field, to a stream or into a fixed buffer. Both
// variants share the walk and the lines; they differ in how numbers, bytes and addresses are
// written, and the fixed-buffer one (the crash handler's) reads nested messages in place.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "message/DumpWriter.h"
#include "message/FlatReader.h"
#include "message/Message.h"
#include "message/Names.h"
#include "runtime/ByteOrder.h"
#include "runtime/Ostream.h"
#include "runtime/SignalSafeFormat.h"

namespace ob {

void DumpWriter::write(char const* text, uint32_t n) {
  if (!size_)
    return;
  uint32_t room = size_ - 1 - used_;
  if (n > room) {
    n = room;
    truncated_ = true;
  }
  std::memcpy(buf_ + used_, text, n);
  used_ += n;
  buf_[used_] = 0;
}

void DumpWriter::write(char const* text) {
  write(text, uint32_t(std::strlen(text)));
}

void DumpWriter::hex(uint64_t value, unsigned digits) {
  char tmp[2 + formatRoom] = "0x";
  write(tmp, 2 + formatHex(tmp + 2, value, digits));
}

namespace {

// Writes to a stream: numbers in decimal, raw bytes in plain hex, addresses in their text form.
class StreamOut {
 public:
  explicit StreamOut(ostream& os) : os_(os) {}
  void text(char const* s) { os_ << s; }
  void str(string const& s) { os_ << s; }
  void str(unsigned char const* p, uint32_t n) { os_.write(reinterpret_cast<char const*>(p), n); }
  void count(uint32_t n) { os_ << n; }
  void u32(uint32_t v) { os_ << v; }
  void u64(uint64_t v) { os_ << static_cast<unsigned long long>(v); }
  void addr(addr6 const& a) { os_ << a; }
  void addr(unsigned char const* b) {
    addr6 a;
    std::memcpy(a.bytes(), b, 16);
    os_ << a;
  }
  void rawLength(uint32_t n) { os_ << n; }
  void rawByte(unsigned char b) { os_ << hex << unsigned(b) << dec; }
  void endLine() { os_ << '\n' << flush; }
  void start() { os_ << dec; }
  bool full() const { return false; }

 private:
  ostream& os_;
};

// Writes into a fixed buffer: numbers in fixed-width hex, addresses as eight 4-digit groups.
class FixedOut {
 public:
  explicit FixedOut(DumpWriter& w) : w_(w) {}
  void text(char const* s) { w_.write(s); }
  void str(string const& s) { w_.write(s.data(), s.size()); }
  void str(unsigned char const* p, uint32_t n) { w_.write(reinterpret_cast<char const*>(p), n); }
  void count(uint32_t n) { w_.hex(n, 8); }
  void u32(uint32_t v) { w_.hex(v, 8); }
  void u64(uint64_t v) { w_.hex(v, 16); }
  void addr(addr6 const& a) { addr(a.bytes()); }
  void addr(unsigned char const* b) {
    char tmp[40];
    unsigned n = 0;
    for (unsigned i = 0; i < 16; ++i) {
      if (i > 0 && i % 2 == 0)
        tmp[n++] = ':';
      n += formatHex(tmp + n, b[i], 2);
    }
    w_.write(tmp, n);
  }
  void rawLength(uint32_t n) { w_.hex(n, 8); }
  void rawByte(unsigned char b) {
    char tmp[4];
    w_.write(tmp, formatHex(tmp, b, 2));
  }
  void endLine() { w_.write("\n", 1); }
  void start() {}
  // The walk stops here: the crash handler's dump of a corrupt message must end.
  bool full() const { return w_.full(); }

 private:
  DumpWriter& w_;
};

template <class Out>
void dumpBody(message const& m, Out& out, char const* prefix, unsigned depth, unsigned nesting);

// More nodes than a message of the largest flat size can hold.
constexpr unsigned maxDumpNodes = 0x10000;

template <class Out>
void indent(Out& out, char const* prefix, unsigned depth) {
  out.text(prefix);
  for (unsigned i = 0; i < depth; ++i)
    out.text("    ");
}

template <class Out>
void fieldHead(Out& out, char const* prefix, unsigned depth, char const* kind, uint32_t key) {
  indent(out, prefix, depth);
  out.text(kind);
  char name[32];  // on the stack: the crash handler dumps with this too and must not allocate
  fieldName(key, name);
  out.text(name);
}

template <class Out>
void arrayHead(Out& out, char const* prefix, unsigned depth, char const* kind, uint32_t n, uint32_t key) {
  indent(out, prefix, depth);
  out.text(kind);
  out.count(n);
  out.text("] [");
  char name[32];
  fieldName(key, name);
  out.text(name);
}

template <class Out>
void dumpFlat(unsigned char const* data, uint32_t length, Out& out, char const* prefix, unsigned depth,
              unsigned nesting);

// Past MAX_NESTING levels a nested message is only a line saying so.
template <class Out>
bool tooDeep(Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  if (nesting < MAX_NESTING)
    return false;
  indent(out, prefix, depth + 1);
  out.text("... nested deeper than the dump follows");
  out.endLine();
  return true;
}

// A nested message, one level deeper. The stream dump parses it and shows it like any message;
// the fixed-buffer dump runs in the crash handler, where a parse would allocate (and a crash
// inside the allocator would then hang on its lock), so it reads the flat form in place.
template <class Out>
void dumpNested(bytes const& flat, Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  if (tooDeep(out, prefix, depth, nesting))
    return;
  if constexpr (std::is_same_v<Out, FixedOut>)
    dumpFlat(flat.data(), flat.size(), out, prefix, depth + 1, nesting + 1);
  else
    dumpBody(message(flat), out, prefix, depth + 1, nesting + 1);
}

// ---- the lines of one field, shared by the parsed and the in-place walks ------------------------

template <class Out>
void boolLine(Out& out, char const* prefix, unsigned depth, uint32_t key, bool value) {
  fieldHead(out, prefix, depth, " bool [", key);
  out.text(value ? "]=true" : "]=false");
  out.endLine();
}

template <class Out>
void u32Line(Out& out, char const* prefix, unsigned depth, uint32_t key, uint32_t v) {
  fieldHead(out, prefix, depth, " u32 [", key);
  out.text("]=");
  char value[80];
  valueText(key, v, value);
  out.text(value);
  out.endLine();
}

template <class Out>
void u64Line(Out& out, char const* prefix, unsigned depth, uint32_t key, uint64_t v) {
  fieldHead(out, prefix, depth, " u64 [", key);
  out.text("]=");
  out.u64(v);
  out.endLine();
}

template <class Out, class A>
void addrLine(Out& out, char const* prefix, unsigned depth, uint32_t key, A const& a) {
  fieldHead(out, prefix, depth, " addr6 [", key);
  out.text("]=");
  out.addr(a);
  out.endLine();
}

template <class Out>
void stringLine(Out& out, char const* prefix, unsigned depth, uint32_t key, unsigned char const* p,
                uint32_t n) {
  fieldHead(out, prefix, depth, " string [", key);
  out.text("]=");
  out.str(p, n);
  out.endLine();
}

template <class Out>
void messageHead(Out& out, char const* prefix, unsigned depth, uint32_t key) {
  fieldHead(out, prefix, depth, " message [", key);
  out.text("]...");
  out.endLine();
}

// The length and up to six leading bytes, last of them first.
template <class Out>
void rawLine(Out& out, char const* prefix, unsigned depth, uint32_t key, unsigned char const* p, uint32_t n) {
  fieldHead(out, prefix, depth, " raw [", key);
  out.text("]=#");
  out.rawLength(n);
  out.text(" ");
  uint32_t shown = n < 6 ? n : 6;
  for (uint32_t i = shown; i-- > 0;) {
    out.rawByte(p[i]);
    out.text(" ");
  }
  out.endLine();
}

char const* arrayKindText(uint32_t kind) {
  return kind == KIND_U32_ARRAY      ? " u32["
         : kind == KIND_U64_ARRAY    ? " u64["
         : kind == KIND_ADDR6_ARRAY  ? " addr6["
         : kind == KIND_BOOL_ARRAY   ? " bool["
         : kind == KIND_STRING_ARRAY ? " string["
                                     : " raw[";
}

template <class Out>
void dumpScalar(Node const* node, Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind == KIND_U64) {
      u64Line(out, prefix, depth, node->key, v);
    } else if constexpr (Tag::kind == KIND_ADDR6) {
      addrLine(out, prefix, depth, node->key, v);
    } else if constexpr (Tag::kind == KIND_STRING) {
      stringLine(out, prefix, depth, node->key, reinterpret_cast<unsigned char const*>(v.data()), v.size());
    } else if constexpr (Tag::kind == KIND_MESSAGE) {
      messageHead(out, prefix, depth, node->key);
      dumpNested(v, out, prefix, depth, nesting);
    } else if constexpr (Tag::kind == KIND_RAW) {
      rawLine(out, prefix, depth, node->key, v.data(), v.size());
    }
  });
}

template <class Out>
void dumpArray(Node const* node, Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind == KIND_MESSAGE_ARRAY) {
      arrayHead(out, prefix, depth, " message[", v.size(), node->key);
      out.text("]..");
      out.endLine();
      for (auto const& e : v) {
        if (out.full())
          return;
        dumpNested(e, out, prefix, depth, nesting);
      }
      return;
    } else if constexpr (Tag::kind & ARRAY_BIT) {
      arrayHead(out, prefix, depth, arrayKindText(Tag::kind), v.size(), node->key);
      out.text("]=");
      for (auto const& e : v) {
        if (out.full())
          return;
        if constexpr (Tag::kind == KIND_U32_ARRAY)
          out.u32(e);
        else if constexpr (Tag::kind == KIND_U64_ARRAY)
          out.u64(e);
        else if constexpr (Tag::kind == KIND_ADDR6_ARRAY)
          out.addr(e);
        else if constexpr (Tag::kind == KIND_BOOL_ARRAY)
          out.text(e ? "true" : "false");
        else if constexpr (Tag::kind == KIND_STRING_ARRAY)
          out.str(e);
        else {
          out.text("#");
          out.rawLength(e.size());
        }
        out.text(", ");
      }
      out.endLine();
    }
  });
}

template <class Out>
void dumpBody(message const& m, Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  MessageBody const& b = m.body();
  out.start();
  indent(out, prefix, depth);
  out.text("--- ob::message --------");
  out.endLine();
  if (b.boolTable) {
    for (auto const& e : *b.boolTable) {
      if (out.full())
        return;
      if (FieldTable::isLive(e.key))
        boolLine(out, prefix, depth, e.key, (e.value & 0xFF) != 0);
    }
  } else if (b.inlineBoolKey != MessageBody::NO_BOOL) {
    boolLine(out, prefix, depth, b.inlineBoolKey, b.inlineBoolValue);
  }
  for (auto const& e : b.u32s) {
    if (out.full())
      return;
    if (FieldTable::isLive(e.key))
      u32Line(out, prefix, depth, e.key, e.value);
  }
  // The node lists are walked a bounded number of steps and only while the output takes more: a
  // corrupt message (the crash handler dumps the one being dispatched) may have a list that loops.
  unsigned steps = 0;
  for (Node const* n = b.scalars; n && !out.full() && steps < maxDumpNodes; n = n->next, ++steps)
    dumpScalar(n, out, prefix, depth, nesting);
  for (Node const* n = b.arrays; n && !out.full() && steps < maxDumpNodes; n = n->next, ++steps)
    dumpArray(n, out, prefix, depth, nesting);
}

// ---- the flat form read in place (the crash handler's nested messages) --------------------------

// The elements of a sized array (strings, messages, raw) that lie whole within the input: a parse
// keeps those of an array cut short, and the dump shows as many.
uint32_t wholeSizedElements(CheckedReader r, uint32_t n) {
  uint32_t whole = 0;
  unsigned char const* at;
  uint32_t len;
  while (whole < n && r.sized(false, at, len))
    ++whole;
  return whole;
}

template <class Out>
void damagedLine(Out& out, char const* prefix, unsigned depth) {
  indent(out, prefix, depth);
  out.text(" ... damaged from here");
  out.endLine();
}

// One array field; false when the input ends inside it.
template <class Out>
bool dumpFlatArray(CheckedReader& r, uint32_t key, Out& out, char const* prefix, unsigned depth,
                   unsigned nesting) {
  uint32_t kind = kindOf(key);
  uint32_t n;
  if (!r.u16(n))
    return false;
  uint32_t elementSize = kind == KIND_BOOL_ARRAY    ? 1
                         : kind == KIND_U32_ARRAY   ? 4
                         : kind == KIND_U64_ARRAY   ? 8
                         : kind == KIND_ADDR6_ARRAY ? 16
                                                    : 0;
  if (elementSize && r.left() / elementSize < n)
    return false;
  uint32_t shown = elementSize ? n : wholeSizedElements(r, n);
  if (kind == KIND_MESSAGE_ARRAY) {
    arrayHead(out, prefix, depth, " message[", shown, key);
    out.text("]..");
    out.endLine();
  } else {
    arrayHead(out, prefix, depth, arrayKindText(kind), shown, key);
    out.text("]=");
  }
  for (uint32_t i = 0; i < shown && !out.full(); ++i) {
    unsigned char const* at = nullptr;
    uint32_t len = 0;
    uint32_t v32 = 0;
    uint64_t v64 = 0;
    switch (kind) {
      case KIND_BOOL_ARRAY:
        (void)r.u8(v32);
        out.text(v32 ? "true" : "false");
        break;
      case KIND_U32_ARRAY:
        (void)r.u32(v32);
        out.u32(v32);
        break;
      case KIND_U64_ARRAY:
        (void)r.u64(v64);
        out.u64(v64);
        break;
      case KIND_ADDR6_ARRAY:
        at = r.here();
        (void)r.skip(16);
        out.addr(at);
        break;
      case KIND_MESSAGE_ARRAY:
        (void)r.sized(false, at, len);
        if (!tooDeep(out, prefix, depth, nesting))
          dumpFlat(at, len, out, prefix, depth + 1, nesting + 1);
        continue;
      case KIND_STRING_ARRAY:
        (void)r.sized(false, at, len);
        out.str(at, len);
        break;
      default:
        (void)r.sized(false, at, len);
        out.text("#");
        out.rawLength(len);
        break;
    }
    out.text(", ");
  }
  if (kind != KIND_MESSAGE_ARRAY)
    out.endLine();
  return shown == n;
}

// One scalar field; false when the input ends inside it or the kind is unknown.
template <class Out>
bool dumpFlatScalar(CheckedReader& r, uint32_t key, Out& out, char const* prefix, unsigned depth,
                    unsigned nesting) {
  bool shortForm = (key & SHORT_BIT) != 0;
  unsigned char const* at;
  uint32_t n;
  uint32_t v32;
  uint64_t v64;
  switch (kindOf(key)) {
    case KIND_BOOL:
      boolLine(out, prefix, depth, key, shortForm);
      return true;
    case KIND_U32:
      if (!(shortForm ? r.u8(v32) : r.u32(v32)))
        return false;
      u32Line(out, prefix, depth, key, v32);
      return true;
    case KIND_U64:
      if (!r.u64(v64))
        return false;
      u64Line(out, prefix, depth, key, v64);
      return true;
    case KIND_ADDR6:
      at = r.here();
      if (!r.skip(16))
        return false;
      addrLine(out, prefix, depth, key, at);
      return true;
    case KIND_STRING:
      if (!r.sized(shortForm, at, n))
        return false;
      stringLine(out, prefix, depth, key, at, n);
      return true;
    case KIND_MESSAGE:
      if (!r.sized(shortForm, at, n))
        return false;
      messageHead(out, prefix, depth, key);
      if (!tooDeep(out, prefix, depth, nesting))
        dumpFlat(at, n, out, prefix, depth + 1, nesting + 1);
      return true;
    case KIND_RAW:
      if (!r.sized(shortForm, at, n))
        return false;
      rawLine(out, prefix, depth, key, at, n);
      return true;
    default:
      return false;
  }
}

// The fields of a flat form in wire order, each as it stands (a key given twice shows twice,
// where a parse keeps the last), and a line where the form is damaged; allocates nothing.
template <class Out>
void dumpFlat(unsigned char const* data, uint32_t length, Out& out, char const* prefix, unsigned depth,
              unsigned nesting) {
  indent(out, prefix, depth);
  out.text("--- ob::message --------");
  out.endLine();
  if (length == 0)
    return;
  CheckedReader r(data, length);
  uint32_t mark;
  if (!r.u16(mark) || mark != 0x324D) {
    damagedLine(out, prefix, depth);
    return;
  }
  while (r.left() >= 4 && !out.full()) {
    uint32_t key;
    (void)r.u32(key);
    bool whole = isArrayKind(key) ? dumpFlatArray(r, key, out, prefix, depth, nesting)
                                  : dumpFlatScalar(r, key, out, prefix, depth, nesting);
    if (!whole) {
      damagedLine(out, prefix, depth);
      return;
    }
  }
  if (r.left() != 0)
    damagedLine(out, prefix, depth);
}

}  // namespace

void message::dump(ostream& os, char const* prefix, unsigned depth) const {
  StreamOut out(os);
  dumpBody(*this, out, prefix, depth, 0);
}

void message::dump(DumpWriter& writer, char const* prefix, unsigned depth) const {
  FixedOut out(writer);
  dumpBody(*this, out, prefix, depth, 0);
}

}  // namespace ob
