// OtherIdEnum: the distinct values that one id field takes among the entries of a source
// enumeration (the interfaces a table's rows mention), each named by a text field of those entries
// and counted by the number of entries that carry it. Shared: getOtherIdEnum hands out one
// instance per (source, id field, name field) from a cache while anybody holds it. Each source
// entry's id is remembered as it was counted, so an entry whose id changes moves its count from
// the old id to the new one. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CacheBase.h"
#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"
#include "gui/enum/IdTable.h"
#include "runtime/Map.h"

// One distinct id: the id, the name recorded for it, and how many source entries carry it.
class OtherIdEntry final : public BaseObject {
 public:
  OtherIdEntry(uint32_t id, string const& name) : BaseObject(id, name) {}
  int count = 1;
};

class OtherIdEnum final : public CachedValue<IEnum> {
 public:
  struct Key {
    IEnum* source;
    MemberAccess idField;
    MemberAccess nameField;
    bool operator<(Key const& o) const;
  };

  // Follows the source (the u32 id field and the string name field of its entries) and builds
  // the entries from it.
  OtherIdEnum(IEnum* source, MemberAccess idField, MemberAccess nameField);

  BaseObject* find(uint32_t id) override;
  // Ascending ids.
  BaseObject* next(BaseObject* entry) override;
  uint32_t getParentId(BaseObject*) override { return BaseObject::noId; }
  // Names and looks are the source enumeration's, asked with this enumeration's entry.
  string entryName(BaseObject* entry) override { return source_->entryName(entry); }
  void getFlagMarks(BaseObject* entry, vector<FlagLetter*>& marks) override {
    source_->getFlagMarks(entry, marks);
  }
  uintptr_t getIcon(BaseObject* entry) override { return source_->getIcon(entry); }
  uintptr_t getSecondIcon(BaseObject* entry) override { return source_->getSecondIcon(entry); }
  Color getTextColor(BaseObject* entry) override { return source_->getTextColor(entry); }
  bool isEnabled(BaseObject* entry) override { return source_->isEnabled(entry); }
  bool isChecked(BaseObject* entry) override { return source_->isChecked(entry); }
  IBase* subscribe(EnumCallback callback) override;

  uint32_t entryCount() const { return entries_.size(); }
  // The number of source entries that carry the id; 0 for an id no entry carries.
  int countOf(uint32_t id);

  using IEnum::getFlagMarks;
  using IEnum::getIcon;
  using IEnum::getSecondIcon;
  using IEnum::getTextColor;
  using IEnum::isChecked;
  using IEnum::isEnabled;

 private:
  friend class Cache<Key, OtherIdEnum>;
  ~OtherIdEnum() override;

  void rebuild();
  void onSourceChange(unsigned kind, BaseObject* object);
  // One more source entry carries the id.
  void gain(uint32_t id, string const& name);
  // One source entry less carries the id; the entry goes at 0.
  void lose(uint32_t id);
  uint32_t idOf(BaseObject* object) const { return *static_cast<uint32_t const*>(idField_(object)); }
  string const& nameOf(BaseObject* object) const { return *static_cast<string const*>(nameField_(object)); }

  ref_ptr<IEnum> source_;
  MemberAccess idField_;
  MemberAccess nameField_;
  Callbacks<void(unsigned, BaseObject*)> subscribers_;
  ref_ptr<IBase> subscription_;
  map<uint32_t, ref_ptr<OtherIdEntry>> entries_;
  // Source entry id -> the id it was counted under.
  IdTable counted_;
};

// The shared enumeration of the key, made and cached on the first request; the caller takes
// its reference. The same instance answers while anybody holds it.
[[nodiscard]] OtherIdEnum* getOtherIdEnum(IEnum* source, MemberAccess idField, MemberAccess nameField);
