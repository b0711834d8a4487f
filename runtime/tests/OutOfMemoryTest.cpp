// Running out of memory in the containers is the fatal stop with the failing operation's text:
// injected failures of the allocation layer, and sizes beyond 32 bits that no block can hold.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "runtime/Alloc.h"
#include "runtime/FatalTesting.h"
#include "runtime/List.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace {

// Runs table rows of container operations that must die for lack of memory, and checks the text
// they die with. A row's function first builds what the operation needs, then either sets the
// allocation layer to fail or asks for a size no block can hold, and then performs the operation.
// The single test runs the function inside EXPECT_EXIT, so the abort and the failure setting stay
// in a child process and do not reach the next row.
struct Case {
  char const* name;
  void (*run)();
  char const* text;
};

Case const cases[] = {
    {"string from text",
     [] {
       failAllocationsAfter(0);
       string s("x");
     },
     "string::allocateBlock out of memory"},
    {"string copy",
     [] {
       // Built before failures are set: constructing from text stops with the same message, so the
       // other order would pass without testing the copy.
       string a("abc");
       failAllocationsAfter(0);
       string b(a);
     },
     "string::allocateBlock out of memory"},
    {"string of 4G bytes", [] { string s(0xFFFFFFFFu, 'x'); }, "string::allocateBlock out of memory"},
    {"string append",
     [] {
       string s("x");
       failAllocationsAfter(0);
       s.append(30, 'y');
     },
     "string::reserve out of memory"},
    {"string push_back on the shared block",
     [] {
       string s;
       failAllocationsAfter(0);
       s.push_back('a');
     },
     "string::reserve out of memory"},
    {"string length past 32 bits",
     [] {
       string s("abcd");
       // 4 + 0xFFFFFFFF is 0x100000003, which cut to 32 bits is 3 and would seem to fit.
       s.append(0xFFFFFFFFu, 'x');
     },
     "string::reserve out of memory"},
    {"string insert past 32 bits",
     [] {
       string s("abcd");
       // Here the sum is 4 + 0xFFFFFFFE = 0x100000002, or 2 once cut to 32 bits.
       s.insert(2, 0xFFFFFFFEu, 'x');
     },
     "string::reserve out of memory"},
    {"vector push_back",
     [] {
       vector<int> v;
       failAllocationsAfter(0);
       v.push_back(1);
     },
     "vector_base::reserve_raw out of memory"},
    {"vector doubling",
     [] {
       vector<int> v = {1, 2};
       failAllocationsAfter(0);
       v.push_back(3);
     },
     "vector_base::reserve_raw out of memory"},
    {"vector reserve of 8 GB",
     [] {
       vector<uint64_t> v;
       // 0x40000000 elements of 8 bytes are 0x200000000 bytes, whose low 32 bits are zero.
       v.reserve(0x40000000u);
     },
     "vector_base::reserve_raw out of memory"},
    {"vector insert of 16 GB",
     [] {
       vector<uint32_t> v;
       v.insert(v.end(), 0xFFFFFFFFu, 1u);
     },
     "vector_base::reserve_raw out of memory"},
    {"byte vector constructor",
     [] {
       failAllocationsAfter(0);
       vector<unsigned char> b(5u);
     },
     "vector<unsigned char>::alloc_int out of memory"},
    {"byte vector push_back",
     [] {
       vector<unsigned char> b;
       failAllocationsAfter(0);
       b.push_back(1);
     },
     "vector<unsigned char>::reserve_int out of memory"},
    {"byte vector reserve past 32 bits",
     [] {
       vector<unsigned char> b;
       b.reserve(0xFFFFFFFFu);
     },
     "vector<unsigned char>::reserve_int out of memory"},
    {"list sentinel",
     [] {
       failAllocationsAfter(0);
       list<int> l;
     },
     "list_base::list_base out of memory"},
    {"list node",
     [] {
       list<int> l;
       failAllocationsAfter(0);
       l.push_back(1);
     },
     "list::allocateNode out of memory"},
};

TEST(OutOfMemoryDeathTest, EachOperationStopsWithItsText) {
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          reportFatalMessageOnAbort();
          c.run();
          failAllocationsAfter(-1);
          std::_Exit(0);  // not reached when the case works
        },
        testing::KilledBySignal(SIGABRT), std::string("fatalMessage=") + c.text + "\n");
  }
}

}  // namespace
