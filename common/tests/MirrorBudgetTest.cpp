// The bound on the object bytes a connection's mirrors hold together, fed with server messages
// directly: notices of new objects past it after the read, lists each within their read's bound
// whose sum passes it, a notice that grows a held object, changes that do not grow it at a full
// budget, notices held during the first read, and a whole read that ends the shortage. Nothing
// held is dropped, each list short of room logs one line, and every byte taken is given back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/mirror/Mirror.h"
#include "common/mirror/MirrorBudget.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/MirrorRecords.h"
#include "message/tests/TransportFakes.h"

namespace mirror_budget_cases {

using mirror_records::dead;
using mirror_records::objects;

ob::bytes named(uint32_t id, std::string const& name) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, id);
  m.set<ob::String>(ob::STD_NAME, string(name.c_str()));
  return m.flatten();
}

std::string const largeName(3000, 'n');
ob::bytes large(uint32_t id) {
  return named(id, largeName);
}
ob::bytes small(uint32_t id) {
  return named(id, "a");
}

// A mirror made at run time, as a tool makes one for a type it finds by name: it makes objects
// but copies none.
class MadeObjectsMirror final : public AMirror {
 public:
  BaseObject* createObject() override { return new Device; }

 private:
  ~MadeObjectsMirror() override = default;
};

// The lists of one connection on one budget, each read or told things by the row.
struct Lists {
  ref_ptr<MirrorBudget> budget = new MirrorBudget;
  std::vector<ref_ptr<AMirror>> mirrors;
  // What one large and one small object count, read by a mirror of their own.
  uint64_t oneLarge = 0;
  uint64_t oneSmall = 0;

  AMirror* add(AMirror* made = new Mirror<Device>) {
    ref_ptr<AMirror> m = made;
    m->setBudget(budget);
    m->start(vector<uint32_t>{103, 15}, false);
    mirrors.push_back(m);
    return m.get();
  }
};

uint64_t countedAlone(ob::bytes const& record) {
  ref_ptr<Mirror<Device>> probe = new Mirror<Device>;
  probe->start(vector<uint32_t>{103, 15}, false);
  probe->onGetall(objects({record}));
  return probe->heldBytes();
}

struct Case {
  char const* name;
  std::function<void(Lists&)> run;
  // Per list: the ids held, stale, short of room.
  std::vector<std::vector<uint32_t>> held;
  std::vector<bool> stale;
  std::vector<bool> shortOfRoom;
  // Lines that say a list passed the limit: one for each list that found no room, whatever it
  // refused, until a read of it ends whole.
  size_t lines;
  // The name lengths of objects of the first list.
  std::vector<std::pair<uint32_t, size_t>> nameLengths;
};

std::vector<uint32_t> idsOf(ObjectEnum* e) {
  std::vector<uint32_t> out;
  for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
    out.push_back(o->getId());
  return out;
}

size_t occurrences(std::string const& text, char const* what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

class MirrorBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
  testing_transport::LoopContext loop_;
};

