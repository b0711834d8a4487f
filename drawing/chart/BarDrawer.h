// BarDrawer: a group of bars per text key of a live object list, one bar per value series (the
// sum of the series' field over the objects sharing the key), largest groups first and the rest
// folded into "other", over a value axis at round steps, with a legend of the series at the
// right and a caption below. Group texts that do not fit side by side are staggered on two lines
// before groups are folded. The group width and the value axis only ever widen. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"
#include "drawing/Drawer.h"
#include "drawing/chart/ChartDrawer.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Session;

class BarDrawer : public Drawer {
 public:
  explicit BarDrawer(Session* session) : session_(session) {}

  // Follows the list (null: none); every change of it calls onChange.
  void setSource(IEnum* source);
  // The member holding each object's key and the convertor that makes it text.
  void setKey(MemberAccess key, IConvertor* keyConvertor);
  // Appends a series: the member holding an unsigned 32-bit value, its name and colour.
  void addItem(MemberAccess value, string const& name, uint32_t color);
  void setCaption(string const& caption) { caption_ = caption; }

  void draw(cairo_t* cr, Point size) override;
  // Called for every change of the list; the panes repaint here.
  virtual void onChange() {}
  virtual ChartLook look();

  struct Group {
    string text;
    // Sums of many 32-bit values reach past 32 bits.
    vector<uint64_t> sums;
    uint64_t size() const;
  };
  // The groups of the last paint in drawing order, and where their bars stood.
  struct DrawnBar {
    unsigned group;
    unsigned series;
    Rect box;
  };
  vector<Group> const& drawnGroups() const { return drawnGroups_; }
  vector<DrawnBar> const& drawnBars() const { return drawnBars_; }
  int groupWidth() const { return groupWidth_; }
  int valueAxisWidth() const { return valueAxisWidth_; }
  bool staggered() const { return staggered_; }
  // The value axis of the last paint: its step and top (0 when none).
  double axisStep() const { return axisStep_; }
  double axisTop() const { return axisTop_; }
  Session* session() const { return session_; }

  // The largest groups up to the limit, the rest summed into an "other" group at the end (the
  // groups' own last group "other" joins it). Empty for a limit of 0 or less.
  static vector<Group> keepLargestGroups(vector<Group> groups, int limit, unsigned seriesCount);

 protected:
  ~BarDrawer() override;

 private:
  struct Series {
    MemberAccess field;
    string name;
    uint32_t color;
  };
  // Lays the value axis out over the plot for the largest group size; false when it fails.
  [[nodiscard]] bool layoutAxis(ScaledFont* font, Rect const& plot, uint64_t largest, vector<string>* texts,
                                int* column);

  Session* session_;
  ref_ptr<IEnum> source_;
  ref_ptr<IBase> subscription_;
  vector<Series> series_;
  MemberAccess keyField_ = nullptr;
  ref_ptr<IConvertor> keyConvertor_;
  string caption_;
  int groupWidth_ = 0;
  int valueAxisWidth_ = 0;
  uint8_t staggered_ = 0;
  double axisStep_ = 0;
  double axisTop_ = 0;
  vector<Group> drawnGroups_;
  vector<DrawnBar> drawnBars_;
};
