// Sheets of the platform sampler: each is a borderless window that shows one family of the
// platform's drawing (gdi, text, images, input, scroll), written to PNG for people and checked
// against a golden copy. A sheet registers itself from its own file with ZORV_SAMPLER_SHEET.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32.h"

namespace sampler {

struct Sheet {
  const char* name;
  int width;
  int height;
  // Called once the sheet window exists and before it is shown (children, state); may be null.
  void (*setup)(HWND window);
  // Paints the client area into `dc` (from BeginPaint); may be null for sheets of children.
  void (*paint)(HWND window, HDC dc);
  // Probes the shown window; answers false with the reason in `why`. May be null.
  bool (*check)(HWND window, std::string* why);
  // Runs when the sheet window is destroyed, in both modes (final lines); may be null.
  void (*finish)(HWND window) = nullptr;
  // Runs on the headless display only, once the sheet shows and before its picture is taken
  // (a list dropped for the picture); may be null.
  void (*beforeSnapshot)(HWND window) = nullptr;
  // The sheet writes the headless PNG itself (to pngPath()), from inside a loop of its own.
  bool ownPicture = false;
  // The headless PNG is the screen over the sheet's area, so that popups it shows over itself
  // (a dropped list) are in the picture, rather than the sheet window alone.
  bool screenPicture = false;
};

// The PNG file of a headless run.
const std::string& pngPath();
void setPngPath(const std::string& path);

// Adds a sheet to the registry; answers true so that it can initialise a static.
bool registerSheet(const Sheet& sheet);
const Sheet* findSheet(const std::string& name);
std::vector<const Sheet*> allSheets();

}  // namespace sampler

#define ZORV_SAMPLER_CONCAT2(a, b) a##b
#define ZORV_SAMPLER_CONCAT(a, b) ZORV_SAMPLER_CONCAT2(a, b)
// ZORV_SAMPLER_SHEET({"name", width, height, setup, paint, check, finish});
#define ZORV_SAMPLER_SHEET(...)                                                       \
  [[maybe_unused]] static const bool ZORV_SAMPLER_CONCAT(sheetRegistered, __LINE__) = \
      sampler::registerSheet(__VA_ARGS__)