TEST_F(MirrorBudgetTest, PastTheBoundTheMirrorsTakeNothingThatGrowsThemAndKeepWhatTheyHold) {
  Case const cases[] = {
      {"notices of new objects past a small bound after the read",
       [](Lists& l) {
         AMirror* m = l.add();
         m->onGetall(objects({small(1), small(2)}));
         // Room for two large objects more, not three.
         l.budget->setLimit(l.budget->held() + 2 * l.oneLarge + l.oneLarge / 2);
         m->onNotify(objects({large(3), large(4), large(5), large(6)}, true));
         m->onNotify(objects({large(7), large(8)}, true));
       },
       {{1, 2, 3, 4}},
       {true},
       {true},
       1,
       {{1, 1}, {3, 3000}}},
      {"three lists, each within its read's bound, whose sum passes the total",
       [](Lists& l) {
         l.budget->setLimit(5 * l.oneLarge);
         for (int i = 0; i < 3; ++i) {
           AMirror* m = l.add();
           m->setReadLimits(AMirror::defaultPageLimit, AMirror::defaultObjectLimit, 3 * large(1).size());
           m->onGetall(objects({large(1), large(2)}, false, 1));
           if (!m->isFresh())
             m->onGetall(objects({}));
         }
       },
       {{1, 2}, {1, 2}, {1}},
       {false, false, true},
       {false, false, true},
       1,
       {{1, 3000}}},
      {"a notice that makes a held object larger",
       [](Lists& l) {
         AMirror* m = l.add();
         m->onGetall(objects({small(1), small(2)}));
         l.budget->setLimit(l.budget->held() + l.oneLarge - l.oneSmall - 1);
         m->onNotify(objects({large(1)}, true));
       },
       {{1, 2}},
       {true},
       {true},
       1,
       {{1, 1}}},
      {"changes that do not grow still apply at a full budget",
       [](Lists& l) {
         AMirror* m = l.add();
         m->onGetall(objects({small(1), large(2), small(3)}));
         l.budget->setLimit(l.budget->held());
         // The growth is refused; the shorter name and the removal apply, and give back room
         // that the same growth then fits in.
         m->onNotify(objects({large(1), named(2, "b"), dead(3)}, true));
         m->onNotify(objects({large(1)}, true));
       },
       {{1, 2}},
       {true},
       {true},
       1,
       {{1, 3000}, {2, 1}}},
      {"changes near a full budget on a mirror that copies no objects",
       [](Lists& l) {
         AMirror* m = l.add(new MadeObjectsMirror);
         m->onGetall(objects({small(1), large(2)}));
         l.budget->setLimit(l.budget->held());
         m->onNotify(objects({large(1), named(2, "b")}, true));
       },
       {{1, 2}},
       {true},
       {true},
       1,
       {{1, 1}, {2, 1}}},
      {"notices held during the first read past the bound",
       [](Lists& l) {
         l.budget->setLimit(2 * l.oneSmall + l.oneLarge + l.oneLarge / 2);
         AMirror* m = l.add();
         m->onGetall(objects({small(1)}, false, 1));
         m->onNotify(objects({large(5), large(6)}, true));
         m->onGetall(objects({small(2)}));
         // New objects announced during the read may have shifted its pages: it is read again.
         if (!m->isFresh())
           m->onGetall(objects({small(1), small(2), large(5), large(6)}));
       },
       {{1, 2, 5}},
       {true},
       {true},
       1,
       {{5, 3000}}},
      {"a whole read with room again ends the shortage",
       [](Lists& l) {
         AMirror* m = l.add();
         m->onGetall(objects({small(1)}));
         l.budget->setLimit(l.budget->held());
         m->onNotify(objects({large(2)}, true));
         l.budget->setLimit(l.budget->held() + l.oneLarge);
         m->refresh(AMirror::defaultFilter);
         m->onGetall(objects({small(1), large(2)}));
       },
       {{1, 2}},
       {false},
       {false},
       1,
       {{2, 3000}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing_transport::CoutCapture log;
    uint32_t shortLists = 0;
    {
      Lists l;
      l.oneLarge = countedAlone(large(1));
      l.oneSmall = countedAlone(small(1));
      ASSERT_GE(l.oneLarge, l.oneSmall + 2999);
      c.run(l);
      ASSERT_EQ(l.mirrors.size(), c.held.size());
      uint64_t sum = 0;
      for (size_t i = 0; i < l.mirrors.size(); ++i) {
        SCOPED_TRACE("list " + std::to_string(i));
        AMirror* m = l.mirrors[i];
        EXPECT_TRUE(m->isFresh()) << log.text();
        EXPECT_EQ(idsOf(m), c.held[i]);
        EXPECT_EQ(m->isStale(), bool(c.stale[i]));
        EXPECT_EQ(m->isShortOfRoom(), bool(c.shortOfRoom[i]));
        shortLists += m->isShortOfRoom();
        uint64_t objectSum = 0;
        for (BaseObject* o = m->next(nullptr); o; o = m->next(o))
          objectSum += o->mirrorBytes();
        EXPECT_EQ(m->heldBytes(), objectSum);
        sum += m->heldBytes();
      }
      for (auto const& [id, length] : c.nameLengths) {
        ASSERT_TRUE(l.mirrors[0]->find(id)) << id;
        EXPECT_EQ(l.mirrors[0]->find(id)->name().size(), length) << id;
      }
      EXPECT_EQ(l.budget->held(), sum);
      EXPECT_LE(l.budget->held(), l.budget->limit());
      EXPECT_EQ(l.budget->shortLists(), shortLists);
      EXPECT_EQ(l.budget->shortText().empty(), shortLists == 0) << l.budget->shortText().c_str();
      EXPECT_EQ(occurrences(log.text(), "passed their limit of"), c.lines) << log.text();
      ref_ptr<MirrorBudget> budget = l.budget;
      l.mirrors.clear();
      // Every byte the mirrors took is given back with them.
      EXPECT_EQ(budget->held(), 0u);
      EXPECT_EQ(budget->shortLists(), 0u);
    }
  }
}

}  // namespace mirror_budget_cases
