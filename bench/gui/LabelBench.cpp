// Labels with cut texts beside DrawTextW, in one run: 1,000 labels laid out (each text cut to its
// width with "...") and painted through their own windows, beside DrawTextW of the same cut
// texts into the same windows' DCs. Goal: at most 1.5 times, each label cut once per layout and
// measured once per paint.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Utf.h"
#include "bench/runtime/SideBySide.h"
#include "gui/control/Label.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"
#include "platform/Loop.h"
#include "platform/WinFont.h"
#include "platform/WinGdi.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

class Host : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return Point{}; }
};

constexpr int labelCount = 1000;
constexpr int columns = 20;
constexpr int labelWidth = 50;
constexpr int labelHeight = 16;

std::string labelText(int i) {
  return "router-" + std::to_string((i * 7919) % 10007) + " at site " + std::to_string(i % 37) + ", rack " +
         std::to_string(i % 11);
}

void LabelsCutAndPaintedBesideDrawText(benchmark::State& state) {
  platform::headless::install();
  std::string error;
  if (!platform::pinTestFonts(&error))
    state.SkipWithError(error.c_str());
  ref_ptr<Host> host = new Host;
  ref_ptr<Window> top = createCanvasWindow(nullptr, host, WS_POPUP | WS_VISIBLE, 0, false, false);
  top->setRect(nullptr, Rect(0, 0, columns * labelWidth, labelCount / columns * labelHeight), 0);
  std::vector<ref_ptr<Label>> labels;
  for (int i = 0; i < labelCount; ++i) {
    labels.push_back(createLabel(top, labelText(i).c_str(), false));
    int x = i % columns * labelWidth, y = i / columns * labelHeight;
    labels.back()->getWindow()->setRect(nullptr, Rect(x, y, x + labelWidth, y + labelHeight), 0);
  }
  platform::pumpUntilIdle();
  // The reference draws exactly what the labels show.
  std::vector<std::u16string> cut;
  int shortened = 0;
  for (auto const& label : labels) {
    string const& shown = label->getDisplayedText();
    shortened += shown != label->getText();
    WString wide(shown);
    cut.emplace_back(wide.c_str(), wide.length());
  }
  if (shortened != labelCount)
    state.SkipWithError("not every text is cut");
  HFONT font = getDefaultFont()->getHandle();
  sideBySide(
      state,
      [&] {
        for (auto const& label : labels) {
          label->layout();
          label->getWindow()->invalidate(false);
          label->getWindow()->update();
        }
      },
      [&] {
        for (int i = 0; i < labelCount; ++i) {
          HWND hwnd = labels[unsigned(i)]->getHandle();
          HDC dc = GetDC(hwnd);
          HGDIOBJ old = SelectObject(dc, font);
          SetBkMode(dc, TRANSPARENT);
          RECT r{0, 0, labelWidth, labelHeight};
          DrawTextW(dc, reinterpret_cast<LPCWSTR>(cut[unsigned(i)].c_str()), int(cut[unsigned(i)].size()), &r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
          SelectObject(dc, old);
          ReleaseDC(hwnd, dc);
        }
      });
  state.SetLabel("goal: ratio <= 1.5 (1,000 labels cut and painted)");
  labels.clear();
  top->destroy();
  platform::pumpUntilIdle();
}
BENCHMARK(LabelsCutAndPaintedBesideDrawText)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
