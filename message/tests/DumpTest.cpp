// The text dump of a message, to a stream and into a fixed buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "message/DumpWriter.h"
#include "message/Message.h"
#include "runtime/Alloc.h"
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

namespace {
std::string fixedText(message const& m, char const* prefix = "") {
  static char buf[4096];
  DumpWriter w(buf, sizeof buf);
  m.dump(w, prefix);
  return std::string(buf);
}
}  // namespace

// The crash handler dumps the message being dispatched into a fixed buffer. Nested messages are
// read in place there: parsing them allocated inside the signal handler.
TEST(MessageDump, FixedBufferReadsNestedMessagesInPlaceWithoutAllocating) {
  message inner;
  inner.set<U32>(STD_ID, 7);
  message m;
  m.setMessage(0x100001, inner);
  m.set<MessageArray>(STD_OBJS, vector<bytes>{inner.flatten(), message().flatten()});
  // Every kind, in a nested message of its own.
  message every;
  every.set<Bool>(SYS_REPLYEXP, true);
  every.set<U32>(SYS_CMD, CMD_GETALL);
  every.set<U64>(0x100002, 0x1122334455667788ull);
  every.set<Addr6>(0x100003, addr6(0x0100007Fu));
  every.set<String>(STD_NAME, string("router"));
  every.set<Raw>(0x100004, bytes{0x01, 0x02, 0xAB});
  every.set<BoolArray>(0x100005, vector<bool>{true, false});
  every.set<U32Array>(0x100006, vector<uint32_t>{1, 2});
  every.set<U64Array>(0x100007, vector<uint64_t>{3});
  every.set<Addr6Array>(0x100008, vector<addr6>{addr6()});
  every.set<StringArray>(0x100009, vector<string>{string("a"), string("b")});
  every.set<RawArray>(0x10000A, vector<bytes>{bytes{1, 2}});
  message outer;
  outer.setMessage(0x100010, every);
  std::string nestedText = fixedText(m, "#");
  std::string everyText = fixedText(outer);
  char buf[4096];
  AllocProbe probe;
  for (message const* each : {&m, &outer, &every}) {
    DumpWriter w(buf, sizeof buf);
    each->dump(w);
  }
  EXPECT_EQ(probe.allocs() + probe.reallocs(), 0u);
  EXPECT_EQ(nestedText,
            "#--- ob::message --------\n"
            "# message [zorv::1]...\n"
            "#    --- ob::message --------\n"
            "#     u32 [STD_ID]=7 0x7 7.0.0.0\n"
            "# message[0x00000002] [STD_OBJS]..\n"
            "#    --- ob::message --------\n"
            "#     u32 [STD_ID]=7 0x7 7.0.0.0\n"
            "#    --- ob::message --------\n");
  // Wire order, values written as the fixed dump writes them.
  EXPECT_EQ(everyText,
            "--- ob::message --------\n"
            " message [zorv::16]...\n"
            "    --- ob::message --------\n"
            "     raw[0x00000001] [zorv::10]=#0x00000002, \n"
            "     string[0x00000002] [zorv::9]=a, b, \n"
            "     addr6[0x00000001] [zorv::8]=0000:0000:0000:0000:0000:0000:0000:0000, \n"
            "     u64[0x00000001] [zorv::7]=0x0000000000000003, \n"
            "     u32[0x00000002] [zorv::6]=0x00000001, 0x00000002, \n"
            "     bool[0x00000002] [zorv::5]=true, false, \n"
            "     bool [SYS_REPLYEXP]=true\n"
            "     u32 [SYS_CMD]=CMD_GETALL\n"
            "     raw [zorv::4]=#0x00000003 ab 02 01 \n"
            "     string [STD_NAME]=router\n"
            "     addr6 [zorv::3]=0000:0000:0000:0000:0000:ffff:7f00:0001\n"
            "     u64 [zorv::2]=0x1122334455667788\n");
}

