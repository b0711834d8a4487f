// Console output reaching a terminal window: 10 MB in 4 KB receiver messages, as records through
// the messenger to the window's receiver and on into its view on the loop's next pass, beside feeding the
// same bytes to a terminal screen in 4 KB blocks, the floor.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "base/BaseContext.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/AppHold.h"
#include "bench/support/ContextHold.h"
#include "client/tools/TerminalWindow.h"
#include "common/app/AppContext.h"
#include "common/object/TypeRegistry.h"
#include "gui/window/TopWindow.h"
#include "message/Conn.h"
#include "message/Ids.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

constexpr size_t relayBytes = 10u << 20;
constexpr size_t relayBlock = 4096;

// A connection that sends nowhere: the records come in through the messenger's receive.
class SilentConn final : public ob::Conn {
 public:
  string describe() const override { return "silent"; }
  void send(unsigned char const*, unsigned) override {}
};

// Lines of a console listing, with a prompt now and then.
std::string consoleOutput(size_t size) {
  std::string out;
  for (uint32_t line = 0; out.size() < size; ++line) {
    out += "> print ";
    out += std::to_string(line);
    out += "\r\nflags=X,R  name=ether";
    out += std::to_string(line % 24);
    out += "  mtu=1500  address=10.0.";
    out += std::to_string(line % 250);
    out += ".1/24\r\n";
  }
  out.resize(size);
  return out;
}

// The messenger's records: a u16 big-endian length, then the message addressed to the receiver.
vector<unsigned char> receiverRecords(std::string const& bytes, uint32_t receiver) {
  vector<unsigned char> records;
  for (size_t at = 0; at < bytes.size(); at += relayBlock) {
    size_t n = bytes.size() - at < relayBlock ? bytes.size() - at : relayBlock;
    ob::message m;
    m.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{receiver});
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data() + at);
    m.set<ob::Raw>(terminalDataField, ob::bytes(data, data + n));
    ob::bytes flat = m.flatten();
    records.push_back((unsigned char)(flat.size() >> 8));
    records.push_back((unsigned char)(flat.size() & 0xFF));
    records.insert(records.end(), flat.begin(), flat.end());
  }
  return records;
}

void TerminalRelayBesideFeed(benchmark::State& state) {
  platform::headless::install();
  installToolkitServices();
  std::optional<bench_support::BaseHold> base;
  std::optional<bench_support::AppHold> app;
  base.emplace();
  app.emplace();
  registerObjectTypes();
  static std::string const bytes = consoleOutput(relayBytes);
  ref_ptr<ob::ZorvMessenger> messenger = new ob::ZorvMessenger(new SilentConn);
  ref_ptr<TerminalWindow> window =
      new TerminalWindow(nullptr, nullptr, terminalTelnet, "10.0.0.1", "admin", "");
  window->attachReceiver(messenger);
  platform::pumpUntilIdle();
  vector<unsigned char> const records = receiverRecords(bytes, window->receiverId());
  ref_ptr<TerminalScreen> screen = new TerminalScreen;
  sideBySide(
      state,
      [&] {
        messenger->receive(records.data(), records.size());
        // The window shows what came on the loop's next pass.
        platform::pumpUntilIdle();
      },
      [&] {
        for (size_t at = 0; at < bytes.size(); at += relayBlock) {
          size_t n = bytes.size() - at < relayBlock ? bytes.size() - at : relayBlock;
          benchmark::DoNotOptimize(screen->feed(bytes.data() + at, unsigned(n)));
        }
      });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetLabel("goal: ratio <= 1.3 (10 MB in 4 KB messages)");
  window->close();
  window = nullptr;
  messenger = nullptr;
  platform::pumpUntilIdle();
}
BENCHMARK(TerminalRelayBesideFeed)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
