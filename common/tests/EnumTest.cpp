// Enumerations: the fixed ones and their caches, the empty one, unions, an extra entry and the
// proxies, walked entry by entry.
#include <gtest/gtest.h>

#include <string>

#include "base/AssertTesting.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TypeRegistry.h"
#include "runtime/Alloc.h"

namespace {

// Compares enumerations by the ids they yield. The walk starts at next(nullptr) and feeds each
// entry back in until null; the cut at 100 ids makes a circular walk fail a comparison instead of
// hanging. Fixed tables supply the entries, which the tests then join, extend or wrap, while a
// small hand-written enumeration stands behind the parent proxy. The last two tests build an
// ArrayEnum directly, without the fixture.
vector<uint32_t> walk(IEnum* e) {
  vector<uint32_t> ids;
  for (BaseObject* entry = e->next(nullptr); entry && ids.size() < 100; entry = e->next(entry))
    ids.push_back(entry->getId());
  return ids;
}

// The ids are array positions, so the empty name leaves a gap at 1 and "c" keeps id 2.
char const* const namesWithGap[] = {"a", "", "c", nullptr};
MapEntry const oneTwo[] = {{1, "one"}, {2, "two"}, {0, nullptr}};
MapEntry const fiveSix[] = {{6, "six"}, {5, "five"}, {0, nullptr}};
MapEntry const five[] = {{5, "five"}, {0, nullptr}};
// Shares id 5 with fiveSix under another name, which shows whose entry a union returns.
MapEntry const oneFive[] = {{1, "one"}, {5, "one-five"}, {0, nullptr}};
MapEntry const twice[] = {{5, "a"}, {5, "b"}, {0, nullptr}};

class EnumTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
};

TEST_F(EnumTest, StringArraySkipsEmptyNamesAndIsCached) {
  IEnum* e = getStringArrayEnum(namesWithGap);
  EXPECT_EQ(walk(e), (vector<uint32_t>{0, 2}));
  EXPECT_EQ(e->find(1), nullptr);
  EXPECT_EQ(e->getName(2), "c");
  EXPECT_EQ(e->getName(7), "");
  EXPECT_EQ(getStringArrayEnum(namesWithGap), e);
  EXPECT_EQ(e->subscribe(nullptr), nullptr);
  EXPECT_EQ(asEnum(e), e);
  EXPECT_EQ(e->getInterface(21), nullptr);
}

TEST_F(EnumTest, MapEntriesWalkInIdOrder) {
  IEnum* e = getMapEntryEnum(fiveSix);
  EXPECT_EQ(walk(e), (vector<uint32_t>{5, 6}));
  EXPECT_EQ(getSingleEntryEnum("none", 0), getSingleEntryEnum("none", 0));
  EXPECT_EQ(walk(getSingleEntryEnum("none", 0)), (vector<uint32_t>{0}));
}

TEST_F(EnumTest, RepeatedIdStops) {
  // EXPECT_DEATH matches the child process's stderr, so assertions are sent there first. The
  // pattern is a regular expression, hence the escaped brackets.
  EXPECT_DEATH(
      {
        reportAssertionsOnStderr();
        getMapEntryEnum(twice);
      },
      "!objs.get\\(a\\[i\\].id\\)");
}

TEST_F(EnumTest, UnionsAndExtraEntries) {
  struct Case {
    IEnum* e;
    vector<uint32_t> ids;
  };
  ref_ptr<IEnum> u = createEnumUnion(getMapEntryEnum(oneTwo), getMapEntryEnum(fiveSix));
  ref_ptr<IEnum> emptyFirst = createEnumUnion(emptyEnum(), getMapEntryEnum(five));
  ref_ptr<IEnum> extra = createEnumWithEntry(getMapEntryEnum(oneTwo), 0, "none");
  ref_ptr<IEnum> nested = createEnumWithEntry(u, 0, "none");
  // Parts that share ids: each id once, as the first part's entry, and the walk ends.
  ref_ptr<IEnum> shared = createEnumUnion(getMapEntryEnum(oneFive), getMapEntryEnum(fiveSix));
  // Here the second part adds nothing: its 5 was already given by the first, so the walk must end
  // after 6.
  ref_ptr<IEnum> secondInsideFirst = createEnumUnion(getMapEntryEnum(fiveSix), getMapEntryEnum(five));
  Case cases[] = {
      {u, {1, 2, 5, 6}}, {emptyFirst, {5}},   {extra, {0, 1, 2}},          {nested, {0, 1, 2, 5, 6}},
      {emptyEnum(), {}}, {shared, {1, 5, 6}}, {secondInsideFirst, {5, 6}},
  };
  for (auto const& c : cases)
    EXPECT_EQ(walk(c.e), c.ids);
  EXPECT_EQ(u->getName(6), "six");
  EXPECT_EQ(shared->getName(5), "one-five");
  EXPECT_EQ(extra->getName(0), "none");
  EXPECT_EQ(extra->getParentId(extra->find(0)), 0xFFFFFFFFu);
}

