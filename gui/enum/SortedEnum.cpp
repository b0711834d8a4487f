// The counting enumeration: references and counts kept in step with the source and the
// displayed enumeration, names with their counts, the selection's filters.
#include "gui/enum/SortedEnum.h"

#include "base/Text.h"
#include "common/mirror/ObjectEnum.h"

SortedEnum::SortedEnum(IEnum* source, IEnum* displayed, IValueMatcher* filterMatcher,
                       IValueMatcher* countMatcher)
    : EnumProxy(displayed), countMatcher_(countMatcher), filterMatcher_(filterMatcher) {
  subscribers_.create();
  displayedSubscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* entry) { onDisplayedChange(kind, entry); });
  if (source)
    setSource(source);
  select(BaseObject::noId);
}

// The subscriptions go first, so that no event arrives while the members are torn down.
SortedEnum::~SortedEnum() {
  sourceSubscription_ = nullptr;
  displayedSubscription_ = nullptr;
}

string SortedEnum::entryName(BaseObject* entry) {
  string name = inner_->entryName(entry);
  if (!entry)
    return name;
  if (uint32_t count = countOf(entry->getId()))
    name += formatString(" -- %u", count);
  return name;
}

Color SortedEnum::getTextColor(BaseObject* entry) {
  if (!entry || countOf(entry->getId()) == 0)
    return unusedColor;
  return inner_->getTextColor(entry);
}

IBase* SortedEnum::subscribe(EnumCallback callback) {
  return subscribers_.connect(callback);
}

void SortedEnum::addIndirection(MemberAccess member, IEnum* objects, bool) {
  countMatcher_ = newIndirectMatcher(member, objects, countMatcher_.get());
  filterMatcher_ = newIndirectMatcher(member, objects, filterMatcher_.get());
  // Counts and filters made by the old matchers would stay wrong until the next reset.
  select(selected_);
  if (source_)
    recompute();
}

void SortedEnum::setSource(IEnum* source) {
  sourceSubscription_ = nullptr;
  source_ = source;
  if (source_) {
    sourceSubscription_ =
        source_->subscribe([this](unsigned kind, BaseObject* object) { onSourceChange(kind, object); });
  }
  recompute();
}

void SortedEnum::select(uint32_t value) {
  selected_ = value;
  filter_ = filterMatcher_->filterFor(value);
  countFilter_ = countMatcher_->filterFor(value);
}

uint32_t SortedEnum::countOf(uint32_t entryId) {
  uint32_t* count = counts_.find(entryId);
  return count ? *count : 0;
}

void SortedEnum::recompute() {
  references_.clear();
  counts_.clear();
  if (source_) {
    IEnum* displayed = inner_.get();
    IValueMatcher* matcher = countMatcher_.get();
    // Value -> its entry (noId for none), for matchers that name their entry by a value: the
    // objects share a few hundred values, and each is looked up in the displayed list once.
    IdTable entryOfValue;
    // A source that knows its size gets its references' table in one allocation.
    if (auto* objects = dynamic_cast<ObjectEnum*>(source_.get()))
      references_.reserve(objects->count());
    for (BaseObject* object = source_->next(nullptr); object; object = source_->next(object)) {
      uint32_t entry;
      uint32_t value;
      if (matcher->directValue(object, &value)) {
        if (uint32_t* known = entryOfValue.find(value)) {
          entry = *known;
        } else {
          entry = displayed->find(value) ? value : BaseObject::noId;
          entryOfValue[value] = entry;
        }
      } else {
        entry = matcher->entryOf(object, displayed);
      }
      references_[object->getId()] = entry;
      ++counts_[entry];
    }
  }
  subscribers_.fire(enum_change::reset, nullptr);
}

bool SortedEnum::addReference(uint32_t objectId, uint32_t entryId) {
  if (uint32_t* known = references_.find(objectId)) {
    if (*known == entryId)
      return false;
    removeReference(objectId);
  }
  references_[objectId] = entryId;
  ++counts_[entryId];
  return true;
}

void SortedEnum::removeReference(uint32_t objectId) {
  uint32_t* known = references_.find(objectId);
  if (!known)
    return;
  uint32_t entryId = *known;
  references_.erase(objectId);
  // A removed displayed entry took its count along; its old references find none.
  if (uint32_t* count = counts_.find(entryId)) {
    if (--*count == 0)
      counts_.erase(entryId);
  }
  fireChanged(entryId);
}

void SortedEnum::fireChanged(uint32_t entryId) {
  // Objects that refer to no displayed entry change no visible count: nobody is told a change
  // of an entry that does not exist.
  if (BaseObject* entry = inner_->find(entryId))
    subscribers_.fire(enum_change::changed, entry);
}

void SortedEnum::onSourceChange(unsigned kind, BaseObject* object) {
  if (kind == enum_change::reset || !object) {
    recompute();
    return;
  }
  uint32_t id = object->getId();
  switch (kind) {
    case enum_change::added:
    case enum_change::changed: {
      uint32_t entry = countMatcher_->entryOf(object, inner_.get());
      if (addReference(id, entry))
        fireChanged(entry);
      break;
    }
    case enum_change::removed:
      removeReference(id);
      break;
  }
}

void SortedEnum::onDisplayedChange(unsigned kind, BaseObject* entry) {
  // Without a source there is nothing to count, but the entries still change for whoever shows
  // them.
  if (source_) {
    if (kind == enum_change::reset || !entry) {
      recompute();
      return;
    }
    if (kind == enum_change::added) {
      uint32_t id = entry->getId();
      for (BaseObject* object = source_->next(nullptr); object; object = source_->next(object)) {
        if (countMatcher_->matchesValue(object, id))
          addReference(object->getId(), id);
      }
    } else if (kind == enum_change::removed) {
      counts_.erase(entry->getId());
    }
  }
  subscribers_.fire(kind, entry);
}

SortedEnum* createSortedEnum(IEnum* source, MemberAccess member, IEnum* displayed, bool memberIsList) {
  ref_ptr<ValueMatcher> filterMatcher =
      memberIsList ? newMemberContainsMatcher(member) : newMemberEqualsMatcher(member);
  ref_ptr<ValueMatcher> countMatcher =
      memberIsList ? newMemberContainsMatcher(member) : newMemberEqualsMatcher(member);
  return new SortedEnum(source, displayed, filterMatcher.get(), countMatcher.get());
}

SortedEnum* createSortedEnumWithMatchers(IEnum* source, IEnum* displayed, IValueMatcher* filterMatcher,
                                         IValueMatcher* countMatcher) {
  return new SortedEnum(source, displayed, filterMatcher, countMatcher);
}
