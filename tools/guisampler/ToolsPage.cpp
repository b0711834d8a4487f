// The tools page: runs a device tool of a monitoring server as a "Tools" menu would, and prints
// what the tool windows show. It connects to --server ADDR:PORT (TLS; ZORV_MODE=plain for a plain
// connection) as ZORV_USER (admin) with ZORV_PASSWORD, takes the device named --device NAME and
// the first tool of kind --tool KIND that applies to it, runs it and prints
//   tool none                    when the device or no such tool is there
//   window <title>               per title a tool window takes
//   hop <ttl> <addr> <time>      per traceroute row
//   ping <addr> <time> <size> <ttl> <status>   per ping row
//   status <text>                per status text of a tool window
//   ask <text>                   per question (line breaks as blanks), answered "Yes" with --yes,
//                                else "No"
// A terminal (kind 5) gets --type TEXT and Enter once it is open; when its echo is shown or the
// time is up the page prints "screen <row> <text>" for each row of its screen (trailing blanks
// cut, as the terminal page prints them).
// A bandwidth test (kind 8) gets --to NAME as its "To" device when given and is started; after
// each poll reply the page prints "rate <tx> <rx>" (bit/s) and "status <text>".
// With --stop-at-once the bandwidth test and the traffic monitor are stopped right after their
// start: the page prints "stopped", and "left <n>" once the start's reply came (n: the starts
// still waiting for theirs).
// A traffic monitor (kind 7) with --interface-id ID opens as a map link's would and starts at
// once, else it comes from the launcher and is started; after each poll it prints "poll <n>" and
// "flow <ethProto> <ipProto> <vlan> <src> <sport> <dst> <dport> <txBytes> <rxBytes> <txPackets>
// <rxPackets>" per row.
// A spectral scan (kind 10) takes --interface, --band, --range and --export as ToolsSpectralPage.cpp
// says, and prints its scans, history, pictures and density cells. For the other kinds --export
// DIR writes the tool window as DIR/tool-<kind>.png at the end.
// After "done", --seconds N (10) or when nothing more can come, it closes the tool windows and
// prints "end".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "ToolsSpectralPage.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/Timer.h"
#include "client/tools/DeviceTools.h"
#include "client/tools/KorbuWindow.h"
#include "client/tools/PingWindow.h"
#include "client/tools/ScanWindow.h"
#include "client/tools/TerminalWindow.h"
#include "client/tools/ToolFrame.h"
#include "client/tools/TorchWindow.h"
#include "client/tools/TracerouteWindow.h"
#include "common/app/AppContext.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/text/AddressText.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "common/types/QendrovaTorch.h"
#include "gui/control/Toolbar.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

// One printed line of the page, whole at once (the program's log goes to standard error).
void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string oneLine(string const& text) {
  std::string out(text.c_str(), text.size());
  for (char& c : out) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  return out;
}

// A dialog that is answered from the loop, as a user's press would come; it keeps itself until
// then, as a shown dialog does.
class AnsweredDialog final : public RefCountedAs<IDialog> {
 public:
  AnsweredDialog(EventListener* listener, int value, int* unanswered)
      : listener_(listener), unanswered_(unanswered) {
    ++*unanswered_;
    self_ = this;
    timer_ = new Timer(0, [this, value] {
      ref_ptr<AnsweredDialog> keep = std::move(self_);
      timer_ = nullptr;
      --*unanswered_;
      if (ref_ptr<EventListener> listener = std::move(listener_)) {
        AnswerEvent answer(value);
        listener->onEvent(&answer);
      }
    });
  }
  void close() override {
    if (timer_)
      --*unanswered_;
    timer_ = nullptr;
    listener_ = nullptr;
    self_ = nullptr;
  }

 private:
  ref_ptr<AnsweredDialog> self_;
  ref_ptr<EventListener> listener_;
  int* unanswered_;
  ref_ptr<Timer> timer_;
};

// Questions are printed and answered by --yes; message boxes are only acknowledged.
class PageDialogs final : public IDialogService {
 public:
  IDialog* showMessageBox(IWindow*, string const&, string const&, EventListener* listener) override {
    return new AnsweredDialog(listener, 1, &unanswered);
  }
  IDialog* askYesNo(IWindow*, string const&, string const& text, EventListener* listener) override {
    say("ask " + oneLine(text));
    return new AnsweredDialog(listener, yes ? 1 : 0, &unanswered);
  }
  bool yes = false;
  int unanswered = 0;
};