// Nested forms a peer can send damaged: the fixed dump shows what is whole, says where the rest
// is damaged, and never reads past the nested bytes (ASan).
TEST(MessageDump, FixedBufferMarksDamagedNestedForms) {
  struct Case {
    char const* what;
    bytes flat;
    char const* fields;  // the nested message's lines after its header
  };
  auto key = [](uint32_t k) {
    return bytes{uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
  };
  auto cat = [](std::initializer_list<bytes> parts) {
    bytes out;
    for (bytes const& p : parts)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  bytes const mark{'M', '2'};
  uint32_t const name = storageKey(KIND_STRING, STD_NAME) | SHORT_BIT;
  uint32_t const id = storageKey(KIND_U32, STD_ID);
  uint32_t const strings = storageKey(KIND_STRING_ARRAY, 0x100001);
  uint32_t const words = storageKey(KIND_U32_ARRAY, 0x100002);
  Case const cases[] = {
      {"empty", bytes{}, ""},
      {"no mark", bytes{'X', '2'}, "     ... damaged from here\n"},
      {"one byte", bytes{'M'}, "     ... damaged from here\n"},
      {"u32 cut short", cat({mark, key(id), bytes{7, 0}}), "     ... damaged from here\n"},
      {"text longer than the rest", cat({mark, key(name), bytes{9, 'a', 'b'}}),
       "     ... damaged from here\n"},
      {"stray bytes after a field", cat({mark, key(name), bytes{1, 'a', 0, 0}}),
       "     string [STD_NAME]=a\n     ... damaged from here\n"},
      {"unknown kind", cat({mark, key(0x40000001), bytes{0, 0, 0, 0}}), "     ... damaged from here\n"},
      {"count beyond the words", cat({mark, key(words), bytes{3, 0, 1, 0, 0, 0}}),
       "     ... damaged from here\n"},
      {"texts cut in the second", cat({mark, key(strings), bytes{2, 0, 1, 0, 'a', 5, 0, 'b'}}),
       "     string[0x00000001] [zorv::1]=a, \n     ... damaged from here\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size copy on the heap, so that a read past it is caught.
    message m;
    m.set<Message>(0x100001, c.flat);
    std::string expected = std::string("--- ob::message --------\n message [zorv::1]...\n") +
                           "    --- ob::message --------\n" + c.fields;
    EXPECT_EQ(fixedText(m), expected);
  }
}

// MAX_NESTING levels are followed in place as in the parsed dump; deeper ones are one line.
TEST(MessageDump, FixedBufferStopsAtTheNestingBound) {
  message m;
  m.set<U32>(STD_ID, 1);
  for (unsigned i = 0; i < MAX_NESTING + 3; ++i) {
    message outer;
    outer.setMessage(0x100001, m);
    m = outer;
  }
  static char buf[1 << 16];
  DumpWriter w(buf, sizeof buf);
  AllocProbe probe;
  m.dump(w);
  EXPECT_EQ(probe.allocs(), 0u);
  std::string text(buf);
  EXPECT_EQ(text.find("STD_ID"), std::string::npos);
  EXPECT_NE(text.find("... nested deeper than the dump follows"), std::string::npos);
  size_t headers = 0;
  for (size_t at = 0; (at = text.find("--- ob::message", at)) != std::string::npos; ++at)
    ++headers;
  EXPECT_EQ(headers, MAX_NESTING + 1);
}

// The crash handler dumps whatever message was being dispatched, which may be the corrupt one that
// crashed: a node list that loops back must not keep the handler walking for ever. The walk stops
// once the buffer is full, and is bounded besides.
TEST(MessageDump, FixedBufferDumpOfALoopingNodeListEnds) {
  struct Case {
    char const* what;
    bool arrays;
    uint32_t room;
  } const cases[] = {
      {"scalars, the crash handler's buffer", false, 1600},
      {"arrays, the crash handler's buffer", true, 1600},
      {"scalars, a large buffer", false, 1 << 20},
      {"arrays, a large buffer", true, 1 << 20},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    message m;
    m.set<U64>(0x100001, 1);
    m.set<String>(0x100002, string("looped"));
    m.set<U32Array>(0x100003, vector<uint32_t>{1, 2});
    m.set<StringArray>(0x100004, vector<string>{string("x")});
    auto& body = const_cast<MessageBody&>(m.body());
    Node* head = c.arrays ? body.arrays : body.scalars;
    ASSERT_NE(head, nullptr);
    Node* last = head;
    while (last->next)
      last = last->next;
    Node* saved = last->next;
    last->next = head;
    // In a child with a time bound, so that a walk that never ends fails instead of hanging.
    EXPECT_EXIT(
        {
          alarm(20);
          std::vector<char> buf(c.room);
          DumpWriter w(buf.data(), c.room);
          m.dump(w);
          std::string text(buf.data());
          bool shape = text.rfind("--- ob::message --------\n", 0) == 0 &&
                       text.find(c.arrays ? "u32[0x00000002]" : "looped") != std::string::npos;
          std::exit(shape ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    last->next = saved;
  }
}
