// OldMessage: the string-keyed settings record. An ordered map from names to byte-string values,
// shared copy-on-write between handles, with two flat forms: the u16 form (big-endian 16-bit value
// lengths) and the compact form (base-128 value lengths) that the views file uses.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class OldMessage {
 public:
  OldMessage();

  // The value's bytes (a NUL follows them), or null when the name is missing.
  string const* find(char const* name) const;
  string const* find(string const& name) const;
  void set(string const& name, string const& value);
  bool erase(string const& name);
  uint32_t size() const { return body_->entries.size(); }
  bool empty() const { return body_->entries.empty(); }

  // Typed values: a getter returns the default when the name is missing or its value does not
  // have the size of the type's byte form.
  string getString(char const* name, string const& fallback = string()) const;
  bool getBool(char const* name, bool fallback = false) const;
  uint32_t getU32(char const* name, uint32_t fallback = 0) const;
  uint64_t getU64(char const* name, uint64_t fallback = 0) const;
  double getDouble(char const* name, double fallback = 0) const;
  string getBytes(char const* name, string const& fallback = string()) const;
  vector<uint32_t> getU32Vector(char const* name,
                                vector<uint32_t> const& fallback = vector<uint32_t>()) const;
  OldMessage getCompactMessage(char const* name, OldMessage const& fallback = OldMessage()) const;
  vector<OldMessage> getCompactMessageVector(char const* name,
                                             vector<OldMessage> const& fallback = vector<OldMessage>()) const;

  void setString(char const* name, string const& value);
  void setBool(char const* name, bool value);
  void setU32(char const* name, uint32_t value);
  void setU64(char const* name, uint64_t value);
  void setDouble(char const* name, double value);
  void setBytes(char const* name, string const& value);
  void setU32Vector(char const* name, vector<uint32_t> const& value);
  void setCompactMessage(char const* name, OldMessage const& value);
  void setCompactMessageVector(char const* name, vector<OldMessage> const& value);

  // Sizes of the two flat forms.
  uint32_t length() const;
  uint32_t compactLength() const;
  // Write the flat forms in name order; the bytes written, or -1 (with a line on cout) when an
  // entry does not fit the rest of the buffer. Entries already written stay in the buffer.
  int flatten(unsigned char* buf, uint32_t capacity) const;
  int flattenCompact(unsigned char* buf, uint32_t capacity) const;
  string flattenCompact() const;
  // Add the entries of a flat form. An empty or damaged input fails; the entries read before the
  // fault stay. Never reads outside [data, data + length).
  [[nodiscard]] bool unflatten(unsigned char const* data, uint32_t length);
  [[nodiscard]] bool unflattenCompact(unsigned char const* data, uint32_t length);

  bool operator==(OldMessage const& other) const;
  bool operator!=(OldMessage const& other) const { return !(*this == other); }

  template <class F>
  void forEach(F&& f) const {
    for (auto const& e : body_->entries)
      f(e.key, e.value);
  }

  // Write access to the body: a private copy when the body is shared.
  void detach();
  bool sharesBodyWith(OldMessage const& other) const { return body_.get() == other.body_.get(); }

 private:
  struct Body : RefCounted {
    map<string, string> entries;
  };
  void cloneBody();

  ref_ptr<Body> body_;
};

// ref_ptr copies bitwise like a single pointer, so OldMessage can live in the runtime's vector.
