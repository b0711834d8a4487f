// The selection, enum-number and flags kinds.
#include "common/convert/EnumConvertors.h"

#include <cstdio>

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "base/Text.h"
#include "common/convert/NameCacheEnum.h"
#include "common/convert/ValueCells.h"
#include "common/convert/text/NumberRead.h"
#include "common/convert/text/NumberText.h"

// Shows u32 values through the entries of an enumeration and finds the entry a text stands for.
// The lookup tries exact names first, then a whole decimal number, and reports separately whether
// the text was a number and whether an entry has it, so callers can choose how strict to be. The
// convertors hold the enumeration, subscribe to it on construction and pass its events on through
// one source of their own. The selection kind puts a name cache in between.
NameOrNumber findByNameOrNumber(IEnum* entries, string const& text) {
  NameOrNumber r;
  for (BaseObject* e = entries->next(nullptr); e; e = entries->next(e)) {
    if (entries->entryName(e) == text) {
      r.named = r.found = true;
      r.id = e->getId();
      return r;
    }
  }
  // The number must be the whole text: "1f" is not entry 1.
  unsigned number = 0;
  int used = 0;
  // %n stores how many characters were read and does not add to the result of sscanf, which stays
  // 1. For "12 " used is 2 but the size is 3, so the text does not count as a number.
  if (std::sscanf(text.c_str(), "%u%n", &number, &used) == 1 && unsigned(used) == text.size()) {
    r.scanned = true;
    r.id = number;
    r.found = entries->find(number) != nullptr;
  }
  return r;
}

namespace {

using convert_cells::u32;

// The shared part: the enumeration, held and subscribed to for the convertor's life, and the
// convertor's own source, fired for every event of the enumeration.
class EnumBound : public Convertor {
 public:
  explicit EnumBound(IEnum* entries) : entries_(entries), changes_(new Dependee) {
    // Subscribes in the constructor body, when changes_ already exists, since the callback fires
    // it. The callback captures a bare this, so the subscription must not outlive the convertor.
    subscription_ = entries_->subscribe([this](unsigned, BaseObject*) { changes_->fire(nullptr); });
  }
  IDependee* changeEvent() const override { return changes_.get(); }

 protected:
  ref_ptr<IEnum> entries_;
  ref_ptr<Dependee> changes_;
  // Declared last and so released first, while changes_ and entries_ are still there.
  ref_ptr<IBase> subscription_;
};

// Shows and subscribes through a name cache, so a "changed" event that renamed nothing does not
// make views redraw; forms list the choices through the same cache.
class SelectionConvertor final : public EnumBound {
 public:
  SelectionConvertor(IEnum* entries, bool byId) : EnumBound(new NameCacheEnum(entries)), byId_(byId) {}
  void* getInterface(uint32_t id) override {
    // Casts to IEnum* before the pointer becomes void*, so that a caller can cast it back to
    // IEnum*. No reference is added here.
    return id == iid::enumeration ? static_cast<IEnum*>(entries_.get()) : nullptr;
  }
  string toString(void const* value) const override { return entries_->getName(u32(value)); }
  // A text that names nothing and is no number stores "no entry".
  void fromString(void* value, string const& text) const override {
    NameOrNumber r = findByNameOrNumber(entries_.get(), text);
    *static_cast<uint32_t*>(value) = r.named || r.scanned ? r.id : 0xFFFFFFFFu;
  }
  // Stricter than fromString: with no entry 7, the text "7" is not valid here, yet fromString
  // stores 7.
  bool isValid(string const& text) const override { return findByNameOrNumber(entries_.get(), text).found; }
  bool isSet(void const* value) const override { return entries_->find(u32(value)) != nullptr; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("selection"); }
  bool compare(void const* a, void const* b) const override {
    if (byId_)
      return u32(a) < u32(b);
    return entries_->getName(u32(a)) < entries_->getName(u32(b));
  }

 private:
  bool byId_;
};

class EnumNumberConvertor final : public EnumBound {
 public:
  EnumNumberConvertor(IEnum* entries, int base, uint32_t min, uint32_t max, bool withName)
      : EnumBound(entries), base_(base), min_(min), max_(max), withName_(withName) {}
  string toString(void const* value) const override {
    uint32_t v = u32(value);
    BaseObject* e = entries_->find(v);
    if (withName_) {
      if (!e)
        return formatString("%u", v);
      string name = entries_->entryName(e);
      return formatString("%u (%s)", v, name.c_str());
    }
    return e ? entries_->entryName(e) : formatUnsigned(v, base_);
  }
  void fromString(void* value, string const& text) const override {
    // Entry names and decimal entry numbers come first; other text is read in base_. In base 16
    // with no entry 10, the text "10" is stored as 16.
    NameOrNumber r = findByNameOrNumber(entries_.get(), text);
    *static_cast<uint32_t*>(value) = r.found ? r.id : readUnsigned(text, base_).value;
  }
  bool isValid(string const& text) const override {
    if (findByNameOrNumber(entries_.get(), text).found)
      return true;
    NumberRead r = readUnsigned(text, base_);
    // The limits apply to numbers that matched no entry; a match was accepted above whatever its
    // id. The end check refuses trailing characters.
    return r.end == text.size() && !r.overflow && r.value >= min_ && r.value <= max_;
  }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("number"); }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }

 private:
  int base_;
  uint32_t min_;
  uint32_t max_;
  bool withName_;
};

class FlagsConvertor final : public EnumBound {
 public:
  using EnumBound::EnumBound;
  string toString(void const* value) const override {
    uint32_t bits = u32(value);
    string out;
    for (BaseObject* e = entries_->next(nullptr); e; e = entries_->next(e)) {
      // Tests the bit numbered by the id modulo 32, so id 33 tests bit 1. For the value 5, entries
      // with ids 0 and 2 are listed in the enumeration's order; a set bit without an entry adds
      // nothing.
      if (!(bits >> (e->getId() % 32) & 1))
        continue;
      if (!out.empty())
        out.push_back(' ');
      string name = entries_->entryName(e);
      out.append(name.empty() ? string("(unknown)") : name);
    }
    return out;
  }
  string typeName() const override { return string("set"); }
  // The bit set without the bits of the word stored after it.
  bool compare(void const* a, void const* b) const override {
    // Reads two words behind each pointer, so the value must be followed by a second u32. With 7
    // and then 2 stored, the order uses 7 & ~2 = 5.
    return (u32(a, 0) & ~u32(a, 1)) < (u32(b, 0) & ~u32(b, 1));
  }
};

}  // namespace

IConvertor* newSelectionConvertor(IEnum* entries) {
  return new SelectionConvertor(entries, false);
}
IConvertor* newSelectionConvertorById(IEnum* entries) {
  return new SelectionConvertor(entries, true);
}
IConvertor* newEnumNumberConvertor(IEnum* entries, int base, uint32_t min, uint32_t max) {
  return new EnumNumberConvertor(entries, base, min, max, false);
}
IConvertor* newNumberWithNameConvertor(IEnum* entries) {
  return new EnumNumberConvertor(entries, 10, 0, 0xFFFFFFFF, true);
}
IConvertor* newFlagsConvertor(IEnum* entries) {
  return new FlagsConvertor(entries);
}
