// Pages of the gui sampler: each shows one family of toolkit widgets inside the frame
// "zorv sampler", written to PNG for people and checked against a golden copy. A page registers
// itself from its own file with ZORV_SAMPLER_PAGE.
#pragma once

#include <string>
#include <vector>

#include "SamplerWidget.h"
#include "client/main/GuiLoop.h"

namespace sampler {

struct Page {
  const char* name;
  int width;  // the frame's client area
  int height;
  // Builds the page's widgets inside `root`, which fills the client area.
  void (*setup)(SamplerWidget* root);
  // Probes the shown page (root's window); false with the reason in `why`. May be null.
  bool (*check)(HWND root, std::string* why);
  // Runs at the frame's WM_DESTROY, before the frame goes (on X11: when the loop ends). May be
  // null.
  void (*exit)();
  // On X11 the frame can be resized, and the page grows with it.
  bool resizable = false;
  // On X11 a page may bring the program's own top window instead of the sampler's frame: the
  // factory the GUI loop runs, given the --views path (empty without one). May be null.
  TopWindowFactory* (*makeFactory)(const std::string& viewsPath) = nullptr;
};

bool registerPage(const Page& page);
const Page* findPage(const std::string& name);
std::vector<const Page*> allPages();

// Options the command line hands to the shown page ("--export" DIR); empty when not given.
std::string pageOption(const std::string& name);
void setPageOption(const std::string& name, const std::string& value);

}  // namespace sampler

#define ZORV_GUI_SAMPLER_CONCAT2(a, b) a##b
#define ZORV_GUI_SAMPLER_CONCAT(a, b) ZORV_GUI_SAMPLER_CONCAT2(a, b)
// ZORV_SAMPLER_PAGE({"name", width, height, setup, check, exit});
#define ZORV_SAMPLER_PAGE(...)                                                           \
  [[maybe_unused]] static const bool ZORV_GUI_SAMPLER_CONCAT(pageRegistered, __LINE__) = \
      sampler::registerPage(__VA_ARGS__)
