// The text dump of a message, one line per field, to a stream or into a fixed buffer. Both
// variants share the walk; they differ only in how numbers, bytes and addresses are written.
#include <cstdio>
#include <cstring>

#include "message/DumpWriter.h"
#include "message/Message.h"
#include "message/Names.h"
#include "runtime/Ostream.h"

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
  char tmp[24];
  int n = std::snprintf(tmp, sizeof tmp, "0x%0*llx", int(digits), static_cast<unsigned long long>(value));
  write(tmp, uint32_t(n));
}

namespace {

// Writes to a stream: numbers in decimal, raw bytes in plain hex, addresses in their text form.
class StreamOut {
 public:
  explicit StreamOut(ostream& os) : os_(os) {}
  void text(char const* s) { os_ << s; }
  void str(string const& s) { os_ << s; }
  void count(uint32_t n) { os_ << n; }
  void u32(uint32_t v) { os_ << v; }
  void u64(uint64_t v) { os_ << static_cast<unsigned long long>(v); }
  void addr(addr6 const& a) { os_ << a; }
  void rawLength(uint32_t n) { os_ << n; }
  void rawByte(unsigned char b) { os_ << hex << unsigned(b) << dec; }
  void endLine() { os_ << '\n' << flush; }
  void start() { os_ << dec; }

 private:
  ostream& os_;
};

// Writes into a fixed buffer: numbers in fixed-width hex, addresses as eight 4-digit groups.
class FixedOut {
 public:
  explicit FixedOut(DumpWriter& w) : w_(w) {}
  void text(char const* s) { w_.write(s); }
  void str(string const& s) { w_.write(s.data(), s.size()); }
  void count(uint32_t n) { w_.hex(n, 8); }
  void u32(uint32_t v) { w_.hex(v, 8); }
  void u64(uint64_t v) { w_.hex(v, 16); }
  void addr(addr6 const& a) {
    char tmp[40];
    unsigned char const* b = a.bytes();
    std::snprintf(tmp, sizeof tmp, "%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    w_.write(tmp, 39);
  }
  void rawLength(uint32_t n) { w_.hex(n, 8); }
  void rawByte(unsigned char b) {
    char tmp[4];
    std::snprintf(tmp, sizeof tmp, "%02x", b);
    w_.write(tmp, 2);
  }
  void endLine() { w_.write("\n", 1); }
  void start() {}

 private:
  DumpWriter& w_;
};

template <class Out>
void dumpBody(message const& m, Out& out, char const* prefix, unsigned depth, unsigned nesting);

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

// A nested message, one level deeper; past MAX_NESTING levels only a line saying so.
template <class Out>
void dumpNested(bytes const& flat, Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  if (nesting >= MAX_NESTING) {
    indent(out, prefix, depth + 1);
    out.text("... nested deeper than the dump follows");
    out.endLine();
    return;
  }
  dumpBody(message(flat), out, prefix, depth + 1, nesting + 1);
}

template <class Out>
void dumpScalar(Node const* node, Out& out, char const* prefix, unsigned depth, unsigned nesting) {
  visitNodeKind(node->key, [&](auto tag) {
    using Tag = decltype(tag);
    using V = typename Tag::value;
    V const& v = static_cast<ValueNode<V> const*>(node)->value;
    if constexpr (Tag::kind == KIND_U64) {
      fieldHead(out, prefix, depth, " u64 [", node->key);
      out.text("]=");
      out.u64(v);
    } else if constexpr (Tag::kind == KIND_ADDR6) {
      fieldHead(out, prefix, depth, " addr6 [", node->key);
      out.text("]=");
      out.addr(v);
    } else if constexpr (Tag::kind == KIND_STRING) {
      fieldHead(out, prefix, depth, " string [", node->key);
      out.text("]=");
      out.str(v);
    } else if constexpr (Tag::kind == KIND_MESSAGE) {
      fieldHead(out, prefix, depth, " message [", node->key);
      out.text("]...");
      out.endLine();
      dumpNested(v, out, prefix, depth, nesting);
      return;
    } else if constexpr (Tag::kind == KIND_RAW) {
      fieldHead(out, prefix, depth, " raw [", node->key);
      out.text("]=#");
      out.rawLength(v.size());
      out.text(" ");
      uint32_t shown = v.size() < 6 ? v.size() : 6;
      for (uint32_t i = shown; i-- > 0;) {
        out.rawByte(v[i]);
        out.text(" ");
      }
    }
    out.endLine();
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
      for (auto const& e : v)
        dumpNested(e, out, prefix, depth, nesting);
      return;
    } else if constexpr (Tag::kind & ARRAY_BIT) {
      char const* kind = Tag::kind == KIND_U32_ARRAY      ? " u32["
                         : Tag::kind == KIND_U64_ARRAY    ? " u64["
                         : Tag::kind == KIND_ADDR6_ARRAY  ? " addr6["
                         : Tag::kind == KIND_BOOL_ARRAY   ? " bool["
                         : Tag::kind == KIND_STRING_ARRAY ? " string["
                                                          : " raw[";
      arrayHead(out, prefix, depth, kind, v.size(), node->key);
      out.text("]=");
      for (auto const& e : v) {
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
  auto boolLine = [&](uint32_t key, bool value) {
    fieldHead(out, prefix, depth, " bool [", key);
    out.text(value ? "]=true" : "]=false");
    out.endLine();
  };
  if (b.boolTable) {
    for (auto const& e : *b.boolTable)
      if (FieldTable::isLive(e.key))
        boolLine(e.key, (e.value & 0xFF) != 0);
  } else if (b.inlineBoolKey != MessageBody::NO_BOOL) {
    boolLine(b.inlineBoolKey, b.inlineBoolValue);
  }
  for (auto const& e : b.u32s) {
    if (!FieldTable::isLive(e.key))
      continue;
    fieldHead(out, prefix, depth, " u32 [", e.key);
    out.text("]=");
    char value[80];
    valueText(e.key, e.value, value);
    out.text(value);
    out.endLine();
  }
  for (Node const* n = b.scalars; n; n = n->next)
    dumpScalar(n, out, prefix, depth, nesting);
  for (Node const* n = b.arrays; n; n = n->next)
    dumpArray(n, out, prefix, depth, nesting);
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