struct ToolsState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<WindowManager> windows;
  ref_ptr<IBase> rowSubscription;
  ref_ptr<TerminalWindow> terminal;
  bool done = false;
};

ToolsState* state = nullptr;
PageDialogs* dialogs = nullptr;

void watchRows(uint32_t address) {
  if (auto* trace = static_cast<TracerouteWindow*>(state->windows->find("traceroute", address))) {
    LocalEnum<TracerouteHop>* hops = trace->hops();
    state->rowSubscription = hops->subscribe([hops](unsigned kind, BaseObject* o) {
      if (kind != enum_change::added || !o)
        return;
      auto* h = static_cast<TracerouteHop*>(o);
      say("hop " + std::to_string(h->hop) + " " + formatIpv4Address(h->address).c_str() + " " +
          h->time.c_str());
    });
    return;
  }
  if (auto* ping = static_cast<PingWindow*>(state->windows->find("ping", address))) {
    LocalEnum<PingReply>* replies = ping->replies();
    state->rowSubscription = replies->subscribe([](unsigned kind, BaseObject* o) {
      if (kind != enum_change::added || !o)
        return;
      auto* r = static_cast<PingReply*>(o);
      say("ping " + std::string(formatIpv4Address(r->address).c_str()) + " " + r->time.c_str() + " " +
          std::to_string(r->size) + " " + std::to_string(r->ttl) + " " + r->status.c_str());
    });
  }
}

