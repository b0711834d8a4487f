// MibValueConvertor and TimeTicksConvertor.
#include "common/snmp/SnmpConvertors.h"

#include <cstdio>

#include "base/RefPtr.h"
#include "common/snmp/text/DisplayHint.h"
#include "common/snmp/text/TimeTicks.h"

namespace {

// Reads raw value memory through untyped pointers and turns it into text, a default or a sort
// order. For a MIB value the node's type decides on each such call how the pointer is cast, so the
// caller must pass a string for type 2 and a uint32_t for any other type. Tick values need no node
// and go through the TimeTicks text functions in both directions.
uint32_t u32(void const* value) {
  return *static_cast<uint32_t const*>(value);
}

class MibValueConvertor final : public Convertor {
 public:
  explicit MibValueConvertor(MibNode* node) : node_(node) {}
  string toString(void const* value) const override {
    if (isString()) {
      string const& s = *static_cast<string const*>(value);
      return formatOctetsByHint(node_->hint, reinterpret_cast<unsigned char const*>(s.data()), s.size());
    }
    uint32_t v = u32(value);
    // A named value wins over the display hint: id 1 named "up" gives "up (1)". With a duplicate
    // id the first entry is taken.
    vector<uint32_t> const& ids = node_->enumIDs;
    vector<string> const& names = node_->enumStrings;
    // The two lists run in parallel; a name missing from a short list is no name.
    for (unsigned i = 0; i < ids.size() && i < names.size(); ++i)
      if (ids[i] == v)
        return names[i] + string(" (") + intText(v) + string(")");
    return formatIntegerByHint(node_->hint, v, isSigned());
  }
  bool isValid(string const&) const override { return true; }
  void setDefault(void* value) const override {
    if (isString())
      static_cast<string*>(value)->clear();
    else
      *static_cast<uint32_t*>(value) = 0;
  }
  string typeName() const override { return string("mib value"); }
  bool compare(void const* a, void const* b) const override {
    if (isString())
      return *static_cast<string const*>(a) < *static_cast<string const*>(b);
    // The order must follow the signed reading: 0xFFFFFFFF is -1 here and sorts before 0, while
    // compared unsigned it would come last.
    if (isSigned())
      return int32_t(u32(a)) < int32_t(u32(b));
    return u32(a) < u32(b);
  }

 private:
  bool isString() const { return node_->type == 2; }
  bool isSigned() const { return node_->type == 3 || node_->type == 16; }
  static string intText(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", int32_t(v));
    return string(buffer);
  }

  ref_ptr<MibNode> node_;
};

class TimeTicksConvertor final : public Convertor {
 public:
  string toString(void const* value) const override { return formatTimeTicks(u32(value)); }
  void fromString(void* value, string const& text) const override {
    // The target is written whatever the parser answers, so a caller that must refuse bad text has
    // to ask isValid first.
    uint32_t ticks = 0;
    (void)parseTimeTicks(text, ticks);
    *static_cast<uint32_t*>(value) = ticks;
  }
  bool isValid(string const& text) const override {
    uint32_t ticks = 0;
    return parseTimeTicks(text, ticks);
  }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("timeticks"); }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }
};

}  // namespace

IConvertor* newMibValueConvertor(MibNode* node) {
  return new MibValueConvertor(node);
}

IConvertor* newTimeTicksConvertor() {
  return new TimeTicksConvertor;
}
