// The note classifier fed through a note mirror (no connection): notes by object in the order
// they came, groups that take over notes of their enumeration's objects, group events, groups
// that go away, notes re-attached to another object, and rebuilding after a reset.
#include <gtest/gtest.h>

#include <vector>

#include "base/RefCountedAs.h"
#include "common/mirror/Mirror.h"
#include "common/notes/NoteClassifier.h"
#include "common/notes/NoteGroup.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/MirrorRecords.h"
#include "message/tests/TransportFakes.h"

namespace {

ob::bytes note(uint32_t id, uint32_t objectId) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, id);
  m.set<ob::U32>(0x105208, objectId);  // objID
  return m.flatten();
}

using mirror_records::dead;
using mirror_records::objects;

// A set of objects by id, standing for what a view shows.
class Members final : public ObjectEnum {
 public:
  explicit Members(std::vector<uint32_t> const& ids) {
    for (uint32_t id : ids)
      insert(new BaseObject(id));
  }
};

class Counter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

std::vector<uint32_t> ids(vector<Note*> const& notes) {
  std::vector<uint32_t> out;
  for (Note* n : notes)
    out.push_back(n->getId());
  return out;
}

class NoteClassifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    notes = new Mirror<Note>;
    notes->start(vector<uint32_t>{103, 9}, false);
  }
  void notify(std::vector<ob::bytes> const& list) { notes->onNotify(objects(list, true)); }

  testing_transport::LoopContext loop_;
  testing_transport::CoutCapture quiet_;
  ref_ptr<Mirror<Note>> notes;
};

TEST_F(NoteClassifierTest, NotesOfAnObjectInTheOrderTheyCame) {
  notes->onGetall(objects({note(30, 100), note(20, 100), note(25, 200)}, false));
  ref_ptr<NoteClassifier> c = new NoteClassifier(notes.get());
  // The first read comes in id order.
  EXPECT_TRUE(c->hasNotes(100));
  EXPECT_TRUE(c->hasNotes(200));
  EXPECT_FALSE(c->hasNotes(300));
  EXPECT_EQ(ids(c->notesOf(100)), (std::vector<uint32_t>{20, 30}));
  notify({note(10, 100)});
  EXPECT_EQ(ids(c->notesOf(100)), (std::vector<uint32_t>{20, 30, 10}));
  notify({dead(30)});
  EXPECT_EQ(ids(c->notesOf(100)), (std::vector<uint32_t>{20, 10}));
  notify({dead(20), dead(10)});
  EXPECT_FALSE(c->hasNotes(100));
  EXPECT_TRUE(c->notesOf(100).empty());
  EXPECT_EQ(c->noteCount(), 1u);
}

TEST_F(NoteClassifierTest, GroupsTakeTheNotesOfTheirObjectsAndHearOfThem) {
  notes->onGetall(objects({note(1, 100), note(2, 200), note(3, 300)}, false));
  ref_ptr<NoteClassifier> c = new NoteClassifier(notes.get());
  EXPECT_EQ(c->ungroupedCount(), 3u);
  ref_ptr<Members> view = new Members({100, 300, 400});
  ref_ptr<NoteGroup> group = c->group(view);
  // The same enumeration gives the same live group.
  EXPECT_EQ(c->group(view), group.get());
  EXPECT_EQ(ids(group->notes()), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(c->ungroupedCount(), 1u);
  ref_ptr<Counter> heard = new Counter;
  group->addListener(heard);

  notify({note(4, 400)});  // added to an object of the group
  notify({note(5, 500)});  // to none: stays without group
  notify({note(1, 100)});  // changed in place
  notify({dead(3)});       // removed
  EXPECT_EQ(heard->count, 3);
  EXPECT_EQ(ids(group->notes()), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(c->ungroupedCount(), 2u);

  // A group made later takes only notes without a group.
  ref_ptr<Members> other = new Members({100, 500});
  ref_ptr<NoteGroup> second = c->group(other);
  EXPECT_EQ(ids(second->notes()), (std::vector<uint32_t>{5}));
  group->removeListener(heard);

  // When the first group goes, its notes are without group again; a new group takes them.
  group = nullptr;
  EXPECT_EQ(c->ungroupedCount(), 3u);
  ref_ptr<NoteGroup> again = c->group(view);
  EXPECT_EQ(ids(again->notes()), (std::vector<uint32_t>{1, 4}));
}

TEST_F(NoteClassifierTest, ANoteMovedToAnotherObjectIsIndexedUnderIt) {
  notes->onGetall(objects({note(1, 100)}, false));
  ref_ptr<NoteClassifier> c = new NoteClassifier(notes.get());
  ref_ptr<Members> first = new Members({100});
  ref_ptr<Members> second = new Members({200});
  ref_ptr<NoteGroup> g1 = c->group(first);
  ref_ptr<NoteGroup> g2 = c->group(second);
  ref_ptr<Counter> h1 = new Counter, h2 = new Counter;
  g1->addListener(h1);
  g2->addListener(h2);
  notify({note(1, 200)});
  EXPECT_FALSE(c->hasNotes(100));
  EXPECT_EQ(ids(c->notesOf(200)), (std::vector<uint32_t>{1}));
  EXPECT_EQ(g1->size(), 0u);
  EXPECT_EQ(ids(g2->notes()), (std::vector<uint32_t>{1}));
  EXPECT_EQ(h1->count, 1);
  EXPECT_EQ(h2->count, 1);
  g1->removeListener(h1);
  g2->removeListener(h2);
}

TEST_F(NoteClassifierTest, ResetRebuildsFromTheMirrorInItsOrder) {
  ref_ptr<NoteClassifier> c = new NoteClassifier(notes.get());
  ref_ptr<Members> view = new Members({100});
  ref_ptr<NoteGroup> group = c->group(view);
  ref_ptr<Counter> heard = new Counter;
  group->addListener(heard);
  // The first read ends with the mirror's reset: the index is built from it.
  notes->onGetall(objects({note(7, 100), note(3, 100), note(5, 900)}, false));
  EXPECT_EQ(ids(c->notesOf(100)), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(ids(group->notes()), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(heard->count, 2);
  EXPECT_EQ(c->ungroupedCount(), 1u);
  EXPECT_EQ(c->noteCount(), 3u);
  group->removeListener(heard);
}

TEST_F(NoteClassifierTest, WithoutAMirrorEverythingIsEmpty) {
  ref_ptr<NoteClassifier> c = new NoteClassifier(static_cast<AMirror*>(nullptr));
  EXPECT_FALSE(c->hasNotes(1));
  ref_ptr<Members> view = new Members({1});
  ref_ptr<NoteGroup> group = c->group(view);
  EXPECT_EQ(group->size(), 0u);
  // The classifier lives while a group holds it.
  NoteClassifier* raw = c.get();
  c = nullptr;
  EXPECT_EQ(group->size(), 0u);
  EXPECT_EQ(raw->group(view), group.get());
}

}  // namespace
