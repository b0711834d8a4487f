// Splitting flat operations over part messages by size.
#include "common/confirm/TransactionParts.h"

#include <utility>

#include "common/confirm/RootCommands.h"

ob::message makeRootMessage(uint32_t command) {
  ob::message m;
  m.setPath2(ob::SYS_TO, ROOT_PATH_SERVICE, ROOT_PATH_LIST);
  m.set<ob::U32>(ob::SYS_CMD, command);
  return m;
}

vector<ob::message> makeTransactionParts(vector<ob::message> const& operations) {
  vector<ob::message> parts;
  vector<ob::bytes> blocks;
  uint32_t running = partHeadBytes;
  for (ob::message const& op : operations) {
    ob::bytes flat = op.flatten();
    // Each block also takes its 2-byte length in the array. Counting only the bytes let a part
    // of a few thousand small operations (removals of about 30 bytes each) outgrow the record,
    // and such a part was never sent.
    uint32_t cost = flat.size() + 2;
    if (running + cost > partLimitBytes) {
      ob::message part = makeRootMessage(ROOT_CMD_BATCH_PART);
      part.set<ob::RawArray>(ob::STD_OBJS, blocks);
      parts.push_back(std::move(part));
      blocks.clear();
      running = partHeadBytes;
    }
    running += cost;
    blocks.push_back(std::move(flat));
  }
  ob::message last = makeRootMessage(ROOT_CMD_BATCH_PART);
  last.set<ob::RawArray>(ob::STD_OBJS, blocks);
  parts.push_back(std::move(last));
  return parts;
}
