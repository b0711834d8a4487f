// The name cache in front of an enumeration: records reported names, filters unchanged renames.
#include "common/convert/NameCacheEnum.h"

NameCacheEnum::NameCacheEnum(IEnum* inner) : EnumProxy(inner) {
  callbacks_.create();
  innerSubscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* entry) { onInnerEvent(kind, entry); });
}

// The inner subscription goes first, so no event arrives while the members are torn down.
NameCacheEnum::~NameCacheEnum() {
  innerSubscription_ = nullptr;
}

string NameCacheEnum::entryName(BaseObject* entry) {
  string name = inner_->entryName(entry);
  if (entry)
    names_[entry->getId()] = name;
  return name;
}

IBase* NameCacheEnum::subscribe(EnumCallback callback) {
  return callbacks_.connect(callback);
}

void NameCacheEnum::onInnerEvent(unsigned kind, BaseObject* entry) {
  if (kind == enum_change::reset || !entry) {
    names_.clear();
  } else if (kind == enum_change::removed) {
    names_.erase(entry->getId());
  } else {
    string name = inner_->entryName(entry);
    string* known = names_.get(entry->getId());
    if (kind == enum_change::changed && known && *known == name)
      return;
    names_[entry->getId()] = name;
  }
  callbacks_.fire(kind, entry);
}
