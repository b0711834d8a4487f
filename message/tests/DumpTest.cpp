// The text dump of a message, to a stream and into a fixed buffer.
#include <gtest/gtest.h>

#include "message/DumpWriter.h"
#include "message/Message.h"
#include "runtime/StringBuf.h"

using namespace ob;

namespace {
std::string dumpText(message const& m, char const* prefix = "") {
  ostringstream os;
  m.dump(os, prefix, 0);
  string s = os.str();
  return std::string(s.data(), s.size());
}
}  // namespace

TEST(MessageDump, EmptyMessageIsOneHeaderLine) {
  EXPECT_EQ(dumpText(message(), "> "), "> --- ob::message --------\n");
}

TEST(MessageDump, OneLinePerFieldInStorageOrder) {
  message m;
  m.set<Bool>(SYS_REPLYEXP, true);
  m.set<U32>(SYS_CMD, CMD_GETALL);
  m.set<U64>(0x100001, 1234567890123ull);
  m.set<String>(STD_NAME, string("router"));
  m.set<Raw>(0x100002, bytes{0x01, 0x02, 0xAB});
  m.setPath2(SYS_TO, 13, 4);
  m.set<StringArray>(0x100003, vector<string>{string("a"), string("b")});
  m.set<RawArray>(0x100004, vector<bytes>{bytes{1, 2}});
  EXPECT_EQ(dumpText(m),
            "--- ob::message --------\n"
            " bool [SYS_REPLYEXP]=true\n"
            " u32 [SYS_CMD]=CMD_GETALL\n"
            " raw [zorv::2]=#3 ab 2 1 \n"
            " string [STD_NAME]=router\n"
            " u64 [zorv::1]=1234567890123\n"
            " raw[1] [zorv::4]=#2, \n"
            " string[2] [zorv::3]=a, b, \n"
            " u32[2] [SYS_TO]=13, 4, \n");
}

TEST(MessageDump, NestedMessagesGoOneIndentDeeper) {
  message inner;
  inner.set<U32>(STD_ID, 7);
  message m;
  m.setMessage(0x100001, inner);
  m.set<MessageArray>(STD_OBJS, vector<bytes>{inner.flatten()});
  EXPECT_EQ(dumpText(m, "#"),
            "#--- ob::message --------\n"
            "# message [zorv::1]...\n"
            "#    --- ob::message --------\n"
            "#     u32 [STD_ID]=7 0x7 7.0.0.0\n"
            "# message[1] [STD_OBJS]..\n"
            "#    --- ob::message --------\n"
            "#     u32 [STD_ID]=7 0x7 7.0.0.0\n");
}

TEST(MessageDump, FixedBufferUsesFixedWidthHexAndKeepsWhatFits) {
  message m;
  m.set<U64>(0x100001, 0x1122334455667788ull);
  m.set<U32Array>(0x100002, vector<uint32_t>{1});
  char buf[256];
  DumpWriter w(buf, sizeof buf);
  m.dump(w);
  EXPECT_STREQ(buf,
               "--- ob::message --------\n"
               " u64 [zorv::1]=0x1122334455667788\n"
               " u32[0x00000001] [zorv::2]=0x00000001, \n");
  char small[16];
  DumpWriter tiny(small, sizeof small);
  m.dump(tiny);
  EXPECT_TRUE(tiny.truncated());
  EXPECT_STREQ(small, "--- ob::message");
}
