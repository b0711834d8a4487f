// PieDrawer: the slices of each paint, their colours and angles, and the drawing.
#include "drawing/chart/PieDrawer.h"

#include <cmath>

#include "base/CallbackList.h"
#include "base/Rand.h"
#include "common/convert/text/NumberText.h"
#include "drawing/TextBlock.h"
#include "drawing/chart/SliceLegend.h"
#include "platform/WinUser.h"

// Turns a list or a set of fixed items into coloured pie slices. The constructor fills a pool of
// colours from the look and starts at a random one, so that pies need not all begin alike. Each
// paint calls updateSlices, which totals the list by key, keeps the largest keys and lets
// mergeSlices carry colours and angles over from the slices already there; draw then lays out
// legend, caption and disc in the space that remains. Slices refer to colours by index into
// colors_, so entries are appended but not removed.
PieDrawer::PieDrawer(Session* session, ChartLook const& l) : session_(session) {
  for (uint32_t c : l.lineColors)
    colors_.push_back(ColorEntry{c, 0});
  sliceLimit_ = colors_.size() < 5 ? int(colors_.size()) : 4;
  nextColor_ = colors_.empty() ? 0 : unsigned(crt::rand()) % colors_.size();
}

// The subscription's callback holds a bare this, so it is dropped before the members go.
PieDrawer::~PieDrawer() {
  subscription_ = nullptr;
}

ChartLook PieDrawer::look() {
  return chartLookOf(session_);
}

void PieDrawer::setSource(IEnum* source) {
  // The old subscription ends before its list is let go.
  subscription_ = nullptr;
  source_ = source;
  if (source_)
    subscription_ = source_->subscribe([this](unsigned, BaseObject*) { onChange(); });
}

void PieDrawer::setFields(MemberAccess value, MemberAccess key, IConvertor* keyConvertor) {
  valueField_ = value;
  keyField_ = key;
  keyConvertor_ = keyConvertor;
}

// The entry is marked used from the start, so getColor does not hand it to a key of the list.
void PieDrawer::addItem(uint32_t const* value, string const& name, uint32_t color) {
  colors_.push_back(ColorEntry{color, 1});
  fixedItems_.push_back(FixedItem{name, value, int(colors_.size()) - 1});
}

// Searches round the pool from nextColor_: with 5 colours, nextColor_ 3 and entries 3 and 4 taken,
// it returns 0 and the next search starts at 1.
int PieDrawer::getColor() {
  unsigned const n = colors_.size();
  if (n == 0)
    return noColor;
  for (unsigned i = 0; i < n; ++i) {
    unsigned const at = (nextColor_ + i) % n;
    if (!colors_[at].used) {
      colors_[at].used = 1;
      nextColor_ = (at + 1) % n;
      return int(at);
    }
  }
  // Every colour taken: a caller let the slice limit pass the number of colours. Stopping the
  // whole client over a chart colour is out of all proportion; the slice is drawn grey.
  return noColor;
}

namespace {
struct KeyedSlice {
  string key;
  PieDrawer::Slice slice;
};
}  // namespace

// Fixed items with a null pointer or a value of 0 get no slice. For a list, objects with an empty
// key are left out, and until both fields and the convertor are set the result is empty, which
// also frees the colours in use.
void PieDrawer::updateSlices() {
  if (!source_) {
    slices_.clear();
    for (FixedItem const& item : fixedItems_) {
      if (item.value && *item.value != 0)
        slices_[item.name] = Slice{*item.value, item.color, 0};
    }
    return;
  }
  map<string, Slice> sums;
  if (valueField_ && keyField_ && keyConvertor_) {
    for (BaseObject* o = source_->next(nullptr); o; o = source_->next(o)) {
      string key = keyConvertor_->toString(keyField_(o));
      if (key.empty())
        continue;
      // The value member must really be a 32-bit unsigned integer, as it is read through an
      // untyped pointer.
      uint32_t const value = *static_cast<uint32_t const*>(valueField_(o));
      Slice& s = sums[key];
      if (mode_ == pie_mode::maximum)
        s.value = std::max<uint64_t>(s.value, value);
      else if (mode_ == pie_mode::count)
        s.value += 1;
      else
        s.value += value;
    }
  }
  vector<KeyedSlice> all, rest;
  for (auto& [key, s] : sums)
    all.push_back(KeyedSlice{key, s});
  // Entries are moved out of all into kept or rest, so all must not be read afterwards. Entries of
  // 0 land in neither.
  vector<KeyedSlice> kept = keepLargest(
      all, sliceLimit_, [](KeyedSlice const& k) { return k.slice.value; }, &rest);
  uint64_t other = 0;
  for (KeyedSlice const& k : rest)
    other += k.slice.value;
  map<string, Slice> fresh;
  // The colour -2 is a marker for mergeSlices: draw one from the pool, but only if the key is new.
  // Otherwise every paint would use up colours.
  for (KeyedSlice const& k : kept)
    fresh[k.key] = Slice{k.slice.value, -2, 0};
  if (other != 0)
    fresh["other"] = Slice{other, noColor, 0};
  mergeSlices(fresh);
}

