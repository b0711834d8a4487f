// guisampler: shows one page of toolkit widgets in the frame "zorv sampler" on the headless
// display and writes the frame's client area to PNG; optionally probes it and compares it with a
// golden PNG. --trace prints what reaches the page's widgets (SamplerTrace.h); the page's exit
// runs at the frame's WM_DESTROY.
//   guisampler --page NAME --png FILE [--check] [--golden FILE] [--trace]
//   guisampler --page NAME --display x11 [--trace] [--views FILE]
//     a real window on $DISPLAY, run by the program's GUI loop: placed and saved through the views
//     file (the data directory's when not given), closed by SC_CLOSE (Ctrl+F4, the close box)
//   guisampler --list
// A page may take options of its own: --export DIR (the drawing page saves its drawer there),
// --ask (the bars page asks a question over its frame), --feed FILE (the terminal page writes the
// file's bytes into its view), --type ROW=TEXT (repeatable; the views and settings pages type over
// the row), --click ROW (repeatable; the settings page clicks the row's check box or title),
// --open TYPE, --outages MODE:ID, --edit ID, --route DEVICE:ID, --rows, --optional ROW=on|off and
// --insert ROW=NAME (both repeatable), --tab TITLE and --shot FILE (the object views page),
// --server ADDR:PORT and --csv FILE (the columns page's server and export), --folder DIR (the
// values page's first folder for its save dialog).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Page.h"
#include "PngCompare.h"
#include "SamplerTrace.h"
#include "X11Mode.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/main/GuiLoop.h"
#include "client/main/ViewsFile.h"
#include "client/views/Registrations.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"
#include "runtime/LogOutput.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: guisampler --page NAME --png FILE [--check] [--golden FILE] [--trace] [--export DIR]\n"
               "                  [--feed FILE] [--type ROW=TEXT]... [--click ROW]... [--rows]\n"
               "                  [--route DEVICE:ID] [--optional ROW=on|off]... [--insert ROW=NAME]...\n"
               "                  [--server ADDR:PORT] [--csv FILE] [--folder DIR] [--interval S]\n"
               "                  [--device NAME] [--tool KIND] [--seconds N] [--yes] [--to NAME]\n"
               "                  [--stop-at-once]\n"
               "       guisampler --page NAME --display x11 [--trace] [--views FILE] [--ask]\n"
               "       guisampler --list\n");
  return 2;
}

