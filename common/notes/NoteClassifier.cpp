// NoteClassifier: the note index by object, its groups and its upkeep from the note mirror.
#include "common/notes/NoteClassifier.h"

#include "common/notes/NoteGroup.h"
#include "common/session/Session.h"

// The live groups in key order, which decides the group of a note that two groups' enumerations
// both find.
class NoteClassifier::GroupCache final : public Cache<GroupKey, NoteGroup> {
 public:
  // The first group in key order whose enumeration finds the object, or null.
  NoteGroup* firstFinding(uint32_t objectId) {
    for (tree_node_base* n = entries_.begin(); n != entries_.end(); n = tree_ops::next(n)) {
      auto* group = static_cast<NoteGroup*>(entryAt(n)->value);
      if (group && group->enumeration() && group->enumeration()->find(objectId))
        return group;
    }
    return nullptr;
  }
  template <class F>
  void forEachGroup(F f) {
    for (tree_node_base* n = entries_.begin(); n != entries_.end(); n = tree_ops::next(n)) {
      if (auto* group = static_cast<NoteGroup*>(entryAt(n)->value))
        f(group);
    }
  }
};

NoteClassifier::NoteClassifier(Session* session) : groups_(new GroupCache) {
  follow(session ? session->getMirror<Note>() : nullptr);
}

NoteClassifier::NoteClassifier(AMirror* notes) : groups_(new GroupCache) {
  follow(notes);
}

NoteClassifier::~NoteClassifier() {
  subscription_ = nullptr;
  // Every group holds the classifier, so none is alive here.
  for (auto& e : entries_)
    delete e.value;
  entries_.clear();
  byObject_.clear();
  ungrouped_ = vector<Entry*>();
  groups_ = nullptr;
  notes_ = nullptr;
}

void NoteClassifier::follow(AMirror* notes) {
  notes_ = notes;
  if (!notes_)
    return;
  subscription_ =
      notes_->subscribe([this](unsigned kind, BaseObject* object) { onMirrorChange(kind, object); });
  rebuild();
}

bool NoteClassifier::hasNotes(uint32_t objectId) {
  return byObject_.contains(objectId);
}

vector<Note*> NoteClassifier::notesOf(uint32_t objectId) {
  vector<Note*> out;
  for (auto it = byObject_.lower_bound(objectId); it != byObject_.end() && it->key == objectId; ++it)
    out.push_back(it->value->note.get());
  return out;
}

NoteGroup* NoteClassifier::group(IEnum* enumeration) {
  return groups_->get(GroupKey{this, enumeration}, [&](GroupKey const&) {
    NoteGroup* group = new NoteGroup(this, enumeration);
    // The new group takes over, in order, every note without a group that it finds.
    vector<Entry*> left;
    for (Entry* entry : ungrouped_) {
      if (enumeration && enumeration->find(entry->objectId)) {
        entry->group = group;
        group->entries_.push_back(entry);
      } else {
        left.push_back(entry);
      }
    }
    ungrouped_.swap(left);
    return group;
  });
}

void NoteClassifier::onMirrorChange(unsigned kind, BaseObject* object) {
  ref_ptr<NoteClassifier> keep(this);
  auto* note = dynamic_cast<Note*>(object);
  switch (kind) {
    case enum_change::added:
      if (note)
        addNote(note);
      break;
    case enum_change::changed:
      if (note) {
        Entry** found = entries_.get(note->getId());
        if (!found) {
          addNote(note);
        } else if ((*found)->objectId != note->objID) {
          // The note now annotates another object: the index follows, so that neither object
          // is reported with a note it does not carry (both groups hear of it).
          removeNote(note);
          addNote(note);
        } else if ((*found)->group) {
          ref_ptr<NoteGroup> group((*found)->group);
          group->fire();
        }
      }
      break;
    case enum_change::removed:
      if (note)
        removeNote(note);
      break;
    case enum_change::reset:
      rebuild();
      break;
  }
}

void NoteClassifier::addNote(Note* note) {
  Entry** found = entries_.get(note->getId());
  Entry* entry;
  if (found) {
    entry = *found;
    unplaceEntry(entry);
  } else {
    entry = new Entry{note->objID, nullptr, {}, nullptr};
    entries_.insert(note->getId(), entry);
  }
  entry->objectId = note->objID;
  entry->note = note;
  entry->place = byObject_.insert(entry->objectId, entry);
  placeEntry(entry);
}

void NoteClassifier::placeEntry(Entry* entry) {
  NoteGroup* group = groups_->firstFinding(entry->objectId);
  entry->group = group;
  if (!group) {
    ungrouped_.push_back(entry);
    return;
  }
  group->entries_.push_back(entry);
  ref_ptr<NoteGroup> keep(group);
  group->fire();
}

// Takes the entry out of the object index and out of its group's list (or the list without
// group); its group, if any, hears of it.
void NoteClassifier::unplaceEntry(Entry* entry) {
  byObject_.erase(entry->place);
  entry->place = byObject_.end();
  NoteGroup* group = entry->group;
  entry->group = nullptr;
  vector<Entry*>& list = group ? group->entries_ : ungrouped_;
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (list[i] == entry) {
      list.erase(list.begin() + i);
      break;
    }
  }
  if (group) {
    ref_ptr<NoteGroup> keep(group);
    group->fire();
  }
}

void NoteClassifier::removeNote(Note* note) {
  Entry** found = entries_.get(note->getId());
  if (!found)
    return;
  Entry* entry = *found;
  entries_.erase(note->getId());
  unplaceEntry(entry);
  delete entry;
}

void NoteClassifier::rebuild() {
  for (auto& e : entries_)
    delete e.value;
  entries_.clear();
  byObject_.clear();
  ungrouped_.clear();
  groups_->forEachGroup([](NoteGroup* group) { group->entries_.clear(); });
  if (!notes_)
    return;
  for (BaseObject* o = notes_->next(nullptr); o; o = notes_->next(o)) {
    if (auto* note = dynamic_cast<Note*>(o))
      addNote(note);
  }
}

void NoteClassifier::groupGone(NoteGroup* group) {
  for (Entry* entry : group->entries_) {
    entry->group = nullptr;
    ungrouped_.push_back(entry);
  }
  group->entries_.clear();
}
