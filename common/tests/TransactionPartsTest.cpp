// Cutting operations into transaction parts: the exact size boundary (each block counting its
// 2-byte length), order kept, the first part empty before an operation too large for any part,
// and every part small enough for one record.
#include <gtest/gtest.h>

#include "common/confirm/RootCommands.h"
#include "common/confirm/TransactionParts.h"

namespace {

// An operation whose flat form is exactly `size` bytes (at least 12).
ob::message operationOfSize(uint32_t size, uint32_t tag) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, 0x01000000 | tag);  // 4-byte key + 4 bytes
  // "M2" + the id field = 10 bytes; a raw field of n bytes takes 4 + 1 + n up to 255 bytes and
  // 4 + 2 + n above.
  uint32_t n = size - 10 - 5 <= 255 ? size - 10 - 5 : size - 10 - 6;
  ob::bytes pad(n, uint8_t(tag));
  m.set<ob::Raw>(0x100001, pad);
  EXPECT_EQ(m.flatten().size(), size);
  return m;
}

std::vector<size_t> blocksPerPart(vector<ob::message> const& parts) {
  std::vector<size_t> out;
  for (ob::message const& p : parts)
    out.push_back(p.get<ob::RawArray>(ob::STD_OBJS).size());
  return out;
}

TEST(TransactionParts, AMessageForTheRootPath) {
  ob::message m = makeRootMessage(ROOT_CMD_BATCH_BEGIN);
  EXPECT_EQ(m.get<ob::U32Array>(ob::SYS_TO), (vector<uint32_t>{103, 1}));
  EXPECT_EQ(m.get<ob::U32>(ob::SYS_CMD), 15u);
  EXPECT_EQ(m.fieldCount(), 2u);
}

TEST(TransactionParts, SplitExactlyAtTheBoundary) {
  // Room for blocks in a part: 65535 - 1000 = 64535 bytes, lengths included.
  constexpr uint32_t room = partLimitBytes - partHeadBytes;
  // Two blocks that fill the room exactly stay together.
  uint32_t first = 30000;
  uint32_t second = room - (first + 2) - 2;
  vector<ob::message> ops;
  ops.push_back(operationOfSize(first, 1));
  ops.push_back(operationOfSize(second, 2));
  vector<ob::message> parts = makeTransactionParts(ops);
  EXPECT_EQ(blocksPerPart(parts), (std::vector<size_t>{2}));
  // One byte more starts a second part.
  ops[1] = operationOfSize(second + 1, 2);
  parts = makeTransactionParts(ops);
  EXPECT_EQ(blocksPerPart(parts), (std::vector<size_t>{1, 1}));
  // The blocks are the operations' flat forms, in order.
  EXPECT_EQ(parts[0].get<ob::RawArray>(ob::STD_OBJS)[0], ops[0].flatten());
  EXPECT_EQ(parts[1].get<ob::RawArray>(ob::STD_OBJS)[0], ops[1].flatten());
  for (ob::message const& p : parts) {
    EXPECT_EQ(p.get<ob::U32>(ob::SYS_CMD), uint32_t(ROOT_CMD_BATCH_PART));
    EXPECT_EQ(p.get<ob::U32Array>(ob::SYS_TO), (vector<uint32_t>{103, 1}));
  }
}

TEST(TransactionParts, ManySmallOperationsNeverOutgrowARecord) {
  // 4000 removals of about 30 bytes: counted without their array lengths they made a part of
  // more than 65535 bytes.
  vector<ob::message> ops;
  for (uint32_t i = 0; i < 4000; ++i) {
    ob::message m;
    m.setPath2(ob::SYS_TO, 103, 15);
    m.set<ob::U32>(ob::SYS_CMD, ob::CMD_REMOVEOBJ);
    m.set<ob::U32>(ob::STD_ID, 100000 + i);
    ops.push_back(m);
  }
  vector<ob::message> parts = makeTransactionParts(ops);
  size_t total = 0;
  ASSERT_GT(parts.size(), 1u);
  for (size_t i = 0; i < parts.size(); ++i) {
    ob::message p = parts[i];
    // The fields the messenger and the batch add (request id, type, reply flag, batch id).
    p.set<ob::U32>(FIELD_BATCH_ID, 0xFFFFFFFE);
    p.set<ob::U32>(ob::SYS_REQID, 0xFFFFFFFE);
    p.set<ob::U32>(ob::SYS_TYPE, 1);
    p.set<ob::Bool>(ob::SYS_REPLYEXP, true);
    EXPECT_LE(p.flattenedSize(), partLimitBytes);
    // Every part but the last is full.
    if (i + 1 < parts.size()) {
      EXPECT_GE(p.flatten().size(), size_t(partLimitBytes - partHeadBytes - 40));
    }
    total += p.get<ob::RawArray>(ob::STD_OBJS).size();
  }
  EXPECT_EQ(total, 4000u);
  EXPECT_EQ(parts[0].get<ob::RawArray>(ob::STD_OBJS)[1], ops[1].flatten());
}

TEST(TransactionParts, AnOperationTooLargeForAnyPartLeavesTheFirstEmpty) {
  vector<ob::message> ops;
  ops.push_back(operationOfSize(65000, 1));
  ops.push_back(operationOfSize(100, 2));
  EXPECT_EQ(blocksPerPart(makeTransactionParts(ops)), (std::vector<size_t>{0, 1, 1}));
  EXPECT_EQ(blocksPerPart(makeTransactionParts({})), (std::vector<size_t>{0}));
  // The empty first part still carries the (empty) array.
  EXPECT_TRUE(makeTransactionParts({})[0].has<ob::RawArray>(ob::STD_OBJS));
}

}  // namespace
