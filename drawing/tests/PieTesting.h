// Shared pieces of the pie and bar tests: a list of named objects with one unsigned value, pie
// and bar drawers in a fixed look with the pinned font, and server colours as pixels.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "ChartDrawTesting.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/TypeRegistry.h"
#include "drawing/chart/BarDrawer.h"
#include "drawing/chart/PieDrawer.h"

namespace pie_testing {

using chart_draw_testing::chartFont;
// A drawing's pixels (named apart from other tests' own Picture, which may share a batch).
using Shot = chart_draw_testing::Picture;

// A server colour (0x00BBGGRR) as a pixel (0xRRGGBB).
inline uint32_t pixelOf(uint32_t color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

inline ChartLook testLook(std::vector<uint32_t> const& colors) {
  ChartLook l;
  l.font = chartFont();
  l.background = 0xFFFFFF;
  l.text = 0x000000;
  l.grid = 0xC0C0C0;
  for (uint32_t c : colors)
    l.lineColors.push_back(c);
  return l;
}

class TestPie final : public PieDrawer {
 public:
  explicit TestPie(std::vector<uint32_t> const& colors)
      : PieDrawer(nullptr, testLook(colors)), look_(testLook(colors)) {}
  ChartLook look() override { return look_; }
  void onChange() override { ++changes; }
  int changes = 0;

 private:
  ChartLook look_;
};

class TestBars final : public BarDrawer {
 public:
  TestBars() : BarDrawer(nullptr) {}
  ChartLook look() override { return testLook({}); }
  void onChange() override { ++changes; }
  int changes = 0;
};

// Objects named by their key with the value in `status` (any registered type with a name and
// an unsigned field would do).
class Objects {
 public:
  Objects() {
    registerObjectTypes();
    list_ = new LocalEnum<HistoryAction>;
  }
  uint32_t add(char const* key, uint32_t value) {
    ref_ptr<HistoryAction> o = new HistoryAction;
    o->setName(key);
    o->status = value;
    EXPECT_TRUE(list_->add(o.get()));
    return o->getId();
  }
  void set(std::vector<std::pair<char const*, uint32_t>> const& items) {
    while (BaseObject* o = list_->next(nullptr))
      list_->remove(o->getId());
    for (auto const& [k, v] : items)
      add(k, v);
  }
  void remove(uint32_t id) { list_->remove(id); }
  LocalEnum<HistoryAction>* list() const { return list_; }
  static MemberAccess value() { return memberAccess<&HistoryAction::status>(); }
  static MemberAccess key() { return &BaseObject::nameMember; }
  static IConvertor* keyText() { return defaultConvertor(1004); }

 private:
  ref_ptr<LocalEnum<HistoryAction>> list_;
};

// The pixel at an angle (radians, cairo's) and a fraction of the radius from the disc's centre.
inline uint32_t pixelAt(Shot const& p, PieDrawer* pie, double angle, double fraction) {
  double r = pie->discRadius() * fraction;
  return p.at(int(std::lround(pie->discX() + r * std::cos(angle))),
              int(std::lround(pie->discY() + r * std::sin(angle))));
}

}  // namespace pie_testing
