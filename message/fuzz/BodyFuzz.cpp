// Fuzz entry for message bodies after a parse: a record read into a fresh body (one block with
// room for its nodes and tables), then edits, copies, moves, merges, subtractions, erasures and
// parses into the live body, each step checked against a plain map of the fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "message/Message.h"
#include "message/fuzz/FuzzInput.h"

using namespace ob;
using Model = std::map<uint32_t, std::string>;

namespace {

using In = FuzzInput;

// Gives the low n bytes of v, lowest first, whatever the host's byte order: le(300, 4) is 2C 01 00
// 00. Callers pass 4 or 8; a count above 8 would shift past the width of v.
std::string le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s.push_back(char(v >> (8 * i)));
  return s;
}

// The flat form read field by field into the model, without the body's machinery; false on a
// fault.
bool refParse(uint8_t const* d, size_t n, Model& m) {
  size_t pos = 0;
  // Compares with what is left instead of adding to pos. This cannot wrap, because pos only moves
  // past bytes already checked and so stays at or below n.
  auto need = [&](size_t k) { return n - pos >= k; };
  // Does no bounds check of its own: each call must follow a need() or the loop condition that
  // covers its k bytes.
  auto rd = [&](int k) {
    uint64_t v = 0;
    for (int i = 0; i < k; ++i)
      v |= uint64_t(d[pos + i]) << (8 * i);
    pos += k;
    return v;
  };
  if (!need(2) || d[0] != 'M' || d[1] != '2')
    return false;
  pos = 2;
  while (n - pos >= 4) {
    uint32_t key = uint32_t(rd(4));
    bool sh = key & SHORT_BIT;
    // The short bit says only how the value was written, so it is dropped from the model key. Both
    // spellings of a field then land on the same entry.
    uint32_t sk = key & ~SHORT_BIT;
    unsigned kind = key >> 27;
    std::string v;
    // Reads a length of one byte (short) or two, then that many bytes. A length reaching past the
    // end fails before anything is copied.
    auto sized = [&](bool s) -> bool {
      if (!need(s ? 1 : 2))
        return false;
      size_t len = rd(s ? 1 : 2);
      if (!need(len))
        return false;
      v.append(reinterpret_cast<char const*>(d + pos), len);
      pos += len;
      return true;
    };
    auto fixed = [&](int k) -> bool {
      if (!need(k))
        return false;
      v = std::string(reinterpret_cast<char const*>(d + pos), k);
      pos += k;
      return true;
    };
    bool ok = true;
    switch (kind) {
      case 0:
        // A bool has no payload: the short bit in the key is its value.
        v = sh ? "1" : "0";
        break;
      case 1:
        ok = sh ? fixed(1) : fixed(4);
        // A short u32 takes one byte and is widened to the four bytes view() produces. The cast to
        // uint8_t stops sign extension: C8 becomes C8 00 00 00, not C8 FF FF FF.
        if (ok && sh)
          v = le(uint8_t(v[0]), 4);
        break;
      case 2:
        ok = fixed(8);
        break;
      case 3:
        ok = fixed(16);
        break;
      case 4:
      case 5:
      case 6:
        // The three kinds share one layout. A nested message is kept as its raw bytes and not
        // parsed here.
        ok = sized(sh);
        break;
      case 16:
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
      case 22: {
        if (!need(2))
          return false;
        size_t count = rd(2);
        // An array becomes a four-byte count, then each element behind a four-byte length. The
        // lengths keep {"ab", "c"} apart from {"a", "bc"}. encodeArray must build the same bytes.
        std::string all = le(count, 4);
        for (size_t i = 0; i < count && ok; ++i) {
          // Needed because sized() appends to v while fixed() replaces it; without the clear, an
          // element would start with the one before it.
          v.clear();
          if (kind == 16) {
            ok = fixed(1);
            if (ok)
              v = v[0] ? "1" : "0";
          } else if (kind == 17) {
            ok = fixed(4);
          } else if (kind == 18) {
            ok = fixed(8);
          } else if (kind == 19) {
            ok = fixed(16);
          } else {
            // Elements carry a two-byte length whatever the short bit of the array's key says.
            ok = sized(false);
          }
          all += le(v.size(), 4);
          all += v;
        }
        v = std::move(all);
        break;
      }
      default:
        return false;
    }
    if (!ok)
      return false;
    // The last occurrence of a repeated field wins. After a later fault the fields stored so far
    // remain in m, so callers discard the model when the result is false.
    m[sk] = v;
  }
  // One to three bytes left over are too few for a key and make the record invalid. The bare
  // two-byte mark is valid and has no fields.
  return pos == n;
}

