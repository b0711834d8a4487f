// FilteredEnum: the matching set and the mapping of source changes onto the subset's changes.
#include "common/filter/FilteredEnum.h"

FilteredEnum::FilteredEnum(IEnum* source, IObjectFilter* filter) : EnumProxy(source), filter_(filter) {
  listeners_.create();
  subscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* object) { onSourceChange(kind, object); });
}

FilteredEnum::~FilteredEnum() {
  subscription_ = nullptr;
  ids_.clear();
}

BaseObject* FilteredEnum::next(BaseObject* entry) {
  BaseObject* found = nullptr;
  for (BaseObject* o = inner_->next(entry); o; o = inner_->next(o)) {
    if (filter_->matches(o)) {
      found = o;
      break;
    }
  }
  if (!idsHeld_) {
    // A walk from the start, asked each time for the entry after the one it was given last,
    // sees every match of its moment: at its end those are the subset.
    if (!entry) {
      walking_ = true;
      walked_.clear();
    } else if (entry != walkedLast_) {
      walking_ = false;
    }
    if (walking_) {
      walkedLast_ = found;
      if (found) {
        walked_.push_back(found->getId());
      } else {
        ids_.clear();
        // Sources mostly walk in id order: each id then goes in at the end without a descent.
        for (uint32_t id : walked_)
          ids_.insert(ids_.end(), id);
        idsHeld_ = true;
        walking_ = false;
        walked_ = vector<uint32_t>();
      }
    }
  }
  return found;
}

BaseObject* FilteredEnum::find(uint32_t id) {
  ensureIds();
  return ids_.contains(id) ? inner_->find(id) : nullptr;
}

IBase* FilteredEnum::subscribe(EnumCallback callback) {
  // From here on every change is told relative to the subset as it stands now.
  ensureIds();
  return listeners_.connect(callback);
}

uint32_t FilteredEnum::count() {
  ensureIds();
  return ids_.size();
}

void FilteredEnum::ensureIds() {
  if (!idsHeld_)
    rebuild();
}

void FilteredEnum::rebuild() {
  idsHeld_ = true;
  walking_ = false;
  walked_ = vector<uint32_t>();
  ids_.clear();
  for (BaseObject* o = inner_->next(nullptr); o; o = inner_->next(o)) {
    // Enumerations walk in id order, so each id goes after the last: the end as the hint
    // spares the descent (any other order still lands right).
    if (filter_->matches(o))
      ids_.insert(ids_.end(), o->getId());
  }
}

void FilteredEnum::onSourceChange(unsigned kind, BaseObject* object) {
  if (!idsHeld_) {
    // No one listens yet and the subset is taken from the source when first needed; a walk
    // that a change interrupts may have missed it.
    walking_ = false;
    return;
  }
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
