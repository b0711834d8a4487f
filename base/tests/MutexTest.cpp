// Mutex: not recursive, and any thread may unlock it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/Mutex.h"

namespace {

TEST(Mutex, TryLockFromAnotherThreadAndForeignUnlock) {
  Mutex m;
  ASSERT_TRUE(m.valid());
  m.lock();
  bool got = true;
  std::thread([&] { got = m.tryLock(); }).join();
  EXPECT_FALSE(got);
  EXPECT_FALSE(m.tryLock());  // not recursive
  std::thread([&] { m.unlock(); }).join();
  EXPECT_TRUE(m.tryLock());
  m.unlock();
  {
    MutexLock hold(&m);
    EXPECT_FALSE(m.tryLock());
  }
  EXPECT_TRUE(m.tryLock());
  m.unlock();
}

// The lock keeps a plain counter exact under contention; the thread sanitizer run checks that
// it also orders the memory.
TEST(Mutex, ExcludesUnderContention) {
  Mutex m;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        MutexLock hold(&m);
        ++counter;
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 20000);
}

// Unlocking a mutex that is not locked ends the program through the assertion path (tested with
// the crash capture, CrashTest).

}  // namespace
