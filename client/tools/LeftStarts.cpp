// The start requests left behind and the stops their replies get.
#include "client/tools/LeftStarts.h"

#include <utility>

#include "message/Ids.h"
#include "message/ReplyStatus.h"

void LeftStarts::keep(uint32_t start, uint32_t device, ref_ptr<IBase> request) {
  starts_.push_back({start, device, std::move(request)});
}

bool LeftStarts::answer(uint32_t start, ob::message const& reply,
                        function<void(uint32_t device, uint32_t job)> const& stop) {
  for (size_t i = 0; i < starts_.size(); ++i) {
    if (starts_[i].start != start)
      continue;
    // The handle may be what runs this reply: it goes when the call is done.
    Start left = std::move(starts_[i]);
    starts_.erase(starts_.begin() + i);
    if (!ob::isErrorReply(reply) && reply.has<ob::U32>(ob::STD_ID))
      stop(left.device, reply.get<ob::U32>(ob::STD_ID));
    return true;
  }
  return false;
}
