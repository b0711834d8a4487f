// Field and value names of the dump, and the reply status texts.
#include <gtest/gtest.h>

#include "message/Names.h"
#include "message/ReplyStatus.h"

using namespace ob;

// Table-driven checks of how numeric keys, values and error codes turn into text, then a round
// trip through error replies. A number splits into a namespace in bits 16 to 23 and an id in the
// low 16 bits: 0x020005 gives 131072::5, as 0x020000 has no name. Kind bits above them don't
// change the name.
TEST(MessageNames, FieldNames) {
  struct {
    uint32_t key;
    char const* name;
  } const cases[] = {
      {0xFE0001, "STD_ID"},   {0x20FE0001, "STD_ID"},    {0xFE0030, "std::48"},        {0x00000007, "7"},
      {0x100005, "zorv::5"},  {0x020005, "131072::5"},   {0xFF0001, "SYS_TO"},         {0xFF000C, "sys::12"},
      {0xFD0002, "local::2"}, {0xFF0016, "SYS_DREASON"}, {0xFE001B, "STD_SNMP_QUERY"},
  };
  for (auto const& c : cases)
    EXPECT_EQ(fieldName(c.key), string(c.name)) << std::hex << c.key;
}

TEST(MessageNames, ValueTexts) {
  struct {
    uint32_t key, value;
    char const* text;
  } const cases[] = {
      {SYS_CMD, 0xFE0004, "CMD_GETALL"},
      {SYS_CMD, 0xFE0009, "16646153 0xfe0009 9.0.254.0"},
      {SYS_TYPE, 0, "0 0x0 0.0.0.0"},
      {SYS_TYPE, 2, "TYPE_REPLY"},
      {SYS_STATUS, 1, "STATUS_OK"},
      {SYS_ERRNO, 0xFE000D, "ERROR_TIMEOUT"},
      {SYS_ERRNO, 0xFE0008, "16646152 0xfe0008 8.0.254.0"},
      {SYS_DREASON, 1, "DREASON_CRASHED"},
      {0x100003, 0x0100A8C0, "16820416 0x100a8c0 192.168.0.1"},
      {KIND_U32 | SYS_CMD, 0xFE0012, "CMD_SUBSCRIBE"},
  };
  // A value without a name for its key prints as decimal, hex and dotted bytes, lowest byte first:
  // 0x0100A8C0 ends in 192.168.0.1.
  for (auto const& c : cases)
    EXPECT_EQ(valueText(c.key, c.value), string(c.text));
}

TEST(ReplyStatus, ErrorTexts) {
  struct {
    uint32_t code;
    char const* text;
    char const* result;
  } const cases[] = {
      {ERROR_UNKNOWN, "", "std failure: unknown error (1)"},
      {ERROR_BRKPATH, "", "std failure: broken path (2)"},
      {0xFE0008, "", "std failure: ??? (8)"},
      {0xFE0020, "", "std failure: 32"},
      {5, "", "global failure: 5"},
      {0xFD0003, "", "local failure: 3"},
      {0xFF0002, "", "sys failure: 2"},
      {0x100001, "", "undefined failure: 1"},
      {ERROR_UNKNOWNID, "no such device", "no such device (4)"},
  };
  // A text carried by the reply replaces both the namespace prefix and the built-in wording; only
  // the low 16 bits of the code follow in parentheses.
  for (auto const& c : cases)
    EXPECT_EQ(errorText(c.code, string(c.text)), string(c.result));
}

TEST(ReplyStatus, ReadingAndMakingReplies) {
  message ok;
  EXPECT_FALSE(isErrorReply(ok));
  EXPECT_EQ(replyErrorText(ok), string("ok"));

  message bare;
  bare.set<U32>(SYS_STATUS, STATUS_ERROR);
  uint32_t code = 0;
  string text("untouched");
  // With no error code in the reply, the outputs are still written: the code falls back to
  // ERROR_UNKNOWN and the old text is cleared.
  EXPECT_TRUE(isErrorReply(bare, &code, &text));
  EXPECT_EQ(code, ERROR_UNKNOWN);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(replyErrorText(bare), string("std failure: unknown error (1)"));

  message m;
  m.set<U32>(0x100001, 1);
  makeErrorReply(m, ERROR_TIMEOUT, string());
  // Status and error code make up the two: the earlier field is dropped, and an empty text adds
  // none.
  EXPECT_EQ(m.fieldCount(), 2u);
  EXPECT_EQ(replyErrorText(m), string("std failure: timeout (13)"));
  makeErrorReply(m, ERROR_UNKNOWNID, string("gone"));
  EXPECT_EQ(replyErrorText(m), string("gone (4)"));
}