void PieDrawer::mergeSlices(map<string, Slice>& fresh) {
  // Colours of keys that are gone are freed before new keys take theirs, so a key that replaces
  // another may take over its colour.
  for (auto it = slices_.begin(); it != slices_.end();) {
    Slice const* now = fresh.get(it->key);
    if (!now) {
      if (it->value.color >= 0)
        colors_[unsigned(it->value.color)].used = 0;
      it = slices_.erase(it);
      continue;
    }
    // A key that stays takes over only the new value; its colour and middle angle remain.
    it->value.value = now->value;
    ++it;
  }
  for (auto& [key, s] : fresh) {
    if (slices_.contains(key))
      continue;
    int color = s.color == -2 ? getColor() : s.color;
    slices_[key] = Slice{s.value, color, 0};
  }
}

void PieDrawer::draw(cairo_t* cr, Point size) {
  drawn_.clear();
  discRadius_ = 0;
  uint32_t const face = GetSysColor(COLOR_BTNFACE);
  setChartColor(cr, face);
  cairo_paint(cr);
  ChartLook const l = look();
  // Comes before the font check, so slices() is up to date even when only the background is
  // painted.
  updateSlices();
  if (!l.font)
    return;
  int const fh = int(l.font->getHeight());
  Rect r{fh / 2, fh / 2, size.x - fh / 2, size.y - fh / 2};

  SliceLegend legend(l.font, legendWidth_);
  for (auto& [key, s] : slices_)
    legend.add(key + " - " + formatScaled(double(s.value), 3), colorOf(s.color));
  Rect rest;
  // If the legend finds no room, the pie gets the whole area.
  if (legend.layout(r, 4, &rest)) {
    legend.draw(cr, l.text);
    legendWidth_ = legend.box().right - legend.box().left;
    r = rest;
  }

  if (!caption_.empty() && r.right > r.left) {
    TextBlock caption;
    (void)caption.setText(l.font, caption_, r.right - r.left, TextBlock::noLimit);
    Point const cs = caption.getSize();
    setChartColor(cr, l.text);
    caption.draw(cr, r.left + (r.right - r.left - cs.x) / 2, r.bottom - cs.y, 0);
    // The caption takes one and a half times its height: 30 pixels for a text 20 high.
    r.bottom -= cs.y + cs.y / 2;
    r = Rect{r.left + fh / 2, r.top + fh / 2, r.right - fh / 2, r.bottom - fh / 2};
  }

  uint64_t total = 0;
  for (auto& [key, s] : slices_)
    total += s.value;
  if (total == 0 || r.right <= r.left || r.bottom <= r.top)
    return;
  // At most four font heights, or less if the space is tight: fh 12 in 200 by 80 gives 40, not 48.
  double const radius = std::min<double>(4 * fh, std::min(r.right - r.left, r.bottom - r.top) / 2.0);
  double const cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  discX_ = cx;
  discY_ = cy;
  discRadius_ = radius;
  // The largest slice (the first of equal ones) keeps its middle angle, so the pie does not
  // turn when values change; the others follow it round in key order.
  auto largest = slices_.begin();
  for (auto it = slices_.begin(); it != slices_.end(); ++it) {
    if (it->value.value > largest->value.value)
      largest = it;
  }
  // The angle where the largest slice ends, its middle plus half its sweep. With half of the total
  // and a middle of 0, as a new slice has, that is a quarter turn.
  double angle = largest->value.middle + double(largest->value.value) / double(total) * M_PI;
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  bool const several = slices_.size() > 1;
  auto it = largest;
  for (uint32_t i = 0; i < slices_.size(); ++i) {
    // Stepping first starts the round just after the largest slice and wraps at the end of the
    // map, so the largest is drawn last and closes the circle. Its middle is not written back,
    // which keeps rounding from shifting it paint by paint.
    ++it;
    if (it == slices_.end())
      it = slices_.begin();
    Slice& s = it->value;
    double const sweep = 2 * M_PI * double(s.value) / double(total);
    if (it != largest)
      s.middle = std::fmod(angle + sweep / 2, 2 * M_PI);
    drawn_.push_back(DrawnSlice{it->key, angle, sweep, colorOf(s.color)});
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, angle, angle + sweep);
    // A lone slice is a full circle and needs no corner at the centre.
    if (several)
      cairo_line_to(cr, cx, cy);
    cairo_close_path(cr);
    setChartColor(cr, colorOf(s.color));
    cairo_fill(cr);
    angle += sweep;
  }
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_set_line_width(cr, 1);
  setChartColor(cr, l.text);
  cairo_stroke(cr);
  cairo_restore(cr);
}
