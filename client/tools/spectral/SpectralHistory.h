// SpectralHistory: a spectral recording at six resolutions. Level k keeps one line per 3^k
// scans, the maximum of their bins, so that a waterfall row costs about the same at any zoom;
// the drawers read the level whose line interval fits their seconds per row.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/tools/spectral/SpectralLineMap.h"
#include "drawing/chart/SpectralScans.h"
#include "runtime/Vector.h"

namespace spectral {

inline constexpr unsigned historyLevels = 6;

class SpectralHistoryReader;

class SpectralHistory final : public SpectralScans {
 public:
  SpectralHistory();

  // A reader for one drawer, with a level choice of its own and a notifier that fires when its
  // level emits. Drawers at different zooms share the recording through readers: sharing the
  // history's one selection, the waterfall that painted last decided which level's lines were
  // announced, so a waterfall zoomed to a coarse level stopped the other from following new scans.
  ref_ptr<SpectralHistoryReader> createReader();

  IDependee* changed() override { return notifier_.target(); }
  string getUnit() { return "s"; }
  // Level 0's time span.
  ChartRange getTimeSpan() override { return levels_[0].map->getTimeSpan(); }
  // Selects the level for the seconds per row and positions its reader.
  void seek(double time, double secondsPerRow) override;
  Scan next() override;

  // Adds a scan taken at the time (seconds) over [from, to] Hz.
  void addScan(double time, double from, double to, vector<int8_t> const& bins);

  // Seconds between a level's lines: DBL_MAX before it produced two.
  double averageInterval(unsigned level) const;
  // The level whose lines are about secondsPerRow apart (level 0 for the finest).
  unsigned levelFor(double secondsPerRow) const;
  unsigned selectedLevel() const { return selected_; }
  SpectralLineMap* levelMap(unsigned level) const { return levels_[level].map.get(); }
  unsigned linesProduced(unsigned level) const { return levels_[level].produced; }
  bool dropOldest() const { return dropOldest_; }
  void setDropOldest(bool on) { dropOldest_ = on; }

  // The estimated heap cost of one scan of n bins over all levels.
  static uint64_t scanCost(unsigned bins);
  // Adds a scan's cost to the memory in use; beyond the limit the oldest lines go from then on.
  void accountScan(unsigned bins, uint64_t limitBytes);
  uint64_t memoryInUse() const { return memory_; }

 private:
  struct Level {
    // Bins gathered since the last line: the bins hold them only while a scan is counted.
    bool gathered() const { return count > 0 && !bins.empty(); }

    ref_ptr<SpectralLineMap> map;
    vector<int8_t> bins;
    // A line that left the map while nobody else held it: the level's next line, used again.
    ref_ptr<SpectrumLine> spare;
    unsigned count = 0;
    double timeSum = 0;
    unsigned factor = 1;
    unsigned produced = 0;
    double firstTime = 0;
    double lastTime = 0;
  };

  friend class SpectralHistoryReader;

  ~SpectralHistory() override = default;
  // Emits the level's line (when it gathered any scan) and passes it to the level above, which
  // emits in turn once it holds its factor of scans.
  void emit(unsigned level);
  // Adds count scans with these maxima and time sum to the level's accumulation.
  void absorb(unsigned level, vector<int8_t> const& bins, unsigned count, double timeSum);

  Level levels_[historyLevels];
  double from_ = 0;
  double to_ = 0;
  unsigned selected_ = 0;
  bool dropOldest_ = false;
  uint64_t memory_ = 0;
  SpectralNotifier notifier_;
  // Not counted: each reader leaves the list when it goes.
  vector<SpectralHistoryReader*> readers_;
};

class SpectralHistoryReader final : public SpectralScans {
 public:
  explicit SpectralHistoryReader(SpectralHistory* history);

  IDependee* changed() override { return notifier_.target(); }
  ChartRange getTimeSpan() override { return history_->getTimeSpan(); }
  // Selects this reader's level for the seconds per row and positions its reader.
  void seek(double time, double secondsPerRow) override;
  Scan next() override;
  unsigned selectedLevel() const { return selected_; }
  SpectralHistory* history() const { return history_; }
  // The history's word that a level emitted a line.
  void levelEmitted(unsigned level);

 private:
  ~SpectralHistoryReader() override;

  ref_ptr<SpectralHistory> history_;
  unsigned selected_ = 0;
  SpectralNotifier notifier_;
};

}  // namespace spectral
