// NoteGroup: the notes of the objects of one enumeration, as an event source that fires whenever
// one of them is added, changed or removed. It lives in its classifier's cache while somebody
// holds it; when the last holder lets go, its notes go back to the classifier's list without
// group. Event-loop thread only.
#pragma once

#include "base/CacheBase.h"
#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "common/notes/NoteClassifier.h"

class NoteGroup final : public CachedValue<IDependee> {
 public:
  NoteGroup(NoteClassifier* classifier, IEnum* enumeration);

  void addListener(EventListener* listener) override { events_->addListener(listener); }
  void removeListener(EventListener* listener) override { events_->removeListener(listener); }

  IEnum* enumeration() const { return enumeration_; }
  // The group's notes, in the order they joined it.
  vector<Note*> notes() const;
  uint32_t size() const { return entries_.size(); }

 private:
  friend class NoteClassifier;
  friend class Cache<NoteClassifier::GroupKey, NoteGroup>;
  ~NoteGroup() override;
  void fire();

  ref_ptr<NoteClassifier> classifier_;
  ref_ptr<IEnum> enumeration_;
  ref_ptr<Dependee> events_;
  vector<NoteClassifier::Entry*> entries_;
};
