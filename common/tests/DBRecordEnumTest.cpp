// The outage enumeration fed with packed rows directly: numbering, matching on the first and
// fourth columns, notices of several rows, short and unmatched notices, reset.
#include <gtest/gtest.h>

#include "OutageTesting.h"

using namespace testing_outage;

namespace {

TEST(DBRecordEnum, FetchedRowsAreNumberedInRowOrderAfterTheLargestId) {
  ref_ptr<OutageList> list = new OutageList;
  EXPECT_EQ(list->rowSize(), 24u);
  list->onRowsFetched(rows({{{10, 0, 0, 1, 0, 0}}, {{11, 0, 0, 1, 0, 0}}, {{12, 0, 0, 1, 0, 0}}}));
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(list->column(0), (std::vector<uint32_t>{10, 11, 12}));
  EXPECT_EQ(list->events, (std::vector<Event>{{0, 1}, {0, 2}, {0, 3}}));
  // After a removal in the middle the numbering goes on from the largest id held.
  list->onRowsRemoved(rows({{{11, 9, 9, 1, 9, 9}}}));
  list->onRowsAdded(rows({{{13, 0, 0, 1, 0, 0}}}));
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{1, 3, 4}));
}

TEST(DBRecordEnum, ChangesAndRemovalsMatchTheFirstAndFourthColumns) {
  ref_ptr<OutageList> list = new OutageList;
  list->onRowsFetched(rows({{{1, 2, 3, 4, 5, 6}}, {{1, 2, 3, 5, 5, 6}}, {{1, 7, 7, 4, 7, 7}}}));
  list->events.clear();
  // Columns 2, 3, 5 and 6 play no part: the first row with (1, 4) is the match.
  list->onRowsChanged(rows({{{1, 0, 0, 4, 0, 99}}}));
  EXPECT_EQ(list->events, (std::vector<Event>{{1, 1}}));
  EXPECT_EQ(list->column(5), (std::vector<uint32_t>{99, 6, 7}));
  // No row with (2, 4): nothing changes, nothing fires.
  list->events.clear();
  list->onRowsChanged(rows({{{2, 2, 3, 4, 5, 6}}}));
  list->onRowsRemoved(rows({{{1, 2, 3, 6, 5, 6}}}));
  EXPECT_TRUE(list->events.empty());
  ref_ptr<BaseObject> kept = list->find(2);
  list->onRowsRemoved(rows({{{1, 0, 0, 5, 0, 0}}}));
  EXPECT_EQ(list->events, (std::vector<Event>{{2, 2}}));
  EXPECT_EQ(kept->getId(), BaseObject::noId);
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{1, 3}));
  // Rows 1 and 3 share (1, 4): the one with the smaller id goes first, then the other is found.
  list->events.clear();
  list->onRowsRemoved(rows({{{1, 0, 0, 4, 0, 0}}}));
  list->onRowsChanged(rows({{{1, 8, 8, 4, 8, 8}}}));
  EXPECT_EQ(list->events, (std::vector<Event>{{2, 1}, {1, 3}}));
  EXPECT_EQ(list->column(1), (std::vector<uint32_t>{8}));
  // After a reset nothing old is found; new rows are.
  list->onReset();
  list->onRowsChanged(rows({{{1, 9, 9, 4, 9, 9}}}));
  list->onRowsAdded(rows({{{1, 0, 0, 4, 0, 0}}}));
  list->onRowsChanged(rows({{{1, 6, 6, 4, 6, 6}}}));
  EXPECT_EQ(list->column(1), (std::vector<uint32_t>{6}));
}

TEST(DBRecordEnum, NoticesOfSeveralRowsApplyEachAndShortTailsAreIgnored) {
  ref_ptr<OutageList> list = new OutageList;
  list->onRowsFetched(rows({{{1, 0, 0, 1, 0, 0}}, {{2, 0, 0, 2, 0, 0}}, {{3, 0, 0, 3, 0, 0}}}));
  list->events.clear();
  list->onRowsChanged(rows({{{1, 5, 0, 1, 0, 0}}, {{3, 5, 0, 3, 0, 0}}}));
  EXPECT_EQ(list->column(1), (std::vector<uint32_t>{5, 0, 5}));
  list->onRowsRemoved(rows({{{1, 0, 0, 1, 0, 0}}, {{2, 0, 0, 2, 0, 0}}}));
  EXPECT_EQ(list->events, (std::vector<Event>{{1, 1}, {1, 3}, {2, 1}, {2, 2}}));
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{3}));

  // A tail shorter than a row is not a row: it adds nothing, and it cannot name a row through
  // the key of the row read before it.
  list->events.clear();
  ob::bytes shortTail = rows({{{3, 0, 0, 3, 0, 0}}});
  shortTail.resize(23);
  list->onRowsAdded(shortTail);
  list->onRowsChanged(shortTail);
  list->onRowsRemoved(shortTail);
  list->onRowsRemoved(ob::bytes());
  EXPECT_TRUE(list->events.empty());
  ob::bytes withTail = rows({{{8, 0, 0, 8, 0, 0}}});
  withTail.push_back(1);
  list->onRowsFetched(withTail);
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{3, 4}));
}

TEST(DBRecordEnum, ResetLetsGoOfEveryRowThenFiresOnce) {
  ref_ptr<OutageList> list = new OutageList;
  list->onRowsFetched(rows({{{1, 0, 0, 1, 0, 0}}, {{2, 0, 0, 2, 0, 0}}}));
  ref_ptr<BaseObject> kept = list->find(1);
  list->events.clear();
  list->onReset();
  EXPECT_EQ(list->events, (std::vector<Event>{{3, 0xFFFFFFFF}}));
  EXPECT_EQ(list->count(), 0u);
  EXPECT_EQ(kept->getId(), BaseObject::noId);
  EXPECT_EQ(kept->refCount(), 1);
  list->onRowsFetched(rows({{{5, 0, 0, 5, 0, 0}}}));
  EXPECT_EQ(list->ids(), (std::vector<uint32_t>{1}));
}

}  // namespace
