// PieDrawer: a pie of a live object list summarised by a text key (the sum, the largest value or
// the count of the objects sharing a key), the largest keys in slices of stable colours and the
// rest in a grey "other" slice, with a legend at the right and a caption below. Without a list
// it shows fixed items, each a live value in its own colour. The slices are recomputed at every
// paint; their colours and angles stay with their keys between paints. GUI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectProperty.h"
#include "drawing/Drawer.h"
#include "drawing/chart/ChartDrawer.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Session;

namespace pie_mode {
inline constexpr int sum = 0;
inline constexpr int maximum = 1;
inline constexpr int count = 2;
}  // namespace pie_mode

class PieDrawer : public Drawer {
 public:
  // The colour of "other", and of any key left without a free colour.
  static constexpr uint32_t grey = 0x808080;
  static constexpr int noColor = -1;

  explicit PieDrawer(Session* session) : PieDrawer(session, chartLookOf(session)) {}

  // Follows the list (null: none); every change of it calls onChange.
  void setSource(IEnum* source);
  // The member holding each object's unsigned 32-bit value, the member holding its key, and the
  // convertor that turns the key into text.
  void setFields(MemberAccess value, MemberAccess key, IConvertor* keyConvertor);
  void setMode(int mode) { mode_ = mode; }
  // Keys beyond the limit go to "other"; callers keep it at or below the number of colours.
  void setSliceLimit(int limit) { sliceLimit_ = limit; }
  void setCaption(string const& caption) { caption_ = caption; }
  string const& caption() const { return caption_; }
  // A fixed item shown while no list is set: the value is read at every paint (the caller keeps
  // it alive as long as the drawer); the colour becomes a new colour entry, used by this item.
  void addItem(uint32_t const* value, string const& name, uint32_t color);
  // The first free colour from the next colour on, marked used; noColor when every colour is
  // used (that slice is drawn grey).
  int getColor();

  void draw(cairo_t* cr, Point size) override;
  // Called for every change of the list; the panes repaint here.
  virtual void onChange() {}
  // The chart font and colours; the session's configuration unless a subclass says otherwise.
  virtual ChartLook look();

  struct Slice {
    // Sums of many 32-bit values reach past 32 bits.
    uint64_t value = 0;
    int color = noColor;
    double middle = 0;
  };
  // Where the last paint drew a slice: angles in radians (cairo's, clockwise from 3 o'clock).
  struct DrawnSlice {
    string key;
    double start;
    double sweep;
    uint32_t color;
  };
  map<string, Slice> const& slices() const { return slices_; }
  // Takes the current items (or list) into slices(), as a paint does first.
  void updateSlices();
  vector<DrawnSlice> const& drawnSlices() const { return drawn_; }
  // The disc of the last paint (centre and radius; radius 0 when none was drawn).
  double discX() const { return discX_; }
  double discY() const { return discY_; }
  double discRadius() const { return discRadius_; }
  int sliceLimit() const { return sliceLimit_; }
  int legendWidth() const { return legendWidth_; }
  uint32_t colorOf(int index) const { return index >= 0 ? colors_[unsigned(index)].color : grey; }
  bool colorUsed(int index) const { return colors_[unsigned(index)].used; }
  unsigned colorCount() const { return colors_.size(); }
  Session* session() const { return session_; }

 protected:
  // The colours come from the look's line colours (tests give their own).
  PieDrawer(Session* session, ChartLook const& look);
  ~PieDrawer() override;

 private:
  struct ColorEntry {
    uint32_t color;
    uint8_t used;
  };
  struct FixedItem {
    string name;
    uint32_t const* value;
    int color;
  };
  void mergeSlices(map<string, Slice>& fresh);

  Session* session_;
  int mode_ = pie_mode::sum;
  ref_ptr<IEnum> source_;
  ref_ptr<IBase> subscription_;
  MemberAccess valueField_ = nullptr;
  MemberAccess keyField_ = nullptr;
  ref_ptr<IConvertor> keyConvertor_;
  string caption_;
  int sliceLimit_ = 0;
  vector<ColorEntry> colors_;
  unsigned nextColor_ = 0;
  map<string, Slice> slices_;
  vector<FixedItem> fixedItems_;
  int legendWidth_ = 0;
  vector<DrawnSlice> drawn_;
  double discX_ = 0, discY_ = 0, discRadius_ = 0;
};

// The largest of the entries, in descending order up to the limit (an entry goes before the
// first kept one that is smaller, so equal values keep their order); the values of the others
// summed into *rest. Shared by the pie and the bars.
template <class T, class SizeOf>
vector<T> keepLargest(vector<T>& entries, int limit, SizeOf sizeOf, vector<T>* rest) {
  vector<T> kept;
  for (T& e : entries) {
    if (sizeOf(e) == 0)
      continue;
    unsigned at = 0;
    while (at < kept.size() && !(sizeOf(kept[at]) < sizeOf(e)))
      ++at;
    if (int(at) >= limit) {
      rest->push_back(std::move(e));
      continue;
    }
    kept.insert(kept.begin() + at, std::move(e));
    if (int(kept.size()) > limit) {
      rest->push_back(std::move(kept.back()));
      kept.pop_back();
    }
  }
  return kept;
}
