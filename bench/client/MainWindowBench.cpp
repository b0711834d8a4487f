// The GUI session's login against the test server holding 10,000 devices (the sample network
// grown), from connect to "connected", beside the plain session reading the same sixteen lists
// through a mirror refresher once it is connected: the floor of what the login must read.
// Goal: gui_over_plain <= 1.2. And a minute of the idle main window's 100 ms poll on the virtual
// clock beside a bare 100 ms timer doing nothing for the same minute. Goal: poll_over_timer <= 1.1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/BaseContext.h"
#include "base/Timer.h"
#include "bench/support/AppHold.h"
#include "bench/support/ContextHold.h"
#include "client/main/MainWindow.h"
#include "client/session/GuiSession.h"
#include "common/app/AppContext.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/ClientService.h"
#include "common/types/Device.h"
#include "common/types/SnmpProfile.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "message/tests/TransportFakes.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/ShellWord.h"
#include "runtime/tests/TempDir.h"

namespace {

// Runs four benchmarks that form two pairs: a login through the GUI session against a plain one,
// and an idle main window against an empty timer. The first of each pair leaves its wall time in a
// variable of the file, and the second divides by its own time to report the ratio. The pairs
// therefore depend on running in the same process and in the order registered at the end. Each
// benchmark builds its own world, while the large store is shared by both login worlds.
constexpr unsigned deviceCount = 10000;

class BenchWidget final : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return {0, 0}; }
};

// The sample network with devices added up to 10,000, written once and removed at the end.
std::string const& bigStore() {
  // Declared before the path, so the folder exists when the path's initialiser writes into it.
  // Both are function statics: the script runs on the first call only, and later calls return the
  // same path.
  static TempDir folder("mainwindow-bench");
  static std::string path = [] {
    std::string out = folder.file("store.json");
    // Counts the devices already present and appends the difference; a sample with 10,000 or more
    // would get none, as the range is then empty. The address comes from the index: i = 300 gives
    // 10.100.1.44.
    std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "n=sum(1 for o in d['objects'] if o['type']=='Device')\n"
        "for i in range(" +
        std::to_string(deviceCount) +
        "-n):\n"
        "  d['objects'].append({'type':'Device','name':'bench-%d'%i,"
        "'fields':{'addresses':['10.%d.%d.%d'%(100+i//65536,(i//256)%256,i%256)]}})\n"
        "json.dump(d,open(sys.argv[2],'w'))\n";
    // The script is passed inside double quotes, so a double quote in it must be escaped. Dollar
    // signs, backquotes and backslashes would still be interpreted by the shell, and the script
    // has to stay free of them.
    std::string quoted;
    for (char c : script)
      quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::string command =
        "python3 -c \"" + quoted + "\" " +
        testing_shell::shellWord(ZORV_SOURCE_DIR "/tools/testpeer/data/sample-network.json") + " " +
        testing_shell::shellWord(out);
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "bench: cannot write the store\n");
    return out;
  }();
  return path;
}

// The server, the contexts and a parent window for one login benchmark. The optionals let the
// constructor install the headless platform before the contexts are made.
struct ConnectWorld {
  ConnectWorld() {
    platform::headless::install();
    context.emplace();
    app.emplace();
    peer = std::make_unique<testing_transport::TestPeer>(
        std::vector<std::string>{"--password", "secret", "--store", bigStore(), "--page-size", "500"});
    widget = new BenchWidget;
    parent = createCanvasWindow(nullptr, widget, WS_POPUP, 0, false, true);
    info = new ServerInfo;
    info->mode = ServerInfo::modePlain;
    info->address = "127.0.0.1";
    info->port = peer->port();
    info->password = "secret";
  }
  ~ConnectWorld() {
    // The window goes first and the loop is drained while the contexts still exist. After that the
    // peer, app and base context are dropped in the reverse of the order they were made.
    parent->destroy();
    platform::pumpUntilIdle();
    peer.reset();
    app.reset();
    context.reset();
  }
  testing_transport::CoutCapture quiet;
  std::optional<bench_support::BaseHold> context;
  std::optional<bench_support::AppHold> app;
  std::unique_ptr<testing_transport::TestPeer> peer;
  ref_ptr<BenchWidget> widget;
  ref_ptr<Window> parent;
  ref_ptr<ServerInfo> info;
};

// Wall times of the last iteration of each login benchmark. Zero means that benchmark has not got
// as far as a measurement.
double guiSeconds = 0, plainSeconds = 0;

void BM_GuiSessionConnect(benchmark::State& state) {
  ConnectWorld world;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ref_ptr<GuiSession> session = new GuiSession(world.parent);
    bool connected = false;
    // Latched: once status 2 has been reported, a later status cannot clear the flag before
    // runUntil looks at it.
    session->connect(*world.info, [&](int s) { connected = connected || s == 2; });
    if (!testing_transport::runUntil([&] { return connected; }, 120))
      state.SkipWithError("no connection");
    // Taken before the pause, so disconnecting and draining the loop count neither here nor in the
    // library's own timing. Each iteration overwrites the value, so the third one is what the
    // ratio uses.
    guiSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    session->disconnect();
    session = nullptr;
    platform::pumpUntilIdle();
    state.ResumeTiming();
  }
}

class PlainSession : public Session {};

