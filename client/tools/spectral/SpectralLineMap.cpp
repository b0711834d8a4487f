// SpectralLineMap: the ordered lines of one resolution and their cursor.
#include "client/tools/spectral/SpectralLineMap.h"

namespace spectral {

ChartRange SpectralLineMap::getTimeSpan() const {
  if (lines_.empty())
    return ChartRange{0, 0};
  auto last = lines_.end();
  --last;
  return ChartRange{lines_.begin()->key, last->key};
}

void SpectralLineMap::find(double time) {
  cursor_ = lines_.lower_bound(time);
  if (cursor_ == lines_.end())
    cursor_ = lines_.begin();
}

void SpectralLineMap::seekAtOrBefore(double time) {
  cursor_ = lines_.lower_bound(time);
  if (cursor_ != lines_.end() && cursor_->key == time)
    return;
  if (cursor_ != lines_.begin())
    --cursor_;
}

SpectralLineMap::Entry SpectralLineMap::next() {
  if (cursor_ == lines_.end())
    return Entry{0, nullptr};
  Entry e{cursor_->key, cursor_->value.get()};
  ++cursor_;
  return e;
}

bool SpectralLineMap::insert(double time, SpectrumLine* line) {
  // Lines come in time order nearly always: with the end as the hint, the place is found
  // without a walk down the tree; a line out of order is placed by a walk all the same.
  unsigned const before = lines_.size();
  auto const position = lines_.insert(lines_.end(), time, ref_ptr<SpectrumLine>(line));
  if (lines_.size() == before)
    return false;
  cursor_ = position;
  if (observer_)
    observer_->lineAdded(time, line);
  notifier_.fire();
  return true;
}

ref_ptr<SpectrumLine> SpectralLineMap::dropOldest() {
  if (lines_.empty())
    return nullptr;
  auto oldest = lines_.begin();
  if (cursor_ == oldest)
    ++cursor_;
  ref_ptr<SpectrumLine> line = oldest->value;
  double const time = oldest->key;
  lines_.erase(oldest);
  if (observer_)
    observer_->lineRemoved(time, line.get());
  notifier_.fire();
  return line;
}

}  // namespace spectral
