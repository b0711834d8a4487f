// platformsampler: shows one sheet of platform drawing in a borderless popup on the headless
// display and writes it to PNG; optionally probes it and compares it with a golden PNG.
//   platformsampler --sheet NAME --png FILE [--check] [--golden FILE]
//   platformsampler --sheet NAME --display x11     (a real window on $DISPLAY, messages printed)
//   platformsampler --list
#include <cstdio>
#include <cstring>
#include <string>

#include "PngCompare.h"
#include "Sheet.h"
#include "X11Mode.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

// Parses the command line, then either hands the chosen sheet to runOnX11 or drives it once on the
// headless display. The headless run creates the window, calls setup, shows it, lets the messages
// drain, takes the picture, probes, compares and destroys. sheetProc serves both modes and finds
// the sheet's callbacks through this pointer, so it must be set before a window exists.
const sampler::Sheet* current = nullptr;

// finish runs first and WM_DESTROY still goes on to the default handling. A sheet without paint
// leaves WM_PAINT to DefWindowProcW, which validates the window; otherwise the paint message would
// keep coming back.
LRESULT CALLBACK sheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && current && current->finish)
    current->finish(hwnd);
  if (message == WM_PAINT && current && current->paint) {
    PAINTSTRUCT ps;
    // Also erases with the class's white brush, the background that sheets paint on.
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc)
      current->paint(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int usage() {
  std::fprintf(stderr,
               "usage: platformsampler --sheet NAME --png FILE [--check] [--golden FILE]\n"
               "       platformsampler --sheet NAME --display x11\n"
               "       platformsampler --list\n");
  // 2 stands for a bad command line or an unknown sheet, 1 for a run that failed.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sheetName, png, golden, displayName;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Acts as soon as it is reached: later arguments are not read, while a bad one before it has
    // already led to usage.
    if (arg == "--list") {
      for (const sampler::Sheet* s : sampler::allSheets())
        std::printf("%s\t%dx%d\n", s->name, s->width, s->height);
      return 0;
    }
    if (arg == "--check") {
      check = true;
    } else if ((arg == "--sheet" || arg == "--png" || arg == "--golden" || arg == "--display") &&
               i + 1 < argc) {
      (arg == "--sheet"     ? sheetName
       : arg == "--png"     ? png
       : arg == "--display" ? displayName
                            : golden) = argv[++i];
    } else {
      return usage();
    }
  }
  // A PNG path is required except on x11. An empty display name means headless. An option given
  // last without its value never gets here, as the loop sends it to usage.
  if (sheetName.empty() || (png.empty() && displayName != "x11") ||
      (!displayName.empty() && displayName != "x11" && displayName != "headless"))
    return usage();
  current = sampler::findSheet(sheetName);
  if (!current) {
    std::fprintf(stderr, "platformsampler: no sheet \"%s\"\n", sheetName.c_str());
    return 2;
  }
  if (displayName == "x11")
    return sampler::runOnX11(*current, sheetProc);

  platform::headless::install();
  sampler::setPngPath(png);
  if (current->ownPicture)
    std::remove(png.c_str());  // a picture left from an earlier run must not pass for this one's
  WNDCLASSW wc{};
  wc.lpfnWndProc = sheetProc;
  wc.lpszClassName = u"platformsampler";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!RegisterClassW(&wc)) {
    std::fprintf(stderr, "platformsampler: cannot register the window class\n");
    return 1;
  }
  HWND window = CreateWindowExW(0, u"platformsampler", u"sampler", WS_POPUP, 0, 0, current->width,
                                current->height, nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "platformsampler: cannot create the window\n");
    return 1;
  }
  if (current->setup)
    current->setup(window);
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  // Messages posted by setup are handled here; the menu sheet's own loop runs and writes its
  // picture inside this call.
  platform::pumpUntilIdle();
  if (current->beforeSnapshot) {
    current->beforeSnapshot(window);
    platform::pumpUntilIdle();
  }

  int status = 0;
  // Only existence matters: after fclose the pointer is merely compared with null. As the old file
  // was removed above, a file found now comes from this run.
  std::FILE* own = current->ownPicture ? std::fopen(png.c_str(), "rb") : nullptr;
  if (own)
    std::fclose(own);
  RECT area{};
  GetWindowRect(window, &area);
  bool written = current->ownPicture      ? own != nullptr
                 : current->screenPicture ? platform::headless::snapshotScreen(area, png)
                                          : platform::headless::snapshot(window, png);
  if (!written) {
    std::fprintf(stderr, "platformsampler: cannot write %s\n", png.c_str());
    status = 1;
  }
  std::string why;
  // Probes the window while it still exists, even if the picture failed, so one run can report
  // both problems.
  if (check && current->check && !current->check(window, &why)) {
    std::fprintf(stderr, "platformsampler: sheet %s: %s\n", current->name, why.c_str());
    status = 1;
  }
  // Compared only when the picture was written and a requested check passed.
  if (status == 0 && !golden.empty() && !sampler::samePixels(png, golden, &why)) {
    std::fprintf(stderr, "platformsampler: %s differs from %s: %s\n", png.c_str(), golden.c_str(),
                 why.c_str());
    status = 1;
  }
  // Sends WM_DESTROY through sheetProc, so finish runs after check has used the sheet's state.
  DestroyWindow(window);
  return status;
}
