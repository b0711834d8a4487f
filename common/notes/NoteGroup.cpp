// NoteGroup: a group's notes and its event source.
#include "common/notes/NoteGroup.h"

NoteGroup::NoteGroup(NoteClassifier* classifier, IEnum* enumeration)
    : classifier_(classifier), enumeration_(enumeration), events_(new Dependee) {}

// Runs inside the cache's handling of the last release. The classifier's reference goes last: when
// it is the classifier's last one, the classifier (and its cache) go with it, and the cache
// touches nothing of its own after the value is destroyed.
NoteGroup::~NoteGroup() {
  classifier_->groupGone(this);
  events_ = nullptr;
  enumeration_ = nullptr;
  classifier_ = nullptr;
}

vector<Note*> NoteGroup::notes() const {
  vector<Note*> out;
  for (NoteClassifier::Entry* entry : entries_)
    out.push_back(entry->note.get());
  return out;
}

void NoteGroup::fire() {
  ref_ptr<Dependee> events = events_;
  events->fire(nullptr);
}
