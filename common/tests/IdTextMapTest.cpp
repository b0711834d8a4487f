// The id-to-text map: one event per burst of changes, none for a text set again, the first text.
#include <gtest/gtest.h>

#include "base/RefCountedAs.h"
#include "common/notes/IdTextMap.h"
#include "message/tests/TransportFakes.h"

namespace {

// Edits an IdTextMap and counts the change events its listener hears through a test message loop.
// The edits only schedule an event and loop_.advance runs it, so counts are read on both sides of
// an advance. The fixture registers one Counter for each test, and a test that replaces the map
// must register it again for TearDown to remove.
class Counter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    ++count;
    sawEvent = sawEvent || event;
  }
  int count = 0;
  bool sawEvent = false;
};

class IdTextMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    texts = new IdTextMap;
    heard = new Counter;
    texts->changeEvents()->addListener(heard);
  }
  void TearDown() override { texts->changeEvents()->removeListener(heard); }
  // Declared first, so destroyed last: the map is let go while the loop still exists.
  testing_transport::LoopContext loop_;
  ref_ptr<IdTextMap> texts;
  ref_ptr<Counter> heard;
};

TEST_F(IdTextMapTest, ABurstOfChangesGivesOneEvent) {
  EXPECT_TRUE(texts->isEmpty());
  EXPECT_EQ(texts->firstText(), "");
  texts->setText(30, string("transfer c"));
  texts->setText(10, string("transfer a"));
  texts->setText(20, string("transfer b"));
  EXPECT_EQ(heard->count, 0);
  loop_.advance(0);
  EXPECT_EQ(heard->count, 1);
  EXPECT_FALSE(heard->sawEvent);
  EXPECT_EQ(texts->firstText(), "transfer a");
  loop_.advance(100);
  EXPECT_EQ(heard->count, 1);

  // With 10 gone, 20 is the lowest id held, so its new text comes first although 30 was set
  // earlier.
  texts->removeText(10);
  texts->setText(20, string("transfer b2"));
  loop_.advance(0);
  EXPECT_EQ(heard->count, 2);
  EXPECT_EQ(texts->firstText(), "transfer b2");
}

TEST_F(IdTextMapTest, UnchangedTextsAndUnknownIdsScheduleNothing) {
  texts->setText(5, string("same"));
  loop_.advance(0);
  EXPECT_EQ(heard->count, 1);
  texts->setText(5, string("same"));
  texts->removeText(6);
  EXPECT_FALSE(texts->notificationPending());
  loop_.advance(0);
  EXPECT_EQ(heard->count, 1);
  texts->removeText(5);
  loop_.advance(0);
  EXPECT_EQ(heard->count, 2);
  EXPECT_TRUE(texts->isEmpty());
  EXPECT_EQ(texts->firstText(), "");
}

TEST_F(IdTextMapTest, ReleasingTheMapCancelsItsPendingEvent) {
  texts->setText(1, string("x"));
  texts->changeEvents()->removeListener(heard);
  ref_ptr<Counter> late = new Counter;
  texts->changeEvents()->addListener(late);
  texts->changeEvents()->removeListener(late);
  // Drops the fixture's reference to the old map while the event from its setText is still
  // pending.
  texts = new IdTextMap;
  texts->changeEvents()->addListener(heard);
  loop_.advance(0);
  EXPECT_EQ(heard->count, 0);
}

}  // namespace
