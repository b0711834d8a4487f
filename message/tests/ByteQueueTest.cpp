// The transport's byte queue against a std::deque doing the same: appends, room written and
// committed in part, the front taken in pieces of every size, growth and compaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "message/ByteQueue.h"
#include "runtime/Alloc.h"

namespace {

void expectSame(ob::ByteQueue const& queue, std::deque<unsigned char> const& model) {
  ASSERT_EQ(queue.size(), model.size());
  ASSERT_EQ(queue.empty(), model.empty());
  ASSERT_TRUE(std::equal(model.begin(), model.end(), queue.data()));
}

TEST(ByteQueue, FollowsADequeThroughAppendsRoomAndTakenFronts) {
  // (most appended at once, most taken at once): small steps, steps around the first block
  // (4096), and large ones that keep the queue long.
  struct Case {
    unsigned maxIn, maxOut;
  };
  for (Case c :
       {Case{1, 1}, Case{7, 5}, Case{300, 300}, Case{4096, 4000}, Case{5000, 100}, Case{20000, 26000}}) {
    SCOPED_TRACE(c.maxIn);
    std::mt19937 random(c.maxIn * 31 + c.maxOut);
    ob::ByteQueue queue;
    std::deque<unsigned char> model;
    unsigned char next = 0;
    for (int step = 0; step < 400; ++step) {
      unsigned in = random() % (c.maxIn + 1);
      std::vector<unsigned char> bytes(in);
      for (auto& b : bytes)
        b = next++;
      if (step % 3 == 0) {
        // Room for more than is committed: only the committed part counts.
        unsigned char* room = queue.room(in + 9);
        std::copy(bytes.begin(), bytes.end(), room);
        queue.commit(in);
      } else {
        queue.append(bytes.data(), in);
      }
      model.insert(model.end(), bytes.begin(), bytes.end());
      unsigned out = unsigned(random() % (c.maxOut + 1));
      if (out > model.size())
        out = unsigned(model.size());
      queue.consume(out);
      model.erase(model.begin(), model.begin() + out);
      expectSame(queue, model);
    }
    queue.consume(queue.size());
    EXPECT_TRUE(queue.empty());
  }
}

TEST(ByteQueue, ADrainingQueueReusesItsBlock) {
  ob::ByteQueue queue;
  std::vector<unsigned char> piece(1000, 7);
  queue.append(piece.data(), 1000);
  AllocProbe probe;
  for (int i = 0; i < 100; ++i) {
    queue.append(piece.data(), 1000);  // never more than two pieces held
    queue.consume(1000);
  }
  EXPECT_EQ(probe.allocs(), 0u);
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

}  // namespace
