// FilteredEnum: the matching set and the mapping of source changes onto the subset's changes.
#include "common/filter/FilteredEnum.h"

FilteredEnum::FilteredEnum(IEnum* source, IObjectFilter* filter) : EnumProxy(source), filter_(filter) {
  listeners_.create();
  subscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* object) { onSourceChange(kind, object); });
  rebuild();
}

FilteredEnum::~FilteredEnum() {
  subscription_ = nullptr;
  ids_.clear();
}

BaseObject* FilteredEnum::next(BaseObject* entry) {
  for (BaseObject* o = inner_->next(entry); o; o = inner_->next(o)) {
    if (filter_->matches(o))
      return o;
  }
  return nullptr;
}

BaseObject* FilteredEnum::find(uint32_t id) {
  return ids_.contains(id) ? inner_->find(id) : nullptr;
}

IBase* FilteredEnum::subscribe(EnumCallback callback) {
  return listeners_.connect(callback);
}

void FilteredEnum::rebuild() {
  ids_.clear();
  for (BaseObject* o = inner_->next(nullptr); o; o = inner_->next(o)) {
    if (filter_->matches(o))
      ids_.insert(o->getId());
  }
}

void FilteredEnum::onSourceChange(unsigned kind, BaseObject* object) {
  if (!object) {
    if (kind == enum_change::reset) {
      rebuild();
      listeners_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr));
    }
    return;
  }
  uint32_t id = object->getId();
  bool matches = filter_->matches(object);
  bool held = ids_.contains(id);
  if (!matches) {
    if (held) {
      ids_.erase(id);
      listeners_.fire(enum_change::removed, object);
    }
    return;
  }
  if (!held) {
    if (kind == enum_change::removed)
      return;
    ids_.insert(id);
    listeners_.fire(enum_change::added, object);
    return;
  }
  if (kind == enum_change::removed)
    ids_.erase(id);
  listeners_.fire(kind, object);
}

IEnum* filterEnum(IEnum* source, IObjectFilter* filter) {
  if (!filter)
    return source;
  return new FilteredEnum(source, filter);
}
