// SpectralHistory: accumulating scans into the six levels and choosing a level to read.
#include "client/tools/spectral/SpectralHistory.h"

#include "base/Time.h"

namespace spectral {

namespace {

// Each bin becomes the larger of the two, a bin without value taking the other's value. Through
// unaliased pointers and a select, so that the compiler runs it in vector registers.
void foldLevel(int8_t* __restrict into, int8_t const* __restrict bins, unsigned n) {
  for (unsigned b = 0; b < n; ++b) {
    int8_t const v = bins[b], d = into[b];
    into[b] = (v != noBinValue && (d == noBinValue || d <= v)) ? v : d;
  }
}

}  // namespace

SpectralHistory::SpectralHistory() {
  unsigned factor = 1;
  for (Level& l : levels_) {
    l.map = new SpectralLineMap;
    l.factor = factor;
    factor *= 3;
  }
}

void SpectralHistory::absorb(unsigned index, vector<int8_t> const& bins, unsigned count, double timeSum) {
  Level& l = levels_[index];
  bool const fresh = !l.gathered();
  l.count += count;
  l.timeSum += timeSum;
  if (fresh)
    copyBins(l.bins, bins.data(), bins.size());
  else
    foldLevel(l.bins.data(), bins.data(), bins.size());
}

void SpectralHistory::emit(unsigned index) {
  Level& l = levels_[index];
  if (l.count == 0)
    return;
  // The level above gathers the same scans: it takes this line's maximum, count and time sum
  // instead of folding each scan again.
  bool const above = index + 1 < historyLevels;
  if (above)
    absorb(index + 1, l.bins, l.count, l.timeSum);
  double const mean = l.timeSum / l.count;
  if (!l.map->hasOffset())
    l.map->setOffset(double(getTimeSec()) - mean);
  double const time = mean + l.map->offset();
  // The accumulated bins become the line's own; the level starts its next accumulation afresh.
  // A spare line takes them in exchange for its old bins' storage, which the level's next
  // accumulation is copied into.
  ref_ptr<SpectrumLine> line;
  if (l.spare) {
    line = static_cast<ref_ptr<SpectrumLine>&&>(l.spare);
    line->setRange(from_, to_);
    line->swapBins(l.bins);
  } else {
    line = new SpectrumLine("max", from_, to_, static_cast<vector<int8_t>&&>(l.bins));
  }
  if (l.map->insert(time, line.get())) {
    if (dropOldest_ && l.map->size() > 1) {
      ref_ptr<SpectrumLine> gone = l.map->dropOldest();
      if (gone && gone->refCount() == 1)
        l.spare = static_cast<ref_ptr<SpectrumLine>&&>(gone);
    }
    if (l.produced == 0)
      l.firstTime = time;
    l.lastTime = time;
    ++l.produced;
  }
  // The bins kept keep their size and old values: with no scan counted they are not read, and
  // the next scan is copied over them without clearing them first.
  l.count = 0;
  l.timeSum = 0;
  if (index == selected_)
    notifier_.fire();
  for (SpectralHistoryReader* reader : readers_)
    reader->levelEmitted(index);
  if (above && levels_[index + 1].count >= levels_[index + 1].factor)
    emit(index + 1);
}

void SpectralHistory::addScan(double time, double from, double to, vector<int8_t> const& bins) {
  bool flush = from != from_ || to != to_;
  // A scan with another bin count than the accumulation cannot be merged bin by bin: what was
  // gathered goes out as a line first, as with a new range.
  for (Level const& l : levels_)
    flush = flush || (l.gathered() && l.bins.size() != bins.size());
  if (flush) {
    for (unsigned i = 0; i < historyLevels; ++i)
      emit(i);
    from_ = from;
    to_ = to;
  }
  // Every scan is a line of the finest level, whose emission passes it up the levels.
  absorb(0, bins, 1, time);
  emit(0);
}

double SpectralHistory::averageInterval(unsigned level) const {
  Level const& l = levels_[level];
  if (l.produced < 2)
    return DBL_MAX;
  return (l.lastTime - l.firstTime) / l.produced;
}

unsigned SpectralHistory::levelFor(double secondsPerRow) const {
  unsigned level = 0;
  while (level + 1 < historyLevels && averageInterval(level + 1) < secondsPerRow)
    ++level;
  return level;
}

void SpectralHistory::seek(double time, double secondsPerRow) {
  selected_ = levelFor(secondsPerRow);
  levels_[selected_].map->seekAtOrBefore(time);
}

SpectralScans::Scan SpectralHistory::next() {
  SpectralLineMap::Entry e = levels_[selected_].map->next();
  return Scan{e.time, ref_ptr<ChartData>(e.line)};
}

ref_ptr<SpectralHistoryReader> SpectralHistory::createReader() {
  return ref_ptr<SpectralHistoryReader>(new SpectralHistoryReader(this));
}

SpectralHistoryReader::SpectralHistoryReader(SpectralHistory* history) : history_(history) {
  history_->readers_.push_back(this);
}

SpectralHistoryReader::~SpectralHistoryReader() {
  vector<SpectralHistoryReader*>& readers = history_->readers_;
  for (unsigned i = 0; i < readers.size(); ++i) {
    if (readers[i] == this) {
      readers.erase(readers.begin() + i);
      break;
    }
  }
}

void SpectralHistoryReader::seek(double time, double secondsPerRow) {
  selected_ = history_->levelFor(secondsPerRow);
  history_->levelMap(selected_)->seekAtOrBefore(time);
}

SpectralScans::Scan SpectralHistoryReader::next() {
  SpectralLineMap::Entry e = history_->levelMap(selected_)->next();
  return Scan{e.time, ref_ptr<ChartData>(e.line)};
}

void SpectralHistoryReader::levelEmitted(unsigned level) {
  if (level == selected_)
    notifier_.fire();
}

uint64_t SpectralHistory::scanCost(unsigned bins) {
  uint64_t const c = uint64_t(bins) + 96;
  return c + c / 3 + c / 9 + c / 27 + c / 81 + c / 243;
}

void SpectralHistory::accountScan(unsigned bins, uint64_t limitBytes) {
  memory_ += scanCost(bins);
  if (limitBytes < memory_) {
    dropOldest_ = true;
    memory_ = limitBytes;
  }
}

}  // namespace spectral
