// The fatal stop: the process ends through abort() with fatalMessage naming the operation.
#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <cstring>

#include "runtime/Fatal.h"
#include "runtime/FatalTesting.h"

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

struct Base {
  Base() { callFromConstructor(); }
  virtual ~Base() = default;
  virtual int value() = 0;
  void callFromConstructor() {
    if (armed) {
      // The object is seen through an opaque copy of the pointer: knowing the dynamic type here,
      // an optimising compiler would drop the pure virtual call as undefined and the test would
      // never die.
      Base* self = this;
      asm volatile("" : "+r"(self));
      self->value();
    }
  }
  static inline bool armed = false;
};
struct Derived : Base {
  int value() override { return 1; }
};

TEST(FatalDeathTest, PureVirtualCallDuringConstruction) {
  Derived quiet;  // not armed: constructs normally
  EXPECT_EQ(quiet.value(), 1);
  EXPECT_EXIT(
      {
        reportFatalMessageOnAbort();
        Base::armed = true;
        Derived d;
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