std::string screenRow(TerminalScreen* screen, int row) {
  std::string text;
  for (TerminalCell const& cell : screen->lineAt(int(screen->history()) + row)) {
    char16_t c = cell.character;
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      text += char(0xC0 | (c >> 6));
      text += char(0x80 | (c & 0x3F));
    } else {
      text += char(0xE0 | (c >> 12));
      text += char(0x80 | ((c >> 6) & 0x3F));
      text += char(0x80 | (c & 0x3F));
    }
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// A row holding the text, or with whole a row that is the text.
bool screenShows(TerminalWindow* terminal, std::string const& text, bool whole = false) {
  TerminalScreen* screen = terminal->view() ? terminal->view()->getScreen() : nullptr;
  for (int row = 0; screen && row < screen->rows(); ++row) {
    std::string shown = screenRow(screen, row);
    if (whole ? shown == text : shown.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// Types the text and Enter into the opened terminal and prints its screen once the echo shows.
void runTerminal(int seconds) {
  std::string typed = sampler::pageOption("--type");
  if (!testing_transport::runUntil([] { return state->terminal && !state->terminal->opening(); }, seconds))
    return;
  TerminalWindow* terminal = state->terminal;
  say("window " + std::string(terminal->title().c_str()));
  if (terminal->terminalId() != TerminalWindow::noTerminal) {
    // A person types once the device's prompt is there: the typed text would otherwise be echoed
    // before the console's first lines.
    [[maybe_unused]] bool prompted =
        testing_transport::runUntil([&] { return screenShows(terminal, ">", true); }, seconds);
    terminal->sendInput(string(typed.c_str()));
    terminal->sendInput("\r");
    [[maybe_unused]] bool echoed =
        testing_transport::runUntil([&] { return screenShows(terminal, "echo: " + typed); }, seconds);
  }
  platform::pumpUntilIdle();
  if (TerminalScreen* screen = terminal->view() ? terminal->view()->getScreen() : nullptr) {
    for (int row = 0; row < screen->rows(); ++row)
      say("screen " + std::to_string(row) + " " + screenRow(screen, row));
  }
}

// --stop-at-once: "Stop" pressed right after the start, before its reply can have come (the check
// holds it); prints "stopped", then waits for the reply and prints "left <n>", the starts whose
// reply is still awaited to stop the job it names. False without the option.
bool stopAtOnce(Toolbar* bar, int stopItem, function<size_t()> left, int seconds) {
  if (sampler::pageOption("--stop-at-once").empty() || !bar)
    return false;
  bar->click(stopItem);
  say("stopped");
  [[maybe_unused]] bool answered = testing_transport::runUntil([&] { return left() == 0; }, seconds);
  say("left " + std::to_string(left()));
  return true;
}

// Sets the "To" device when named, starts the test and prints its rates and status per poll.
void runBandwidthTest(Session* session, DeviceFields* device, int seconds) {
  auto* window = static_cast<KorbuWindow*>(state->windows->find("korbu", device->getId()));
  if (!window)
    return;
  std::string toName = sampler::pageOption("--to");
  AMirror* devices = session->getMirror<Device>();
  for (BaseObject* o = devices->next(nullptr); o && !toName.empty(); o = devices->next(o)) {
    if (std::string(o->name().c_str()) == toName)
      window->settings()->toDevice = o->getId();
  }
  window->toForm()->load();
  window->setPollListener([window] {
    say("rate " + std::to_string(window->rates()->tx) + " " + std::to_string(window->rates()->rx));
    say("status " + std::string(window->status().c_str()));
  });
  window->start();
  if (!window->running())
    say("status " + std::string(window->status().c_str()));
  if (stopAtOnce(
          window->toolbar(), KorbuWindow::stopItem, [window] { return window->leftStarts(); }, seconds))
    return;
  [[maybe_unused]] bool ended = testing_transport::runUntil([window] { return !window->running(); }, seconds);
  window->setPollListener(function<void()>());
}

// Starts the monitor unless a map link's open started it, and prints its rows per poll.
void runTorch(DeviceFields* device, int seconds) {
  auto* window = static_cast<TorchWindow*>(state->windows->find("torch", device->getId()));
  if (!window)
    return;
  window->setPollListener([window] {
    say("poll " + std::to_string(window->polls()));
    AMirror* rows = window->results();
    for (BaseObject* o = rows ? rows->next(nullptr) : nullptr; o; o = rows->next(o)) {
      auto* r = static_cast<QendrovaTorch*>(o);
      say("flow " + std::to_string(r->ethProto) + " " + std::to_string(r->ipProto) + " " +
          std::to_string(r->vlan) + " " + formatIpv4Address(r->src).c_str() + " " + std::to_string(r->sport) +
          " " + formatIpv4Address(r->dst).c_str() + " " + std::to_string(r->dport) + " " +
          std::to_string(r->txBytes) + " " + std::to_string(r->rxBytes) + " " + std::to_string(r->txPackets) +
          " " + std::to_string(r->rxPackets));
    }
  });
  if (!window->running())
    window->start(false);
  if (stopAtOnce(
          window->toolbar(), TorchWindow::stopItem, [window] { return window->leftStarts(); }, seconds))
    return;
  [[maybe_unused]] bool ended = testing_transport::runUntil([window] { return !window->running(); }, seconds);
  window->setPollListener(function<void()>());
}

template <class W>
IWindow* windowOf(void* found) {
  return found ? static_cast<IWindow*>(static_cast<W*>(found)->getInterface(iid::window)) : nullptr;
}

// --export DIR: the tool window as DIR/tool-<kind>.png (the spectral scan writes its pictures).
void exportToolWindow(uint32_t kind, uint32_t deviceId, uint32_t address) {
  std::string dir = sampler::pageOption("--export");
  if (dir.empty() || kind == tools::toolSpectralScan)
    return;
  IWindow* window = nullptr;
  WindowManager* w = state->windows;
  switch (kind) {
    case tools::toolPing:
      window = windowOf<PingWindow>(w->find("ping", address));
      break;
    case tools::toolTraceroute:
      window = windowOf<TracerouteWindow>(w->find("traceroute", address));
      break;
    case tools::toolScan:
      window = windowOf<ScanWindow>(w->find("scan", address));
      break;
    case tools::toolTerminal:
      window = state->terminal ? static_cast<IWindow*>(state->terminal->getInterface(iid::window)) : nullptr;
      break;
    case tools::toolTorch:
      window = windowOf<TorchWindow>(w->find("torch", deviceId));
      break;
    case tools::toolBandwidthTest:
      window = windowOf<KorbuWindow>(w->find("korbu", deviceId));
      break;
    default:
      break;
  }
  if (!window)
    return;
  window->update();
  platform::pumpUntilIdle();
  std::string const path = dir + "/tool-" + std::to_string(kind) + ".png";
  if (!platform::headless::snapshot(window->getHandle(), path))
    std::fprintf(stderr, "guisampler: cannot write %s\n", path.c_str());
}

bool toolWindowOpen(uint32_t address) {
  for (char const* name : {"ping", "traceroute", "scan"}) {
    if (state->windows->find(name, address))
      return true;
  }
  return false;
}

void setupTools(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  static AppContext* app = appContext ? nullptr : new AppContext;
  (void)context;
  (void)app;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("tools", *info))
    return;
  state = new ToolsState;
  state->addRef();
  state->session = new Session;
  if (!sampler::loginSession(state->session.get(), *info))
    return;
  Session* session = state->session.get();
  AMirror* devices = session->getMirror<Device>();
  AMirror* types = session->getMirror<DeviceType>();
  AMirror* toolList = session->getMirror<Tool>();
  if (!devices || !types || !toolList ||
      !testing_transport::runUntil(
          [&] { return devices->isFresh() && types->isFresh() && toolList->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the device and tool lists did not arrive\n");
    return;
  }
  state->windows = createWindowManager();
  session->setWindowManager(state->windows);
  tools::registerToolServices();
  dialogs = new PageDialogs;
  dialogs->yes = !sampler::pageOption("--yes").empty();
  installDialogService(dialogs);
  ToolWindowObserver observer;
  observer.titleChanged = [](IBase*, string const& title) { say("window " + std::string(title.c_str())); };
  observer.statusChanged = [](IBase*, string const& text) {
    say("status " + std::string(text.c_str()));
    if (text == "done")
      state->done = true;
  };
  [[maybe_unused]] ToolWindowObserver before = setToolWindowObserver(observer);
  [[maybe_unused]] TerminalWindowObserver beforeTerminal =
      setTerminalWindowObserver([](TerminalWindow* window) { state->terminal = window; });

  std::string name = sampler::pageOption("--device");
  std::string kindText = sampler::pageOption("--tool");
  std::string secondsText = sampler::pageOption("--seconds");
  int seconds = secondsText.empty() ? 10 : std::atoi(secondsText.c_str());
  uint32_t kind = kindText.empty() ? 0 : uint32_t(std::strtoul(kindText.c_str(), nullptr, 10));
  DeviceFields* device = nullptr;
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o)) {
    if (std::string(o->name().c_str()) == name)
      device = dynamic_cast<DeviceFields*>(o);
  }
  Tool* tool = nullptr;
  if (device) {
    ref_ptr<IEnum> offered = tools::getDeviceTools(session, device);
    for (BaseObject* o = offered->next(nullptr); o && !tool; o = offered->next(o)) {
      auto* t = dynamic_cast<Tool*>(o);
      if (t && t->type == kind)
        tool = t;
    }
  }
  if (!tool) {
    say("tool none");
    say("end");
    return;
  }
  uint32_t address = device->addresses.empty() ? 0 : device->addresses[0];
  std::string interfaceText = sampler::pageOption("--interface-id");
  if (kind == tools::toolTorch && !interfaceText.empty())
    openTorch(session, device, uint32_t(std::strtoul(interfaceText.c_str(), nullptr, 10)));
  else
    tools::runTool(session, device, tool->getId());
  if (kind == tools::toolTorch)
    runTorch(device, seconds);
  if (kind == tools::toolTerminal)
    runTerminal(seconds);
  if (kind == tools::toolBandwidthTest)
    runBandwidthTest(session, device, seconds);
  if (kind == tools::toolSpectralScan)
    runSpectralScanTool(session, state->windows, device, seconds, say);
  watchRows(address);
  // Questions are answered from the loop, and whatever they start starts then: nothing more can
  // come once none is open and no tool window is.
  [[maybe_unused]] bool finished = testing_transport::runUntil(
      [&] { return state->done || (!toolWindowOpen(address) && dialogs->unanswered == 0); }, seconds);
  // What came last is shown before the windows close: the ping summary follows its row on the
  // loop's next pass.
  platform::pumpUntilIdle();
  exportToolWindow(kind, device->getId(), address);
  state->rowSubscription = nullptr;
  state->terminal = nullptr;
  state->windows->closeAll();
  platform::pumpUntilIdle();
  say("end");
}

void exitTools() {
  setToolWindowObserver(ToolWindowObserver());
  setTerminalWindowObserver(TerminalWindowObserver());
  installDialogService(nullptr);
  if (!state)
    return;
  state->rowSubscription = nullptr;
  state->terminal = nullptr;
  if (state->windows)
    state->windows->closeAll();
  if (state->session) {
    state->session->disconnect();
    state->session->setWindowManager(nullptr);
  }
  state->release();
  state = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"tools", 200, 100, setupTools, nullptr, exitTools});
