// NoteClassifier: the server's "Note" objects indexed by the object each annotates, so that views
// can ask at once whether an object carries notes, and groups: a view that shows an enumeration
// of objects gets the NoteGroup of that enumeration and hears whenever a note of one of its
// objects is added, changed or removed. Each note belongs to the first live group whose
// enumeration finds its object, or to none. One per GUI session; event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CacheBase.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "common/object/IEnum.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"

class NoteGroup;
class Session;

class NoteClassifier final : public RefCounted {
 public:
  // One note in the index.
  struct Entry {
    uint32_t objectId;
    ref_ptr<Note> note;
    multimap<uint32_t, Entry*>::iterator place;
    NoteGroup* group;  // null: in the list without group
  };

  // Takes the session's mirror of notes, follows it and indexes the notes it holds already.
  explicit NoteClassifier(Session* session);
  // For a mirror of notes held elsewhere (tests, a second session); null gives an empty index.
  explicit NoteClassifier(AMirror* notes);

  // Whether some note is attached to the object.
  virtual bool hasNotes(uint32_t objectId);
  // The notes attached to the object, in the order they entered the index.
  virtual vector<Note*> notesOf(uint32_t objectId);
  // The live group of this enumeration, or a new one that takes over every note without a group
  // whose object the enumeration finds. The caller takes the reference.
  virtual NoteGroup* group(IEnum* enumeration);

  uint32_t noteCount() const { return entries_.size(); }
  uint32_t ungroupedCount() const { return ungrouped_.size(); }

 private:
  friend class NoteGroup;
  struct GroupKey {
    NoteClassifier* classifier;
    IEnum* enumeration;
    bool operator<(GroupKey const& o) const {
      return classifier != o.classifier ? classifier < o.classifier : enumeration < o.enumeration;
    }
  };
  class GroupCache;

  ~NoteClassifier() override;
  void follow(AMirror* notes);
  void onMirrorChange(unsigned kind, BaseObject* object);
  void addNote(Note* note);
  void removeNote(Note* note);
  void rebuild();
  void placeEntry(Entry* entry);
  void unplaceEntry(Entry* entry);
  // A group going away hands its notes back.
  void groupGone(NoteGroup* group);

  ref_ptr<AMirror> notes_;
  ref_ptr<IBase> subscription_;
  map<uint32_t, Entry*> entries_;
  multimap<uint32_t, Entry*> byObject_;
  vector<Entry*> ungrouped_;
  ref_ptr<GroupCache> groups_;
};
