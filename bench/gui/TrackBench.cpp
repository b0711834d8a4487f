// The sliders and the sound player beside their bare equivalents, in one run: a marker drag of 100
// moves through a TrackSelect (normalise, draw with the server's chart font, copy) beside a bare
// cairo repaint of the same size (goal: at most 1.5 times), and 20 sounds started through the
// sound player beside posix_spawn of the same player's argument vector (goal: at most 1.1 times,
// no shell in between).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "bench/runtime/SideBySide.h"
#include "bench/support/ContextHold.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "drawing/Drawer.h"
#include "drawing/FontManager.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "gui/sound/SoundPlayer.h"
#include "gui/value/TrackSelect.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TestPeer.h"
#include "platform/Loop.h"
#include "platform/Sound.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/TempDir.h"

// Two comparisons that need a real environment: the slider draws with a session connected to a
// test server, and the sounds are played by child processes of aplay. Each benchmark first checks
// what it depends on and skips with an error if that is absent. The slider is driven by window
// messages sent directly, with a forced paint after each move, while the bare side paints into a
// window of the same size. The sound side only starts players while timed; their ends are awaited
// after the measurement.
extern char** environ;

namespace {

class Host : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

// The least a slider's repaint can be: the face colour, the track and one marker.
class BareDrawer final : public Drawer {
 public:
  // The black set after the background serves both the line and the marker. Stroking clears the
  // path, so the marker begins a new one.
  void draw(cairo_t* cr, Point size) override {
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 10, 20);
    cairo_line_to(cr, size.x - 10, 20);
    cairo_stroke(cr);
    // The tip stands on the track at (x, 20); the outline rises to 10 units wide at y = 15 and
    // ends flat at y = 10.
    cairo_move_to(cr, x, 20);
    cairo_line_to(cr, x + 5, 15);
    cairo_line_to(cr, x + 5, 10);
    cairo_line_to(cr, x - 5, 10);
    cairo_line_to(cr, x - 5, 15);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // Set by the benchmark before each repaint.
  int x = 10;
};

std::string const fontDir = "/usr/share/fonts/truetype/dejavu/";

void MarkerDragBesideBareCairoRepaint(benchmark::State& state) {
  platform::headless::install();
  // Created on the first call only and kept until the process ends, since the library may call
  // this function several times to settle the number of iterations.
  static bench_support::BaseHold* context = new bench_support::BaseHold;
  (void)context;
  registerObjectTypes();
  testing_transport::TestPeer peer({"--password", "secret"});
  if (!peer.ready()) {
    state.SkipWithError("the test server did not start");
    return;
  }
  ref_ptr<Session> session = new Session;
  ref_ptr<ServerInfo> info = new ServerInfo;
  info->mode = ServerInfo::modePlain;
  info->address = "127.0.0.1";
  info->port = peer.port();
  info->userName = "admin";
  info->password = "secret";
  // Stays -1 while the session is still connecting. Any other state ends the wait, a failure too,
  // which is why the configuration is checked as well.
  int reached = -1;
  session->connect(*info, [&reached](int s) {
    if (s != int(SessionState::Connecting))
      reached = s;
  });
  if (!testing_transport::runUntil([&] { return reached >= 0; }, 60) || !session->getConfig()) {
    state.SkipWithError("not connected to the test server");
    return;
  }
  session->setFontManager(ref_ptr<FontManager>(new FontManager(
      vector<string>{(fontDir + "DejaVuSans.ttf").c_str(), (fontDir + "DejaVuSans-Bold.ttf").c_str()})));

  constexpr int width = 400;
  ref_ptr<Host> host = new Host;
  ref_ptr<Window> top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  top->setRect(nullptr, Rect(0, 0, width, 200), 0);
  ref_ptr<ValueAxisLabelLayout> axis = new ValueAxisLabelLayout("", false, false, false);
  ref_ptr<TrackSelect> slider = new TrackSelect(top, axis, session, true);
  // The slider chooses its height for the given width, and the bare window below takes the same
  // size, so both sides paint equal areas.
  Point size = slider->getPreferredSize(width, 0);
  slider->getWindow()->setRect(nullptr, Rect(0, 0, width, size.y), 0);
  vector<double> value{0, 1000, 0, 1};
  slider->setValue(&value);
  // Paints at once instead of leaving it to the message loop, so that the slider has been drawn
  // before its offset, minimum and scale are read.
  UpdateWindow(slider->getWindow()->getHandle());
  HWND sliderWindow = slider->getWindow()->getHandle();
  // With its value text the track lies two units down.
  int u = slider->trackOffset() / 2;

  ref_ptr<Host> bareHost = new Host;
  ref_ptr<Window> bare = createCanvasWindow(top, bareHost, WS_CHILD | WS_VISIBLE, 0, false, false);
  bare->setRect(nullptr, Rect(0, 100, width, 100 + size.y), 0);
  ref_ptr<BareDrawer> bareDrawer = new BareDrawer;
  HWND bareWindow = bare->getHandle();

  int round = 0;
  sideBySide(
      state,
      [&] {
        // A press on the marker where it stands, 100 moves, the release.
        Point at{u + int((slider->value()[2] - slider->drawnMin()) * slider->drawnScale()),
                 slider->trackOffset() - 1};
        // The press point is worked out afresh in every round from the current value, because an
        // earlier drag may have moved the marker.
        SendMessageW(sliderWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        for (int i = 1; i <= 100; ++i) {
          // Even rounds drag to the right and odd ones to the left: from a marker at 50, the moves
          // of round 0 run from 51 to 151 less one, that is to 150.
          int x = (round & 1) ? at.x - i : at.x + i;
          SendMessageW(sliderWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, at.y));
          // Forces one paint per move. Left to the loop, the invalid areas of several moves would
          // merge into fewer paints than the 100 of the bare side.
          UpdateWindow(sliderWindow);
        }
        SendMessageW(sliderWindow, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        ++round;
      },
      [&] {
        for (int i = 1; i <= 100; ++i) {
          bareDrawer->x = 10 + i;
          HDC dc = GetDC(bareWindow);
          bareDrawer->paint(dc, Point{width, size.y});
          ReleaseDC(bareWindow, dc);
        }
      });
  state.SetLabel("goal: ratio <= 1.5");
  // The bare window is a child of top and goes with it; the pump then handles the messages still
  // waiting.
  top->destroy();
  platform::pumpUntilIdle();
}
BENCHMARK(MarkerDragBesideBareCairoRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// A short silent wave file: 8 kHz, 8 bits, mono, 80 samples.
bool writeWave(std::string const& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  // An even number of bytes, so the data chunk needs no padding byte. At 8 kHz it lasts 10 ms.
  unsigned samples = 80;
  // Writes the low byte first whatever the byte order of the machine: 8000, or 0x1F40, becomes 40
  // 1F 00 00.
  auto u32 = [f](uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  // The size leaves out the first 8 bytes of the file: 4 for the form type, 24 for the format
  // chunk, 8 for the data header and the samples, here 116.
  u32(36 + samples);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  std::fwrite("data", 1, 4, f);
  u32(samples);
  // Samples of 8 bits are unsigned, so silence is the midpoint 128 and not 0.
  for (unsigned i = 0; i < samples; ++i)
    std::fputc(128, f);
  // Closing writes out the buffered bytes, so a full disk can show up only here.
  return std::fclose(f) == 0;
}

void SoundsBesidePosixSpawn(benchmark::State& state) {
  platform::headless::install();
  if (std::system("command -v aplay >/dev/null 2>&1") != 0) {
    state.SkipWithError("aplay is not installed");
    return;
  }
  TempDir dir("track-bench");
  if (dir.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string wave = dir.file("quiet.wav");
  if (!writeWave(wave)) {
    state.SkipWithError("cannot write the wave file");
    return;
  }
  std::vector<std::string> command{"aplay", "-q", "-D", "null"};
  platform::setSoundPlayerCommand(command);
  std::vector<std::string> args = command;
  args.push_back(wave);
  // The pointers lead into the strings of args, which must not change or move while players are
  // started. The null entry ends the list for posix_spawnp.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int pending = 0;
  // Holds a bare pointer to the local counter, so the function waits for the listeners before it
  // returns.
  struct Done : RefCountedAs<EventListener> {
    explicit Done(int* left) : left_(left) {}
    void onEvent(IEvent*) override { --*left_; }
    int* left_;
  };
  std::vector<pid_t> children;
  sideBySide(
      state,
      [&] {
        for (int i = 0; i < 20; ++i) {
          // Counted before the call, so that an end reported early still finds its sound in the
          // count; a negative result takes it back.
          ++pending;
          if (getSoundPlayer()->play(wave.c_str(), new Done(&pending)) < 0)
            --pending;
        }
      },
      [&] {
        for (int i = 0; i < 20; ++i) {
          // The pid is valid only if the result is 0. Keeping the pids lets the wait below collect
          // exactly these children and leave the sound player's own alone.
          pid_t pid = 0;
          if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            children.push_back(pid);
        }
      });
  // Every player of both sides ends before the next benchmark.
  for (pid_t pid : children)
    waitpid(pid, nullptr, 0);
  (void)testing_transport::runUntil([&] { return pending <= 0; }, 60);
  state.SetLabel("goal: ratio <= 1.1");
}
BENCHMARK(SoundsBesidePosixSpawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
