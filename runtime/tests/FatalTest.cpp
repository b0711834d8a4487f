// The fatal stop: the process ends through abort() with fatalMessage naming the operation.
#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <cstring>

#include "runtime/Fatal.h"
#include "runtime/FatalTesting.h"

// Outside the anonymous namespace on purpose (see callFromConstructor).
struct PureBase {
  PureBase() { callFromConstructor(); }
  virtual ~PureBase() = default;
  virtual int value() = 0;
  void callFromConstructor() {
    if (armed) {
      // An optimising compiler would otherwise never make this call: it may take the pure
      // virtual out of the possible targets (calling it is undefined), so these classes live
      // outside the anonymous namespace, where other files could derive from them; the object is
      // seen through an opaque copy of the pointer, and the barrier keeps the constructor's
      // vtable store from being dropped as dead.
      PureBase* self = this;
      asm volatile("" : "+r"(self) : : "memory");
      self->value();
    }
  }
  static inline bool armed = false;
};
struct PureDerived : PureBase {
  int value() override { return 1; }
};

namespace {

TEST(FatalDeathTest, StopSetsTheMessageAndAborts) {
  EXPECT_FALSE(fatalMessage);
  EXPECT_EXIT(
      {
        reportFatalMessageOnAbort();
        fatalStop("some text");
      },
      testing::KilledBySignal(SIGABRT), "fatalMessage=some text\n");
}

TEST(FatalDeathTest, PureVirtualCallDuringConstruction) {
  PureDerived quiet;  // not armed: constructs normally
  EXPECT_EQ(quiet.value(), 1);
  EXPECT_EXIT(
      {
        reportFatalMessageOnAbort();
        PureBase::armed = true;
        PureDerived d;
      },
      testing::KilledBySignal(SIGABRT), "fatalMessage=pure virtual function called\n");
}

int constructions = 0;
int& counted() {
  static int value = ++constructions;
  return value;
}

TEST(Fatal, FunctionLocalStaticIsConstructedOnce) {
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(counted(), 1);
  EXPECT_EQ(constructions, 1);
}

}  // namespace
