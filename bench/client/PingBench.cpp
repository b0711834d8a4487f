// Replies reaching a ping window: 10,000 answers handed to a started window (a row each, the
// counters and the summary line refreshed) beside making the same reply rows and appending them
// to a local list, the floor.
#include <benchmark/benchmark.h>

#include <optional>

#include "base/BaseContext.h"
#include "base/Text.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/AppHold.h"
#include "bench/support/ContextHold.h"
#include "client/tools/PingWindow.h"
#include "client/tools/ProbeRequest.h"
#include "common/app/AppContext.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "gui/window/TopWindow.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

constexpr uint32_t replyCount = 10000;

// The time runs through 0 to 39, so 250 of the 10,000 answers carry 0 and take the "<1 ms" branch
// in the floor; the other fields are the same in each answer.
ob::message pingAnswer(uint32_t i) {
  ob::message m;
  m.set<ob::U32>(probeReplyAddress, 0x0D01000A);
  m.set<ob::U32>(probeReplyTime, i % 40);
  m.set<ob::U32>(probeReplyTtl, 62);
  m.set<ob::U32>(probeReplySize, 56);
  return m;
}

void PingRepliesBesideLocalEnum(benchmark::State& state) {
  platform::headless::install();
  installToolkitServices();
  // Declared before the window and the list, so that both holds outlive them; on return app goes
  // first, then base.
  std::optional<bench_support::BaseHold> base;
  std::optional<bench_support::AppHold> app;
  base.emplace();
  app.emplace();
  registerObjectTypes();
  vector<ob::message> replies;
  for (uint32_t i = 0; i < replyCount; ++i)
    replies.push_back(pingAnswer(i));
  ref_ptr<PingWindow> window;
  ref_ptr<LocalEnum<PingReply>> floor;
  checkedSideBySide(
      state,
      [&] {
        // Null on the first call; later the previous window is closed before its reference is
        // replaced.
        if (window)
          window->close();
        window = new PingWindow(nullptr, 0);
        window->start();
        // A new list for each call: rows kept from an earlier one would bring the count to 20,000
        // and fail the comparison.
        floor = new LocalEnum<PingReply>;
        // Work queued by closing and starting windows runs here, ahead of the two measured sides.
        platform::pumpUntilIdle();
      },
      [&] {
        for (ob::message const& reply : replies)
          window->onReply(reply);
        return window->replies()->count();
      },
      [&] {
        for (ob::message const& reply : replies) {
          uint32_t time = reply.get<ob::U32>(probeReplyTime, 0u);
          ref_ptr<PingReply> row = new PingReply(reply.get<ob::U32>(probeReplyAddress, 0u),
                                                 time == 0 ? string("<1 ms") : formatString("%u ms", time),
                                                 reply.get<ob::U32>(probeReplySize, 0u),
                                                 reply.get<ob::U32>(probeReplyTtl, 0u), string());
          // A refused row is not handled here, but it would leave the count short of replyCount.
          [[maybe_unused]] bool added = floor->add(row);
        }
        return floor->count();
      },
      [](uint32_t a, uint32_t b) {
        // Null means agreement. Equal counts alone would also pass two empty lists, hence the
        // second test.
        return a == b && a == replyCount ? nullptr : "the lists differ in length";
      },
      "goal: ratio <= 1.5 (10,000 ping replies)");
  if (window)
    window->close();
  window = nullptr;
  floor = nullptr;
  // Drains what the closed window left queued while the app and base holds still exist.
  platform::pumpUntilIdle();
}
BENCHMARK(PingRepliesBesideLocalEnum)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