// Brings an array read through the message's typed getter into the form refParse gives it. The
// branches are if constexpr because each element type supports only its own conversion.
template <class Tag>
std::string encodeArray(message const& msg, uint32_t id) {
  auto const& a = msg.get<Tag>(id);
  std::string out = le(a.size(), 4);
  for (uint32_t i = 0; i < a.size(); ++i) {
    std::string e;
    if constexpr (Tag::kind == KIND_BOOL_ARRAY)
      e = a[i] ? "1" : "0";
    else if constexpr (Tag::kind == KIND_U32_ARRAY)
      e = le(a[i], 4);
    else if constexpr (Tag::kind == KIND_U64_ARRAY)
      e = le(a[i], 8);
    else if constexpr (Tag::kind == KIND_ADDR6_ARRAY)
      e = std::string(reinterpret_cast<char const*>(a[i].bytes()), 16);
    else
      e = std::string(reinterpret_cast<char const*>(a[i].data()), a[i].size());
    out += le(e.size(), 4) + e;
  }
  return out;
}

// Rebuilds the model from the message's public side: keys() names the fields and the typed getter
// for each kind fetches the value. A field that is listed but cannot be looked up properly
// therefore shows as a difference.
Model view(message const& msg) {
  Model m;
  vector<uint32_t> keys = msg.keys();
  for (uint32_t i = 0; i < keys.size(); ++i) {
    uint32_t key = keys[i];
    uint32_t id = key & ID_MASK;
    std::string v;
    switch (key >> 27) {
      case 0:
        v = msg.get<Bool>(id) ? "1" : "0";
        break;
      case 1:
        v = le(msg.get<U32>(id), 4);
        break;
      case 2:
        v = le(msg.get<U64>(id), 8);
        break;
      case 3:
        v = std::string(reinterpret_cast<char const*>(msg.get<Addr6>(id).bytes()), 16);
        break;
      case 4: {
        string const& s = msg.get<String>(id);
        v = std::string(s.data(), s.size());
        break;
      }
      case 5: {
        auto const& b = msg.get<Message>(id);
        v = std::string(reinterpret_cast<char const*>(b.data()), b.size());
        break;
      }
      case 6: {
        auto const& b = msg.get<Raw>(id);
        v = std::string(reinterpret_cast<char const*>(b.data()), b.size());
        break;
      }
      case 16:
        v = encodeArray<BoolArray>(msg, id);
        break;
      case 17:
        v = encodeArray<U32Array>(msg, id);
        break;
      case 18:
        v = encodeArray<U64Array>(msg, id);
        break;
      case 19:
        v = encodeArray<Addr6Array>(msg, id);
        break;
      case 20:
        v = encodeArray<StringArray>(msg, id);
        break;
      case 21:
        v = encodeArray<MessageArray>(msg, id);
        break;
      case 22:
        v = encodeArray<RawArray>(msg, id);
        break;
      default:
        fprintf(stderr, "bad key %08x\n", key);
        abort();
    }
    // Tested before storing, since the map would otherwise silently fold a repeated key into one
    // entry.
    if (m.count(key)) {
      fprintf(stderr, "key %08x twice in keys()\n", key);
      abort();
    }
    m[key] = v;
  }
  // With repeats ruled out, the map's size is the number of keys listed, so this holds the
  // message's own count against it.
  if (m.size() != msg.fieldCount()) {
    fprintf(stderr, "fieldCount %u, keys %zu\n", msg.fieldCount(), m.size());
    abort();
  }
  return m;
}

// Ends the process on any difference, after printing the differing, missing and extra fields; what
// and step tell which operation led to it.
void check(message const& msg, Model const& model, char const* what, int step) {
  Model got = view(msg);
  if (got != model) {
    fprintf(stderr, "mismatch after %s (step %d): got %zu fields, model %zu\n", what, step, got.size(),
            model.size());
    for (auto& [k, v] : model)
      if (!got.count(k) || got[k] != v)
        fprintf(stderr, "  model %08x (%zu bytes) %s\n", k, v.size(), got.count(k) ? "differs" : "missing");
    for (auto& [k, v] : got)
      if (!model.count(k))
        fprintf(stderr, "  extra %08x\n", k);
    abort();
  }
}

