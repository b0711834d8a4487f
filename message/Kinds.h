// Value kinds of message fields and the storage keys built from them. A storage key is the kind
// in bits 31-27 ORed with the field id; bits 24 and 25 mean something only in the flat form.
#pragma once

#include <cstdint>

#include "runtime/Addr6.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace ob {

using bytes = vector<unsigned char>;

enum Kind : uint32_t {
  KIND_BOOL = 0x00000000,
  KIND_U32 = 0x08000000,
  KIND_U64 = 0x10000000,
  KIND_ADDR6 = 0x18000000,
  KIND_STRING = 0x20000000,
  KIND_MESSAGE = 0x28000000,
  KIND_RAW = 0x30000000,
  KIND_BOOL_ARRAY = 0x80000000,
  KIND_U32_ARRAY = 0x88000000,
  KIND_U64_ARRAY = 0x90000000,
  KIND_ADDR6_ARRAY = 0x98000000,
  KIND_STRING_ARRAY = 0xA0000000,
  KIND_MESSAGE_ARRAY = 0xA8000000,
  KIND_RAW_ARRAY = 0xB0000000,
};

inline constexpr uint32_t KIND_MASK = 0xF8000000;
inline constexpr uint32_t ID_MASK = 0x07FFFFFF;
inline constexpr uint32_t ARRAY_BIT = 0x80000000;
inline constexpr uint32_t SHORT_BIT = 0x01000000;    // flat form: bool value / short payload
inline constexpr uint32_t RAWTAIL_BIT = 0x02000000;  // flat form: kept unparsed by parse mode 1

constexpr uint32_t storageKey(Kind kind, uint32_t id) {
  return uint32_t(kind) | (id & ID_MASK);
}
constexpr Kind kindOf(uint32_t key) {
  return Kind(key & KIND_MASK);
}
constexpr bool isArrayKind(uint32_t key) {
  return (key & ARRAY_BIT) != 0;
}

// Tags naming a kind in the typed accessors: msg.get<ob::U32>(ob::SYS_REQID).
// `value` is what the field holds; `arg` is what get() hands out (by value for small scalars).
struct Bool {
  static constexpr Kind kind = KIND_BOOL;
  using value = bool;
  using arg = bool;
};
struct U32 {
  static constexpr Kind kind = KIND_U32;
  using value = uint32_t;
  using arg = uint32_t;
};
struct U64 {
  static constexpr Kind kind = KIND_U64;
  using value = uint64_t;
  using arg = uint64_t;
};
struct Addr6 {
  static constexpr Kind kind = KIND_ADDR6;
  using value = addr6;
  using arg = addr6 const&;
};
struct String {
  static constexpr Kind kind = KIND_STRING;
  using value = string;
  using arg = string const&;
};
// A nested message is held as its flat form; message::getMessage/setMessage convert.
struct Message {
  static constexpr Kind kind = KIND_MESSAGE;
  using value = bytes;
  using arg = bytes const&;
};
struct Raw {
  static constexpr Kind kind = KIND_RAW;
  using value = bytes;
  using arg = bytes const&;
};
struct BoolArray {
  static constexpr Kind kind = KIND_BOOL_ARRAY;
  using value = vector<bool>;
  using arg = value const&;
};
struct U32Array {
  static constexpr Kind kind = KIND_U32_ARRAY;
  using value = vector<uint32_t>;
  using arg = value const&;
};
struct U64Array {
  static constexpr Kind kind = KIND_U64_ARRAY;
  using value = vector<uint64_t>;
  using arg = value const&;
};
struct Addr6Array {
  static constexpr Kind kind = KIND_ADDR6_ARRAY;
  using value = vector<addr6>;
  using arg = value const&;
};
struct StringArray {
  static constexpr Kind kind = KIND_STRING_ARRAY;
  using value = vector<string>;
  using arg = value const&;
};
struct MessageArray {
  static constexpr Kind kind = KIND_MESSAGE_ARRAY;
  using value = vector<bytes>;
  using arg = value const&;
};
struct RawArray {
  static constexpr Kind kind = KIND_RAW_ARRAY;
  using value = vector<bytes>;
  using arg = value const&;
};

}  // namespace ob
