// zorv: the desktop client. Builds the process-wide services in a fixed order, then runs one of
// its start paths: the crash report after a crash, the two halves of a self-update, or the
// normal start with the main window. Options are whole arguments:
//   zorv [--connect ADDRESS[:PORT] [USER [PASSWORD]] [--secure]]
//   zorv --crashed | --do-update | --finish-update | --stop-server | --server
// The password of "--connect" is read from ZORV_PASSWORD (cleared once read) or asked for on a
// terminal; one on the command line is taken with a warning. ZORV_DISPLAY=headless runs without
// a screen; otherwise DISPLAY names the X server.
#include <cstdio>
#include <memory>
#include <string>

#include "base/BaseContext.h"
#include "base/Crash.h"
#include "base/Debug.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/crash/CrashReportWindow.h"
#include "client/crash/CrashText.h"
#include "client/main/GuiLoop.h"
#include "client/main/LogoPane.h"
#include "client/main/MainWindow.h"
#include "client/main/ViewsFile.h"
#include "client/session/GuiSession.h"
#include "client/startup/CommandLine.h"
#include "client/startup/CoreDumps.h"
#include "client/startup/ProgramSettings.h"
#include "client/startup/StartState.h"
#include "client/update/HandOver.h"
#include "client/update/UpdateWindow.h"
#include "client/views/Registrations.h"
#include "common/app/AppContext.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/files/FileTool.h"
#include "common/session/ServerInfo.h"
#include "common/types/SnmpSettings.h"
#include "drawing/Cairo.h"
#include "gui/draw/ResourceImages.h"
#include "platform/Loop.h"
#include "platform/WinBase.h"
#include "platform/WinSock.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"
#include "platform/x11/X11Display.h"
#include "runtime/LogOutput.h"

namespace {

// Builds the crash report window over the crash text.
class CrashWindowFactory : public RefCountedAs<TopWindowFactory> {
 public:
  explicit CrashWindowFactory(string const& text) : text_(text) {}
  IWindow* create() override {
    window_ = new CrashReportWindow(text_, programSettings().supportAddress);
    IWindow* window = window_->window();
    if (window)
      window->addRef();
    return window;
  }

 private:
  string text_;
  ref_ptr<CrashReportWindow> window_;
};

// The display the windows go to; the update path shows none and needs no screen.
bool openDisplay(bool needed) {
  if (!needed) {
    platform::headless::install();
    return true;
  }
  std::string error;
  if (!platform::x11::startDisplay(&error)) {
    std::fprintf(stderr, "zorv: %s\n", error.c_str());
    return false;
  }
  char const* choice = std::getenv("ZORV_DISPLAY");
  if (choice && std::string(choice) == "headless" && !platform::pinTestFonts(&error))
    std::fprintf(stderr, "zorv: %s\n", error.c_str());
  return true;
}

int runCrashPath() {
  // One crash report at a time: a second one still shows, but says so in the log.
  if (!takeCrashLock(dataDirectory() + "crash.lock"))
    debugLog("another crash report is open");
  string text = takeCrashText(dataDirectory());
  ref_ptr<CrashWindowFactory> factory = new CrashWindowFactory(text);
  // Without a window the loop is not entered; the crash run ends all the same.
  (void)runGuiLoop(factory, OldMessage());
  if (IWindow* top = getTopWindow())
    top->destroy();
  return 0;
}

// The update window for a session whose server runs another version: the new copy logs in to
// the same server as the same user. Its end is the main window's.
IBase* makeUpdateWindow(GuiSession* session) {
  ServerInfo const& info = session->serverInfo();
  UpdateRequest request = updateRequestFor(session->serverVersion(), info.address, info.port, info.userName,
                                           info.password, info.mode == ServerInfo::modeTls);
  return new class UpdateWindow(request, [] {
    if (MainWindow* main = mainWindow())
      main->onDestroyed();
  });
}

// The normal start: the main window over the views file, until the loop ends.
int runMainWindow() {
  MainWindow::setUpdateWindowMaker(makeUpdateWindow);
  MainWindow::setHelpLink(programSettings().helpLink);
  LogoPane::setWebSiteLink(programSettings().webLink);
  snmpSettings().defaultCommunity = programSettings().snmpCommunity;
  string path = viewsFilePath();
  OldMessage views = readViewsFile(path);
  ref_ptr<MainWindowFactory> factory = new MainWindowFactory(path);
  int code = runGuiLoop(factory, views);
  // A lost display ends the loop with the windows standing; they go now as at a normal end, and
  // what their going posts is handled before the teardown (left to the exit, the session's lists
  // leaked their filters' boxes).
  if (MainWindow* main = mainWindow(); main && main->onLoopEnded())
    (void)platform::pumpUntilIdle();
  factory = nullptr;
  return code;
}

int runUpdatePath(vector<string> const& args) {
  // The arguments after the update's own go on to the installed program.
  vector<string> rest;
  for (string const& a : args) {
    if (a != "--do-update")
      rest.push_back(a);
  }
  (void)doUpdate(getProgDir(), rest, shellProgramStarter());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  char stackTop = 0;
  // The log goes to standard error: standard output is left to what scripts read.
  sendLogToStandardError();
  if (!keepOutOfCoreDumps())
    std::fprintf(stderr, "zorv: cannot keep the program out of core dumps\n");
  vector<string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(string(argv[i]));
  StartOptions options = readStartOptions(args);
  if (options.path == StartPath::quickExit) {
    // The clean-up of an update comes before the quick exits, and needs no screen.
    if (options.finishUpdate)
      finishUpdate(getProgDir());
    return 0;
  }
  if (!openDisplay(options.path != StartPath::doUpdate))
    return 1;

  // Start-up, in this order.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  ref_ptr<ResourceImages> images = createResourceImages(instance);
  string progDir = getProgDir();
  if (!setCurrentDirectory(progDir))
    debugLog("cannot make " + progDir + " the current directory");
  WSADATA wsa{};
  WSAStartup(MAKEWORD(1, 2), &wsa);
  auto baseContext = std::make_unique<BaseContext>();
  auto appContext = std::make_unique<AppContext>();
  // A crash inside the crash report would start the report again, and again: the crash run
  // goes without the capture.
  if (options.path != StartPath::crash)
    installCrashHandler(&stackTop);
  debugLog("prog dir: " + progDir);

  if (options.path == StartPath::crash)
    return runCrashPath();
  if (options.path == StartPath::doUpdate)
    return runUpdatePath(args);
  if (options.finishUpdate)
    finishUpdate(progDir);
  if (options.connect) {
    ConnectRequest request;
    vector<string> log;
    bool preferred = readConnectRequest(args, systemConnectSources(), request, log);
    for (string const& line : log) {
      debugLog(line);
      if (line.compare(0, 8, "warning:") == 0 || line.compare(0, 8, "cannot r") == 0 ||
          line.compare(0, 8, "invalid ") == 0)
        std::fprintf(stderr, "zorv: %s\n", line.c_str());
    }
    if (preferred)
      setPreferredServer(request);
  }

  registerClientViews();
  int code = runMainWindow();

  // Teardown, in this order. Cairo's and fontconfig's static data stay: the top window is kept
  // until the process ends, and freeing them under its fonts and surfaces would stop the program.
  images = nullptr;
  releaseScratchCairo();
  clearPreferredServer();
  appContext.reset();
  baseContext.reset();
  debugLog("return");
  return code;
}