// Queues the session's mirror of one type with an empty callback; a type for which the session
// returns no mirror is skipped.
template <class T>
void queuePlain(Session* session, MirrorRefresher* refresher) {
  if (AMirror* mirror = session->getMirror<T>())
    refresher->add(mirror, EnumCallback());
}

void BM_PlainSessionSixteenLists(benchmark::State& state) {
  ConnectWorld world;
  for (auto _ : state) {
    // The clock starts before the connection, as in the GUI benchmark, so both times cover
    // connecting as well as what follows it.
    auto start = std::chrono::steady_clock::now();
    ref_ptr<PlainSession> session = new PlainSession;
    bool connected = false, loaded = false;
    session->connect(*world.info, [&](int s) { connected = connected || s == 2; });
    if (!testing_transport::runUntil([&] { return connected; }, 120))
      state.SkipWithError("no connection");
    ref_ptr<MirrorRefresher> refresher = new MirrorRefresher;
    queuePlain<SnmpProfile>(session, refresher);
    queuePlain<Device>(session, refresher);
    queuePlain<DeviceType>(session, refresher);
    queuePlain<ClientService>(session, refresher);
    queuePlain<Probe>(session, refresher);
    queuePlain<Network>(session, refresher);
    queuePlain<NetworkMap>(session, refresher);
    queuePlain<Link>(session, refresher);
    queuePlain<Note>(session, refresher);
    queuePlain<Tool>(session, refresher);
    queuePlain<Version>(session, refresher);
    queuePlain<MibNode>(session, refresher);
    queuePlain<Panel>(session, refresher);
    queuePlain<ClientDiscoverInfo>(session, refresher);
    queuePlain<MacMapping>(session, refresher);
    queuePlain<File>(session, refresher);
    // The callback writes to a local of this iteration, which is why the wait below comes before
    // the refresher is released.
    refresher->start([&] { loaded = true; });
    if (!testing_transport::runUntil([&] { return loaded; }, 120))
      state.SkipWithError("lists not read");
    plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    refresher = nullptr;
    session->disconnect();
    session = nullptr;
    platform::pumpUntilIdle();
    state.ResumeTiming();
  }
  // Without an earlier GUI run in this process the numerator is zero and no counter is reported.
  // Otherwise 1.2 s against 1.0 s would report 1.2.
  if (guiSeconds > 0 && plainSeconds > 0)
    state.counters["gui_over_plain"] = guiSeconds / plainSeconds;
}

// The virtual clock is a member set up before the constructor's body, so it is in place before the
// platform and contexts start. The temporary folder is also ready by then, which lets the body use
// its path.
struct IdleWorld {
  IdleWorld() : clock(5000000000ull) {
    platform::headless::install();
    context.emplace();
    app.emplace();
    appContext->dataDirectory = string((dir.path() + "/").c_str());
  }
  ~IdleWorld() {
    platform::pumpUntilIdle();
    app.reset();
    context.reset();
  }
  // A minute of the virtual clock in 100 ms steps.
  void minute() {
    // 600 steps of 100 ms make 60,000 ms. The loop is drained after each step so that a timer that
    // fired can be armed again before time moves on; a single jump of a minute would not give it
    // 600 turns.
    for (int i = 0; i < 600; ++i) {
      clock->advanceMs(100);
      platform::pumpUntilIdle();
    }
  }
  testing_transport::CoutCapture quiet;
  platform::ScopedVirtualClock clock;
  std::optional<bench_support::BaseHold> context;
  std::optional<bench_support::AppHold> app;
  TempDir dir{"idle-bench"};
};

double pollSeconds = 0, timerSeconds = 0;

void BM_IdleMainWindowMinute(benchmark::State& state) {
  IdleWorld world;
  ref_ptr<MainWindow> main = new MainWindow(string((world.dir.file("zorv.viw")).c_str()));
  OldMessage views;
  // Automatic connection is switched off so that the window stays idle and the measurement holds
  // no login.
  views.setBool("prefs-autoConnect", false);
  main->load(views);
  // One untimed minute lets work left over from loading run before the measured rounds.
  world.minute();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    world.minute();
    pollSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  main->window()->destroy();
  MSG msg;
  // Takes any WM_QUIT off the queue after the window is destroyed, so that it cannot end a loop of
  // the next benchmark in this process.
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  main = nullptr;
}

// Each firing replaces the timer with a new one of 100 ms, which keeps the chain going. The
// callback holds the address of the caller's ref_ptr, so that variable must outlive the chain.
void rearm(ref_ptr<Timer>* timer) {
  *timer = new Timer(100, [timer] { rearm(timer); });
}

void BM_EmptyTimerMinute(benchmark::State& state) {
  IdleWorld world;
  ref_ptr<Timer> timer;
  rearm(&timer);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    world.minute();
    timerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  timer = nullptr;
  // Both times cover the same 600 steps, so the cost of advancing the clock and draining the loop
  // is in both parts of the ratio.
  if (pollSeconds > 0 && timerSeconds > 0)
    state.counters["poll_over_timer"] = pollSeconds / timerSeconds;
}

}  // namespace

// The order matters within each pair: the benchmark that reports the ratio must come after the one
// that stores the numerator.
BENCHMARK(BM_GuiSessionConnect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSessionSixteenLists)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdleMainWindowMinute)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmptyTimerMinute)->Unit(benchmark::kMillisecond)->Iterations(5);
