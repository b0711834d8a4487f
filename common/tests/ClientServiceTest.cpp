// The up and down times of the client's service objects, by status.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "base/Time.h"
#include "common/types/ClientService.h"

using type_testing::fieldId;

namespace {

// Checks how a service object derives its up and down times from its status, the time of its last
// change and the previous up and down times. The tests either set these fields and call
// recomputeTimes with a chosen clock, or deliver them in a message through readFields, which uses
// the real clock.
struct StatusCase {
  uint32_t status;
  uint32_t timeUp, timeDown;
};

TEST(ClientService, StatusTable) {
  registerObjectTypes();
  // now 10000, changed 9000, previous up 400, previous down 8000
  vector<StatusCase> const cases = {
      {0, 10000 - 400, 10000 - 8000}, {1, 9000 - 400, 10000 - 8000}, {2, 10000 - 400, 9000 - 8000},
      {3, 10000 - 400, 9000 - 8000},  {4, 9000 - 400, 10000 - 8000}, {5, 10000 - 400, 10000 - 8000},
  };
  for (StatusCase const& c : cases) {
    ref_ptr<ClientService> s = new ClientService;
    s->status = c.status;
    s->timeSinceChanged = 9000;
    s->timePrevUp = 400;
    s->timePrevDown = 8000;
    // In status 1 and 4 the up time ends at the last change, 9000 - 400 = 8600, while the down
    // time runs to now. In 2 and 3 it is the other way round, and in 0 and 5 both run to now.
    s->recomputeTimes(10000);
    EXPECT_EQ(s->timeUp, c.timeUp) << c.status;
    EXPECT_EQ(s->timeDown, c.timeDown) << c.status;
  }
}

TEST(ClientService, DifferencesWrapAsUnsigned) {
  ref_ptr<ClientService> s = new ClientService;
  s->status = 2;
  s->timeSinceChanged = 100;
  s->timePrevDown = 200;
  s->recomputeTimes(50);
  // 100 - 200 wraps to 4294967196 instead of being clamped to zero.
  EXPECT_EQ(s->timeDown, uint32_t(-100));
  EXPECT_EQ(s->timeUp, 50u);
}

TEST(ClientService, EveryReadRecomputesWhateverTheMask) {
  registerObjectTypes();
  ref_ptr<ClientService> s = new ClientService;
  EXPECT_EQ(s->timeUp, 0u);
  EXPECT_EQ(s->timeDown, 0u);
  EXPECT_EQ(s->getIface()->typeName, "Service");
  ob::message msg;
  msg.set<ob::U32>(fieldId(s.get(), "status"), 1);
  msg.set<ob::U32>(fieldId(s.get(), "timeSinceChanged"), 1000);
  msg.set<ob::U32>(fieldId(s.get(), "timePrevUp"), 400);
  s->readFields(msg, field::maskRead);
  EXPECT_EQ(s->timeUp, 600u);
  // timePrevDown was not sent and is 0, so the down time equals the current time, which can't be
  // below this reading.
  uint32_t before = getTimeSec();
  ob::message down;
  down.set<ob::U32>(fieldId(s.get(), "status"), 2);
  s->readFields(down, field::maskComputed);  // "status" is not in this mask: still up
  EXPECT_EQ(s->status, 1u);
  EXPECT_EQ(s->timeUp, 600u);
  EXPECT_GE(s->timeDown, before);
  s->readFields(down, field::maskWrite);
  EXPECT_EQ(s->status, 2u);
  EXPECT_GE(s->timeUp, before - 400);
}

}  // namespace