constexpr DWORD frameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The frame "zorv sampler" with the page's root filling its client area; null when it cannot be
// made.
sampler::SamplerWidget* makeFrame(const sampler::Page& page, bool quitOnClose,
                                  sampler::SamplerWidget** rootOut) {
  if (!registerWindowClass("guisampler_frame", CS_HREDRAW | CS_VREDRAW, true, COLOR_BTNFACE + 1, nullptr, 0,
                           0)) {
    std::fprintf(stderr, "guisampler: cannot register the frame class\n");
    return nullptr;
  }
  sampler::SamplerWidget* frame = sampler::makeWidget("frame");
  frame->topLevel = true;
  if (!frame->createOfClass(nullptr, "guisampler_frame", "zorv sampler", frameStyle)) {
    std::fprintf(stderr, "guisampler: cannot create the frame\n");
    return nullptr;
  }
  sampler::SamplerWidget* root = sampler::makeWidget("page");
  if (!root->createCanvas(frame->window(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN)) {
    std::fprintf(stderr, "guisampler: cannot create the page\n");
    return nullptr;
  }
  frame->onLayout = [frame, root] { root->window()->setRect(nullptr, frame->window()->getClientRect(), 0); };
  void (*exit)() = page.exit;
  frame->onDestroyMessage = [exit, quitOnClose] {
    if (exit)
      exit();
    if (quitOnClose)
      PostQuitMessage(0);
  };
  Point size = frame->window()->clientToWindowSize(Point{page.width, page.height});
  frame->preferred = size;
  page.setup(root);
  frame->window()->setRect(nullptr, Rect(Point{40, 40}, size), SWP_NOACTIVATE);
  *rootOut = root;
  return frame;
}

// The X11 run is the program's own: runGuiLoop with a TopWindow frame "zorv sampler" whose hook
// says "syscommand SC_CLOSE" and answers it by saving the views file and quitting.
std::string viewsPath;

bool frameHook(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
  if (msg != WM_SYSCOMMAND || (wParam & 0xFFF0) != SC_CLOSE)
    return false;
  std::printf("syscommand SC_CLOSE\n");
  std::fflush(stdout);
  saveViewsAndQuit(viewsPath.empty() ? viewsFilePath() : string(viewsPath.c_str()));
  *result = 0;
  return true;
}

class SamplerFrameFactory : public RefCountedAs<TopWindowFactory> {
 public:
  explicit SamplerFrameFactory(const sampler::Page& page) : page_(page) {}
  IWindow* create() override {
    frame = createTopWindow(nullptr, "zorv sampler", nullptr, 0, 0, page_.resizable, Point{});
    if (!frame)
      return nullptr;
    Window* window = frame->getWindow();
    sampler::SamplerWidget* root = sampler::makeWidget("page");
    if (!root->createCanvas(window, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN))
      return nullptr;
    // The frame's natural size is the page's; a resizable frame lets the page grow with it.
    root->preferred = Point{page_.width, page_.height};
    root->stretches = page_.resizable;
    frame->setCenter(root->window());
    frame->setMessageHook(frameHook);
    page_.setup(root);
    window->addRef();
    std::printf("window %s\n", "zorv sampler");
    std::fflush(stdout);
    return window;
  }
  ref_ptr<TopWindow> frame;

 private:
  const sampler::Page& page_;
};

int runOnX11(const sampler::Page& page) {
  std::string error;
  if (!sampler::openX11Display(&error)) {
    std::fprintf(stderr, "guisampler: %s\n", error.c_str());
    return 1;
  }
  // The base library's state (timers among it), as the program's start-up makes it.
  auto context = std::make_unique<BaseContext>();
  OldMessage views = readViewsFile(viewsPath.empty() ? viewsFilePath() : string(viewsPath.c_str()));
  ref_ptr<TopWindowFactory> factory;
  if (page.makeFactory)
    factory = page.makeFactory(viewsPath);
  else
    factory = new SamplerFrameFactory(page);
  int code = runGuiLoop(factory, views);
  if (page.exit)
    page.exit();
  if (IWindow* top = getTopWindow())
    top->destroy();
  platform::pumpUntilIdle();
  sampler::releaseWidgets();
  factory = nullptr;
  context.reset();
  sampler::closeX11Display();
  return code;
}

// The page options that take one value, one a line so that pages add theirs apart.
bool isValueOption(std::string const& arg) {
  // clang-format off
  static char const* const names[] = {
      "--address",
      "--band",
      "--csv",
      "--device",
      "--edit",
      "--entry",
      "--export",
      "--feed",
      "--file",
      "--folder",
      "--from",
      "--interface",
      "--interface-id",
      "--interval",
      "--kind",
      "--layout",
      "--mac",
      "--map",
      "--oid",
      "--open",
      "--outages",
      "--press",
      "--range",
      "--route",
      "--seconds",
      "--select",
      "--server",
      "--shot",
      "--sound",
      "--sound-device",
      "--tab",
      "--to",
      "--tool",
      "--zoom",
  };
  // clang-format on
  for (char const* name : names)
    if (arg == name)
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The pages' printed lines are read by the checks on standard output; the log keeps apart.
  sendLogToStandardError();
  std::string pageName, png, golden, displayName;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "--list ROW" is a page's option; "--list" alone lists the pages.
    if (arg == "--list" && i + 1 < argc && argv[i + 1][0] != '-') {
      sampler::setPageOption(arg, argv[++i]);
      continue;
    }
    if (arg == "--list") {
      for (const sampler::Page* p : sampler::allPages())
        std::printf("%s\t%dx%d\n", p->name, p->width, p->height);
      return 0;
    }
    if (arg == "--check") {
      check = true;
    } else if (arg == "--ask" || arg == "--yes" || arg == "--discover" || arg == "--tour" ||
               arg == "--stop-at-once" || arg == "--rows") {
      sampler::setPageOption(arg, "1");
    } else if (isValueOption(arg) && i + 1 < argc) {
      sampler::setPageOption(arg, argv[++i]);
    } else if ((arg == "--type" || arg == "--click" || arg == "--hit" || arg == "--optional" ||
                arg == "--insert") &&
               i + 1 < argc) {
      // Repeatable: the page gets every ROW=TEXT (or ROW), one a line.
      std::string typed = sampler::pageOption(arg);
      sampler::setPageOption(arg, typed.empty() ? argv[++i] : typed + "\n" + argv[++i]);
    } else if (arg == "--trace") {
      sampler::setTracing(true);
    } else if (arg == "--views" && i + 1 < argc) {
      viewsPath = argv[++i];
    } else if ((arg == "--page" || arg == "--png" || arg == "--golden" || arg == "--display") &&
               i + 1 < argc) {
      (arg == "--page"      ? pageName
       : arg == "--png"     ? png
       : arg == "--display" ? displayName
                            : golden) = argv[++i];
    } else {
      return usage();
    }
  }
  if (pageName.empty() || (png.empty() && displayName != "x11") ||
      (!displayName.empty() && displayName != "x11" && displayName != "headless"))
    return usage();
  const sampler::Page* page = sampler::findPage(pageName);
  if (!page) {
    std::fprintf(stderr, "guisampler: no page \"%s\"\n", pageName.c_str());
    return 2;
  }
  // As at zorv's start: whichever page asks first, each list is mirrored with the client's class.
  registerClientClasses();
  if (displayName == "x11")
    return runOnX11(*page);

  platform::headless::install();
  std::string error;
  if (!platform::pinTestFonts(&error)) {
    std::fprintf(stderr, "guisampler: %s\n", error.c_str());
    return 1;
  }
  installToolkitServices();
  sampler::SamplerWidget* root = nullptr;
  sampler::SamplerWidget* frame = makeFrame(*page, false, &root);
  if (!frame)
    return 1;
  frame->window()->show(true);
  frame->window()->update();
  platform::pumpUntilIdle();

  int status = 0;
  HWND client = root->window()->getHandle();
  if (!platform::headless::snapshot(client, png)) {
    std::fprintf(stderr, "guisampler: cannot write %s\n", png.c_str());
    status = 1;
  }
  std::string why;
  if (check && page->check && !page->check(client, &why)) {
    std::fprintf(stderr, "guisampler: page %s: %s\n", page->name, why.c_str());
    status = 1;
  }
  if (status == 0 && !golden.empty() && !sampler::samePixels(png, golden, &why)) {
    std::fprintf(stderr, "guisampler: %s differs from %s: %s\n", png.c_str(), golden.c_str(), why.c_str());
    status = 1;
  }
  frame->window()->destroy();
  platform::pumpUntilIdle();
  sampler::releaseWidgets();
  return status;
}
