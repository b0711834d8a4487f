// The crash handler's dump formats without printf (not async-signal-safe), and the field and value
// names it writes are the ones printf wrote before.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "message/DumpWriter.h"
#include "message/Message.h"
#include "message/Names.h"

using namespace ob;

namespace {
int snprintfCalls = 0;
}  // namespace

// Every snprintf of this test program comes here (the program's own definition comes first) and
// is counted on its way to the C library's.
extern "C" int snprintf(char* out, size_t size, char const* format, ...) noexcept {
  ++snprintfCalls;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  return n;
}

namespace {

TEST(MessageDumpSignalSafety, TheFixedBufferDumpCallsNoPrintf) {
  message nested;
  nested.set<U32>(0x7, 0x80000000u);
  message m;
  m.set<Bool>(SYS_REPLYEXP, true);
  m.set<U32>(SYS_CMD, CMD_GETALL);
  m.set<U32>(0xAB0009, 0xFFFFFFFFu);
  m.set<U64>(0x100002, 0x1122334455667788ull);
  m.set<Addr6>(0x100003, addr6(0x0100007Fu));
  m.set<String>(STD_NAME, string("router"));
  m.set<Raw>(0x100004, bytes{0x01, 0x02, 0xAB});
  m.set<U32Array>(0x100006, vector<uint32_t>{1, 2});
  m.set<Addr6Array>(0x100008, vector<addr6>{addr6()});
  m.setMessage(0xFD0001, nested);
  char buf[4096];
  int before = snprintfCalls;
  DumpWriter w(buf, sizeof buf);
  m.dump(w);
  EXPECT_EQ(snprintfCalls - before, 0);
  EXPECT_FALSE(w.truncated());
  EXPECT_NE(std::string(buf).find(" u32 [11206656::9]=-1 0xffffffff 255.255.255.255\n"), std::string::npos)
      << buf;
  EXPECT_NE(std::string(buf).find(" u32 [7]=-2147483648 0x80000000 0.0.0.128\n"), std::string::npos) << buf;
}

// Names and value texts as printf wrote them, for keys of every namespace and values at the edges.
TEST(MessageDumpSignalSafety, NamesAndValueTextsAreWrittenAsPrintfWroteThem) {
  const uint32_t numbers[] = {0, 1, 9, 10, 0x7FFF, 0x8000, 0xFFFF};
  const uint32_t spaces[] = {0, NS_ZORV, NS_LOCAL, NS_STD, NS_SYS, 0x010000, 0xAB0000, 0xFC0000};
  for (uint32_t ns : spaces) {
    for (uint32_t number : numbers) {
      uint32_t key = 0xC5000000u | ns | number;  // the kind bits above the id are not part of the name
      SCOPED_TRACE(key);
      char want[64];
      if (ns == 0)
        std::snprintf(want, sizeof want, "%d", int(number));
      else if (ns == NS_ZORV || ns == NS_LOCAL)
        std::snprintf(want, sizeof want, "%s%d", ns == NS_ZORV ? "zorv::" : "local::", int(number));
      else if (ns != NS_STD && ns != NS_SYS)
        std::snprintf(want, sizeof want, "%d::%d", int(ns), int(number));
      char got[32];
      unsigned n = fieldName(key, got);
      EXPECT_EQ(n, std::string(got).size());
      if (ns == NS_STD || ns == NS_SYS) {
        // A known name, or the namespace's prefix and the number.
        std::string name = got;
        EXPECT_TRUE(name.rfind(ns == NS_STD ? "STD_" : "SYS_", 0) == 0 ||
                    name == (ns == NS_STD ? "std::" : "sys::") + std::to_string(number))
            << name;
      } else {
        EXPECT_STREQ(got, want);
      }
    }
  }
  const uint32_t values[] = {0,          1,          0x7F,       0x80,       0xFF,      0x100,
                             0x0100007F, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  for (uint32_t v : values) {
    SCOPED_TRACE(v);
    unsigned char const* b = reinterpret_cast<unsigned char const*>(&v);
    char want[80];
    std::snprintf(want, sizeof want, "%d 0x%x %u.%u.%u.%u", int(v), v, b[0], b[1], b[2], b[3]);
    char got[80];
    unsigned n = valueText(0x100001, v, got);
    EXPECT_STREQ(got, want);
    EXPECT_EQ(n, std::string(want).size());
  }
  char got[80];
  EXPECT_EQ(valueText(SYS_CMD, CMD_GETALL, got), 10u);
  EXPECT_STREQ(got, "CMD_GETALL");
}

}  // namespace