// True for a model with a nested message (kind 5) or an array of them (kind 21). The subtract step
// leaves such models out, as its model knows only equality of bytes.
bool hasNested(Model const& m) {
  for (auto& [k, v] : m)
    if ((k >> 27) == 5 || (k >> 27) == 21)
      return true;
  return false;
}

// A record from the input: `len` bytes after an 'M2' mark.
bytes takeRecord(In& in) {
  size_t len = in.u8() | in.u8() << 8;
  // Without the cut, reads past the end would pad the record with zeros. On exhausted input the
  // result is the bare mark, a valid empty record.
  if (len > in.n)
    len = in.n;
  bytes b{'M', '2'};
  for (size_t i = 0; i < len; ++i)
    b.push_back(in.u8());
  return b;
}

uint32_t pickId(In& in) {
  // Few ids, so that edits meet parsed fields; sometimes far ones.
  uint8_t c = in.u8();
  // A first byte of 50 gives id 2 and 199 gives 7; from 200 up, the id comes from further input,
  // held to 24 bits and so clear of the kind in the top five.
  return c < 200 ? c % 24 : in.u32() & 0x00FFFFFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  In in{data, size};
  bytes first = takeRecord(in);
  Model model;
  message m;
  bool ok = m.parse(first.data(), first.size());
  Model ref;
  bool refOk = refParse(first.data(), first.size(), ref);
  // Both readers must agree on refusal as well as on content, so a record only one of them accepts
  // is a failure.
  if (ok != refOk) {
    fprintf(stderr, "parse verdict %d, reference %d\n", ok, refOk);
    abort();
  }
  if (!ok)
    return 0;
  model = ref;
  check(m, model, "parse", 0);
  message keep;  // a copy taken at some step, with its model
  Model keepModel;
  // Each step uses up at least its operation byte, and at most 31 steps run.
  for (int step = 1; in.n && step < 32; ++step) {
    uint8_t op = in.u8() % 16;
    char const* what = "";
    switch (op) {
      case 0: {
        uint32_t id = pickId(in), v = in.u32();
        m.set<U32>(id, v);
        // The key joins kind and id, so a u32 and a bool under the same id are separate fields and
        // setting one leaves the other.
        model[storageKey(KIND_U32, id)] = le(v, 4);
        what = "set u32";
        break;
      }
      case 1: {
        uint32_t id = pickId(in);
        bool v = in.u8() & 1;
        m.set<Bool>(id, v);
        model[storageKey(KIND_BOOL, id)] = v ? "1" : "0";
        what = "set bool";
        break;
      }
      case 2: {
        uint32_t id = pickId(in);
        size_t n = in.u8() % 40;
        std::string s;
        for (size_t i = 0; i < n; ++i)
          s.push_back(char('a' + i % 26));
        m.set<String>(id, string(s.data(), unsigned(s.size())));
        model[storageKey(KIND_STRING, id)] = s;
        what = "set string";
        break;
      }
      case 3: {
        uint32_t id = pickId(in);
        uint32_t n = in.u8() % 6;
        vector<uint32_t> a;
        // For n = 2 the elements are 0 and 7, each stored as length 4 and four bytes. For n = 0
        // the field exists with just a zero count.
        std::string v = le(n, 4);
        for (uint32_t i = 0; i < n; ++i) {
          a.push_back(i * 7);
          v += le(4, 4) + le(i * 7, 4);
        }
        m.set<U32Array>(id, a);
        model[storageKey(KIND_U32_ARRAY, id)] = v;
        what = "set u32 array";
        break;
      }
      case 4: {
        uint32_t id = pickId(in);
        // The return value is tested too: it must be true exactly when the model held the field.
        bool had = m.erase<U32>(id);
        if (had != (model.erase(storageKey(KIND_U32, id)) == 1))
          abort();
        what = "erase u32";
        break;
      }
      case 5: {
        uint32_t id = pickId(in);
        bool had = m.erase<Bool>(id);
        if (had != (model.erase(storageKey(KIND_BOOL, id)) == 1))
          abort();
        what = "erase bool";
        break;
      }
      case 6: {
        uint32_t id = pickId(in);
        bool had = m.erase<String>(id);
        if (had != (model.erase(storageKey(KIND_STRING, id)) == 1))
          abort();
        what = "erase string";
        break;
      }
      case 7: {
        // Many u32 fields: the table grows past the storage the body's block lent it.
        uint32_t base = in.u8(), n = in.u8() % 40;
        // Base 10 with n = 4 writes ids 10, 13, 16 and 19; ids already present are overwritten.
        for (uint32_t i = 0; i < n; ++i) {
          m.set<U32>(base + i * 3, i);
          model[storageKey(KIND_U32, base + i * 3)] = le(i, 4);
        }
        what = "many u32";
        break;
      }
      case 8: {
        uint32_t base = in.u8(), n = in.u8() % 40;
        // Values alternate, so false bools are stored as well; a false one is a present field, not
        // a missing one.
        for (uint32_t i = 0; i < n; ++i) {
          m.set<Bool>(base + i * 5, i & 1);
          model[storageKey(KIND_BOOL, base + i * 5)] = (i & 1) ? "1" : "0";
        }
        what = "many bools";
        break;
      }
      case 9: {
        bytes other = takeRecord(in);
        message o;
        Model om;
        bool a = o.parse(other.data(), other.size());
        bool b = refParse(other.data(), other.size(), om);
        if (a != b)
          abort();
        // The step ends with what still empty, yet the check after the switch runs and shows that
        // m was left alone.
        if (!a)
          break;
        m.merge(o);
        for (auto& [k, v] : om)
          model[k] = v;
        // Merging must overwrite fields in m but leave its source as it was.
        check(o, om, "merge source", step);
        what = "merge";
        break;
      }
      case 10: {
        // Parse into a live body: fields overwrite or join.
        bytes other = takeRecord(in);
        // The reference reads on top of a copy, so a refused record leaves model itself untouched
        // and matching the restored message.
        Model om = model;
        message before = m;
        bool b = refParse(other.data(), other.size(), om);
        bool a = m.parse(other.data(), other.size());
        if (a != b)
          abort();
        if (!a) {
          m = before;  // a failed parse leaves part of the fields
          break;
        }
        model = om;
        what = "parse into";
        break;
      }
      case 11: {
        // From here on the copy is checked after every step, so an edit of m that reaches storage
        // shared with keep is caught.
        keep = m;
        keepModel = model;
        what = "copy";
        break;
      }
      case 12: {
        // Goes through move construction and then assignment into the moved-from m, which must be
        // usable again with all its fields.
        message moved = std::move(m);
        m = std::move(moved);
        what = "move";
        break;
      }
      case 13: {
        if (hasNested(model))
          break;
        bytes other = takeRecord(in);
        message o;
        Model om;
        if (!o.parse(other.data(), other.size()) || !refParse(other.data(), other.size(), om))
          break;
        if (hasNested(om))
          break;
        m.subtract(o);
        // Only a field with the same key and an equal value goes: subtracting 6 from an id that
        // holds 5 removes nothing.
        for (auto& [k, v] : om) {
          auto it = model.find(k);
          if (it != model.end() && it->second == v)
            model.erase(it);
        }
        what = "subtract";
        break;
      }
      case 14: {
        // The mask can select on the kind and the low 16 bits of the id. A mask of F8000000 with
        // pattern 08000000 takes out all u32 fields, and a mask of 0 takes out everything.
        uint32_t pattern = in.u32(), mask = in.u32() & 0xF800FFFF;
        m.eraseMatching(pattern, mask);
        // The loop header has no increment because erase already returns the following iterator;
        // advancing the erased one would be invalid.
        for (auto it = model.begin(); it != model.end();)
          it = (it->first & mask) == (pattern & mask) ? model.erase(it) : std::next(it);
        what = "eraseMatching";
        break;
      }
      case 15: {
        bytes flat = m.flatten();
        message back;
        if (!back.parse(flat.data(), flat.size()))
          abort();
        check(back, model, "flatten and parse", step);
        // Later steps then edit a body that came straight from a parse, with the same fields as
        // before.
        m = back;
        what = "reparse";
        break;
      }
    }
    check(m, model, what, step);
    // Either side being non-empty is enough, so fields turning up in keep while its model is empty
    // are noticed too.
    if (keep.fieldCount() || !keepModel.empty())
      check(keep, keepModel, "kept copy", step);
  }
  return 0;
}
