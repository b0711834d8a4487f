// SpectralScanRun: a running spectral scan as the scan window drives it: the start request to a
// router-system device's interface, one poll after the other with a 30 s timeout, each scan of a
// reply turned into the lines, peak hold, interferers, history and density, and the stop.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "client/tools/spectral/InterferenceList.h"
#include "client/tools/spectral/NamedSpectrumLine.h"
#include "client/tools/spectral/PeakHold.h"
#include "client/tools/spectral/SpectralDensityCounts.h"
#include "client/tools/spectral/SpectralHistory.h"
#include "common/session/Session.h"
#include "runtime/List.h"

namespace spectral {

// The scan service of a device's wireless interface and its commands and fields.
inline constexpr uint32_t scanCommandStart = 1;
inline constexpr uint32_t scanCommandStop = 2;
inline constexpr uint32_t scanCommandPoll = 6;
inline constexpr uint32_t scanFieldMode = 7;
inline constexpr uint32_t scanFieldFrom = 5;  // MHz
inline constexpr uint32_t scanFieldTo = 6;    // MHz
inline constexpr uint32_t scanFieldSample = 17;
inline constexpr uint32_t scanFieldTime = 12;  // u64 microseconds
inline constexpr uint32_t scanFieldAverage = 10;
inline constexpr uint32_t scanFieldMaximum = 11;
inline constexpr uint32_t scanFieldTypes = 13;
inline constexpr uint32_t pollTimeoutMs = 30000;
// Scans buffered before the history starts, to learn the rate of scans.
inline constexpr unsigned bufferedScans = 3;

struct SpectralScanRequest {
  uint32_t device = 0;
  uint32_t interface = 0;
  uint32_t mode = 0;  // 0 a frequency range, 3 the current channel
  uint32_t fromMhz = 0;
  uint32_t toMhz = 0;
  uint32_t sample = 0;  // the sample time x 250
};

class SpectralScanRun final : public RefCounted {
 public:
  explicit SpectralScanRun(Session* session);

  // Discards what the last run gathered and starts anew.
  void start(SpectralScanRequest const& request);
  // Only while running: the stop command goes without awaiting a reply; the data stays.
  void stop();
  bool running() const { return running_; }

  // A scan message as a poll reply carries it.
  void handleScan(ob::message const& scan);

  void setPeakHoldSeconds(uint32_t s) { peak_.setHoldTime(uint64_t(s) * 1000000u); }
  void setMemoryLimitMb(uint32_t mb) { memoryLimitMb_ = mb; }
  unsigned heldScans() const { return peak_.held(); }

  SpectralHistory* history() const { return history_.get(); }
  SpectralDensityCounts* density() const { return density_.get(); }
  bool historyStarted() const { return historyStarted_; }
  NamedSpectrumLine* currentMax() const { return max_.get(); }
  NamedSpectrumLine* peakLine() const { return peakLine_.get(); }
  NamedSpectrumLine* currentAverage() const { return average_.get(); }
  InterferenceList* interferers() const { return interferers_.get(); }
  string const& status() const { return status_; }

  // The window's views hear of these.
  function<void()> onStateChange;
  // Each scan handled: its number from 1 and its largest maximum bin with a value.
  function<void(unsigned, int)> onScan;
  // The seconds between the first scans, for the waterfall's rows.
  function<void(double)> onScale;
  // A new history and density (at each start).
  function<void()> onNewData;

 private:
  ~SpectralScanRun() override = default;
  void poll();
  void onStartReply(ob::message const& reply, uint32_t run);
  void onPollReply(ob::message const& reply, uint32_t run);
  void fail(string const& text);
  ob::message command(uint32_t cmd) const;
  void startHistory();

  ref_ptr<Session> session_;
  SpectralScanRequest request_;
  bool running_ = false;
  uint32_t run_ = 0;
  ref_ptr<IBase> pending_;
  ref_ptr<Timer> timeout_;
  string status_;
  uint32_t memoryLimitMb_ = 100;
  unsigned scans_ = 0;

  ref_ptr<NamedSpectrumLine> max_;
  ref_ptr<NamedSpectrumLine> peakLine_;
  ref_ptr<NamedSpectrumLine> average_;
  ref_ptr<InterferenceList> interferers_;
  PeakHold peak_;
  struct Buffered {
    double time;
    double from;
    double to;
    vector<int8_t> bins;
  };
  list<Buffered> buffered_;
  bool historyStarted_ = false;
  ref_ptr<SpectralHistory> history_;
  ref_ptr<SpectralDensityCounts> density_;
};

}  // namespace spectral
