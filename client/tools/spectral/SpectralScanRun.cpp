// SpectralScanRun: the requests of a spectral scan and the handling of its scans.
#include "client/tools/spectral/SpectralScanRun.h"

#include <cstdio>
#include <cstring>

#include "base/Debug.h"
#include "base/Time.h"
#include "common/types/AgentPath.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"

namespace spectral {

namespace {

// The lists root, the interface list and the device's wireless scan service under it.
constexpr uint32_t listsRoot = 103;
constexpr uint32_t interfaceList = 78;
constexpr uint32_t wirelessService = 88;
constexpr uint32_t scanService = 18;

// A field the scan does not carry reads as an empty list, so callers need no test for it.
vector<uint32_t> u32s(ob::message const& m, uint32_t id) {
  return m.get<ob::U32Array>(id, vector<uint32_t>());
}

}  // namespace

SpectralScanRun::SpectralScanRun(Session* session)
    : session_(session),
      max_(new NamedSpectrumLine("current max")),
      peakLine_(new NamedSpectrumLine("peak")),
      average_(new NamedSpectrumLine("current average")),
      interferers_(new InterferenceList),
      history_(new SpectralHistory) {
  density_ = new SpectralDensityCounts(history_->levelMap(0));
  // The hold time is in microseconds: 10 * 1000000 is ten seconds, the same as
  // setPeakHoldSeconds(10).
  peak_.setHoldTime(10u * 1000000u);
}

// The path and the interface come from request_, so request_ must already name the device the
// command is meant for.
ob::message SpectralScanRun::command(uint32_t cmd) const {
  ob::message msg;
  msg.set<ob::U32Array>(
      ob::SYS_TO, vector<uint32_t>{listsRoot, interfaceList, request_.device, wirelessService, scanService});
  msg.set<ob::U32>(ob::SYS_CMD, cmd);
  msg.set<ob::U32>(ob::STD_ID, request_.interface);
  return msg;
}

void SpectralScanRun::start(SpectralScanRequest const& request) {
  // This comes before request_ is replaced: the stop command has to reach the device and interface
  // of the run that is ending.
  stop();
  request_ = request;
  buffered_.clear();
  historyStarted_ = false;
  scans_ = 0;
  // The old counts are released while the history whose level map they were built on is still
  // held; the new ones are then built on the new history's map.
  density_ = nullptr;
  history_ = new SpectralHistory;
  density_ = new SpectralDensityCounts(history_->levelMap(0));
  // Assigning a fresh PeakHold drops the held scans, but the hold time is a setting and is carried
  // over.
  uint64_t const hold = peak_.holdTime();
  peak_ = PeakHold();
  peak_.setHoldTime(hold);
  if (onNewData)
    onNewData();
  status_ = string();
  running_ = true;
  // Each reply and timer handler carries the number of its run and does nothing once run_ has
  // moved on. Restarting during run 1 makes it 2 in stop() and 3 here, so a late reply of run 1 is
  // ignored.
  ++run_;
  char line[64];
  std::snprintf(line, sizeof line, "spectral start %u", request.interface);
  debugLog(line);
  ob::message msg = command(scanCommandStart);
  msg.set<ob::U32>(scanFieldMode, request.mode);
  msg.set<ob::U32>(scanFieldFrom, request.fromMhz);
  msg.set<ob::U32>(scanFieldTo, request.toMhz);
  msg.set<ob::U32>(scanFieldSample, request.sample);
  uint32_t const run = run_;
  pending_ = session_ ? session_->request(msg, [this, run](ob::message const& r) { onStartReply(r, run); })
                      : nullptr;
  if (onStateChange)
    onStateChange();
}

void SpectralScanRun::stop() {
  if (!running_)
    return;
  running_ = false;
  ++run_;
  pending_ = nullptr;
  timeout_ = nullptr;
  if (session_) {
    ob::message msg = command(scanCommandStop);
    ref_ptr<IBase> unanswered = session_->request(msg, [](ob::message const&) {});
  }
  if (onStateChange)
    onStateChange();
}

void SpectralScanRun::fail(string const& text) {
  // The text is set first because stop() calls onStateChange while running, and a listener can
  // then already read the reason.
  status_ = text;
  stop();
  if (onStateChange)
    onStateChange();
}

void SpectralScanRun::onStartReply(ob::message const& reply, uint32_t run) {
  // The request is moved to a local so that it lasts until this handler returns, although poll()
  // puts the next request into pending_.
  ref_ptr<IBase> answered = static_cast<ref_ptr<IBase>&&>(pending_);
  if (run != run_ || !running_)
    return;
  if (ob::isErrorReply(reply)) {
    fail(ob::replyErrorText(reply));
    return;
  }
  poll();
}

// Polls do not overlap: the next one goes out only after the reply to the last has been handled,
// and each gets a timer of its own.
void SpectralScanRun::poll() {
  ob::message msg = command(scanCommandPoll);
  uint32_t const run = run_;
  pending_ =
      session_ ? session_->request(msg, [this, run](ob::message const& r) { onPollReply(r, run); }) : nullptr;
  timeout_ = new Timer(pollTimeoutMs, [this, run] {
    if (run == run_)
      fail("timeout");
  });
}

void SpectralScanRun::onPollReply(ob::message const& reply, uint32_t run) {
  ref_ptr<IBase> answered = static_cast<ref_ptr<IBase>&&>(pending_);
  if (run != run_ || !running_)
    return;
  timeout_ = nullptr;
  if (ob::isErrorReply(reply)) {
    fail(ob::replyErrorText(reply));
    return;
  }
  // The callbacks that handleScan() calls may drop the last outside reference to this run.
  ref_ptr<SpectralScanRun> keep(this);
  for (ob::bytes const& flat : reply.get<ob::MessageArray>(ob::STD_OBJS, vector<ob::bytes>())) {
    ob::message scan;
    scan = flat;
    handleScan(scan);
    // A callback may have called stop() or start(), and both change run_; the scans left in this
    // reply then belong to a run that is over.
    if (run != run_)
      return;
  }
  // An empty reply simply polls again.
  poll();
}

void SpectralScanRun::handleScan(ob::message const& scan) {
  // Read in place: a copy of the message's bytes would cost as much as the bins' own.
  ob::bytes const& maxRaw = scan.get<ob::Raw>(scanFieldMaximum);
  // A maximum of one byte or less is no scan.
  if (maxRaw.size() <= 1)
    return;
  // MHz to Hz in doubles: 5 GHz and above do not fit 32 bits.
  double const from = double(scan.get<ob::U32>(scanFieldFrom, 0u)) * 1e6;
  double const to = double(scan.get<ob::U32>(scanFieldTo, 0u)) * 1e6;
  // The bytes go straight into the current lines' storage, which the next scan uses again; the
  // rest of the scan reads the maximum from its line.
  max_->update(from, to, reinterpret_cast<int8_t const*>(maxRaw.data()), maxRaw.size());
  vector<int8_t> const& maxBins = max_->bins();
  // The limit is widened to 64 bits before the shift turns megabytes into bytes: 100 gives
  // 104857600, while 4096 would wrap to 0 in 32 bits.
  history_->accountScan(maxBins.size(), uint64_t(memoryLimitMb_) << 20);
  peak_.add(getTickUs(), maxBins);
  peak_.update(getTickUs());
  peakLine_->update(from, to, peak_.peak());
  ob::bytes const& averageRaw = scan.get<ob::Raw>(scanFieldAverage);
  average_->update(from, to, reinterpret_cast<int8_t const*>(averageRaw.data()), averageRaw.size());
  interferers_->setFromScan(u32s(scan, scanFieldTypes), u32s(scan, scanFieldTypes + 1),
                            u32s(scan, scanFieldTypes + 2), u32s(scan, scanFieldTypes + 3));
  // Microseconds become seconds: 1500000 reads as 1.5.
  double const time = double(scan.get<ob::U64>(scanFieldTime, uint64_t(0))) / 1e6;
  ++scans_;
  if (onScan) {
    // When no bin has a value, -128 is what listeners get.
    int largest = -128;
    for (int8_t v : maxBins)
      if (v != noBinValue && v > largest)
        largest = v;
    onScan(scans_, largest);
  }
  if (historyStarted_) {
    history_->addScan(time, from, to, maxBins);
    return;
  }
  // The bins are copied, since maxBins refers to storage that the next scan overwrites.
  buffered_.push_back(Buffered{time, from, to, maxBins});
  if (buffered_.size() >= bufferedScans)
    startHistory();
}

void SpectralScanRun::startHistory() {
  historyStarted_ = true;
  Buffered const& first = buffered_.front();
  // The first scan fixes the bin count and range of the density, before any line is added for it
  // to count.
  density_->init(first.bins.size(), first.from, first.to);
  // The time is copied because `first` refers into the list, which is cleared before the scale is
  // worked out.
  double const firstTime = first.time;
  double const lastTime = buffered_.back().time;
  unsigned const count = buffered_.size();
  for (Buffered const& b : buffered_)
    history_->addScan(b.time, b.from, b.to, b.bins);
  buffered_.clear();
  // Three scans have two gaps: times 10.0, 10.2 and 10.4 give 0.4 / 2 = 0.2 seconds per scan.
  double const scale = (lastTime - firstTime) / (count - 1);
  char line[80];
  std::snprintf(line, sizeof line, "suggested z scale: %g z per pix", scale);
  debugLog(line);
  if (onScale)
    onScale(scale);
}

}  // namespace spectral