struct Row : BaseObject {
  Row(uint32_t id, uint32_t parent) : BaseObject(id), parent(parent) {}
  uint32_t parent;
};

class Rows final : public IEnum {
 public:
  Rows() { rows_ = {ref_ptr<Row>(new Row(1, 0xFFFFFFFF)), ref_ptr<Row>(new Row(2, 1))}; }
  // Row ids start at 1 and vector positions at 0; the range check keeps id 0 from wrapping round
  // to a huge index.
  BaseObject* find(uint32_t id) override { return id >= 1 && id <= 2 ? rows_[id - 1].get() : nullptr; }
  BaseObject* next(BaseObject* e) override {
    return !e ? rows_[0].get() : e->getId() == 1 ? rows_[1].get() : nullptr;
  }
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  vector<ref_ptr<Row>> rows_;
};

TEST_F(EnumTest, ProxiesAnswerTheEnumerationInterfaceThemselves) {
  ref_ptr<IEnum> rows = new Rows;
  ref_ptr<IEnum> proxy =
      createParentFieldEnum(rows, [](BaseObject* o) -> void* { return &static_cast<Row*>(o)->parent; });
  // The proxy must answer with itself. Handing out the source's interface would bypass the parent
  // field, and row 2 would seem to have no parent, as the last check shows for the source.
  EXPECT_EQ(proxy->getInterface(iid::enumeration), static_cast<void*>(proxy.get()));
  EXPECT_EQ(walk(proxy), (vector<uint32_t>{1, 2}));
  EXPECT_EQ(proxy->getParentId(proxy->find(2)), 1u);
  EXPECT_EQ(rows->getParentId(rows->find(2)), 0xFFFFFFFFu);
}

}  // namespace

// A long table in ascending order is built with the vector's doubling, not one growth per entry:
// its block is moved a logarithmic number of times, and the walk still sees every entry in order.
TEST(ArrayEnumBuild, AscendingTableGrowsByDoubling) {
  constexpr unsigned count = 20000;
  vector<MapEntry> table;
  vector<string> names;
  names.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    names.push_back(string(std::to_string(i).c_str()));
  // A separate loop, because the table keeps bare character pointers: every name must be in place
  // before any address is taken.
  for (unsigned i = 0; i < count; ++i)
    table.push_back({i * 2 + 1, names[i].c_str()});
  table.push_back({0, nullptr});
  // Created after the test's own vectors are filled, so their growth is not counted.
  AllocProbe probe;
  ArrayEnum e(table.begin());
  // Doubling reaches 20000 entries in about 15 steps, while growing per entry would take
  // thousands.
  EXPECT_LT(probe.reallocs(), 64u);
  vector<uint32_t> ids = walk(&e);
  ASSERT_EQ(ids.size(), 100u);  // walk() stops at 100
  // Ids are 2i + 1, so the hundredth is 199; even ids are absent.
  EXPECT_EQ(ids[99], 199u);
  EXPECT_EQ(e.find(count * 2 - 1)->getId(), count * 2 - 1);
  EXPECT_EQ(e.find(2), nullptr);
}

// Entries out of order still land sorted.
TEST(ArrayEnumBuild, UnorderedEntriesAreSorted) {
  MapEntry const mixed[] = {{9, "nine"}, {3, "three"}, {7, "seven"}, {1, "one"}, {0, nullptr}};
  ArrayEnum e(mixed);
  EXPECT_EQ(walk(&e), (vector<uint32_t>{1, 3, 7, 9}));
}
