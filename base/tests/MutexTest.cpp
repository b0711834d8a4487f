// Mutex: not recursive, and any thread may unlock it.
#include <gtest/gtest.h>

#include <thread>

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
  { MutexLock hold(&m); EXPECT_FALSE(m.tryLock()); }
  EXPECT_TRUE(m.tryLock());
  m.unlock();
}

TEST(MutexDeathTest, UnlockingAFreeMutexIsABrokenInvariant) {
  EXPECT_DEATH(
      {
        Mutex m;
        m.unlock();
      },
      "ASSERT 0 failed in void Mutex::unlock\\(\\) at base/thread:42");
}

}  // namespace
