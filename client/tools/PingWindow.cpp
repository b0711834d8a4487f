// The ping window: its two forms and columns, the probes per interval, the reply rows and the
// summary line.
#include "client/tools/PingWindow.h"

#include <algorithm>

#include "base/Text.h"
#include "client/field/ObjectRefField.h"
#include "client/panel/PanelWindow.h"
#include "client/tools/DeviceTools.h"
#include "client/tools/ProbeRequest.h"
#include "common/convert/text/AddressText.h"
#include "common/filter/ObjectFilter.h"
#include "common/snmp/AddressNameConvertor.h"
#include "common/types/Device.h"
#include "gui/layout/GridPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/window/WindowManager.h"
#include "message/ReplyStatus.h"

// Sends a probe to the target at a fixed interval and lists each reply as a row, with a summary
// line of loss and round trip times. start() resets the counters and sends the first probe;
// sendProbe() arms the timer whose tick() sends the next, so probes go out without waiting for
// replies and several may be pending. Each carries a serial, to find its request in pending_, and
// a run number, to drop replies from before a stop. The forms write into the members that start()
// reads, and a nonzero target starts the run at once.
PingWindow::PingWindow(Session* session, uint32_t target) : session_(session), target_(target) {
  if (!frame_.build(static_cast<IBase*>(this), this, session, "Ping", replies_))
    return;
  ref_ptr<GridPane> columns = createGridPane(frame_.formPane(), 0, 0);
  if (columns) {
    columns->setColumns(2);
    leftForm_ = createForm(columns, nullptr, false);
    rightForm_ = createForm(columns, nullptr, false);
    frame_.setFormWidget(columns);
  }
  if (leftForm_) {
    if (session) {
      leftForm_->addView(createObjectRefField("From", &agent_, session, session->getMirror<Device>(),
                                              tools::createAgentChoices(session, false, true)));
    }
    leftForm_->addView(createToolAddressView("To", &target_, session));
    leftForm_->addView(createTrackSelectEditField("Interval", &interval_, session, 10, 10000), "ms");
    leftForm_->load();
  }
  if (rightForm_) {
    rightForm_->addView(
        createTrackSelectComboListField(
            "Packet Size", &packetSize_, session, 28, 65535, false,
            vector<uint32_t>{28, 32, 48, 56, 64, 128, 256, 512, 1024, 1500, 2500, 5000, 10000, 65535}),
        "bytes");
    rightForm_->addView(createTrackSelectComboListField("TTL", &ttl_, session, 0, 255, false,
                                                        vector<uint32_t>{0, 1, 2, 4, 32, 64, 128, 255}));
    rightForm_->load();
  }
  if (ObjectTable* table = frame_.objectTable()) {
    table->addColumn(createIpColumn(memberAccess<&PingReply::address>(), session), "Host", 100, true, false);
    if (session) {
      table->addColumn(createFieldColumn(memberAccess<&PingReply::address>(),
                                         newAddressNameConvertor(session, agent_), nullptr, true),
                       "Name", 200, true, false);
    }
    table->addColumn(createTextColumn(memberAccess<&PingReply::time>()), "Time", 50, true, false);
    table->addColumn(createIntegerColumn(memberAccess<&PingReply::size>(), 10), "Reply Size", 60, true,
                     false);
    table->addColumn(createIntegerColumn(memberAccess<&PingReply::ttl>(), 10), "TTL", 35, true, false);
    table->addColumn(createTextColumn(memberAccess<&PingReply::status>()), "Status", 120, true, false);
    table->addDeviceAddressField(memberAccess<&PingReply::address>());
    if (Table* widget = frame_.table()) {
      widget->setStrictOrder(true);
      widget->setPreferredRows(5);
    }
  }
  subscribeToolbar(frame_, [this](int item) { onToolbar(item); });
  subscribeClosing(frame_, [this] { stop(); });
  frame_.focusOnActivation(leftForm_);
  if (target_ != 0)
    start();
}

// The timers and reply callbacks hold a bare `this`, so they are dropped before the members go.
PingWindow::~PingWindow() {
  stop();
}

void* PingWindow::getInterface(uint32_t id) {
  return frame_.top() ? frame_.top()->getInterface(id) : nullptr;
}

// Only the table's state is kept; agent, interval, size and TTL are not.
void PingWindow::load(OldMessage const& message) {
  if (ObjectTable* table = frame_.objectTable())
    table->load(message);
}

void PingWindow::save(OldMessage& message) {
  if (ObjectTable* table = frame_.objectTable())
    table->save(message);
}

// The form is loaded again because start() applies it: a view with the old agent would overwrite
// the new one. setInterval() does the same for its value.
void PingWindow::setAgent(uint32_t agent) {
  agent_ = agent;
  if (leftForm_)
    leftForm_->load();
}

void PingWindow::setInterval(uint32_t ms) {
  interval_ = ms;
  if (leftForm_)
    leftForm_->load();
}

void PingWindow::onToolbar(int item) {
  if (item == ToolFrame::startItem)
    start();
  else if (item == ToolFrame::stopItem)
    stop();
  else if (item == ToolFrame::closeItem)
    close();
}

// Stopping first ends the old timer, so two chains of probes can't run side by side, and shows any
// waiting summary before the counters it reads are cleared. If a form refuses its input, the
// window stays stopped with the old rows still listed.
void PingWindow::start() {
  stop();
  transmitted_ = 0;
  received_ = 0;
  sum_ = 0;
  maximum_ = 0;
  // The start value stands for "no reply yet": the first reply's time replaces it, and summary()
  // prints 0 while it is still there.
  minimum_ = noMinimum;
  if (leftForm_ && !leftForm_->apply(false))
    return;
  if (rightForm_ && !rightForm_->apply(false))
    return;
  ++run_;
  frame_.setTitle("Ping " + formatIpv4Address(target_));
  frame_.setRunning(true);
  running_ = true;
  replies_->clear();
  sendProbe();
}

// The timer is armed at sending, so the interval runs from probe to probe. With 1000 ms and an
// agent that takes 3 seconds, about three requests wait in pending_ at once. A probe counts as
// transmitted even without a session.
void PingWindow::sendProbe() {
  ob::message msg = makeProbeRequest(agent_, target_, interval_, packetSize_, ttl_);
  uint32_t serial = ++serial_;
  uint32_t run = run_;
  ref_ptr<IBase> request =
      session_ ? session_->request(
                     msg, [this, serial, run](ob::message const& reply) { onProbeReply(reply, serial, run); })
               : nullptr;
  if (request)
    pending_.push_back(Pending{serial, request});
  timer_ = new Timer(interval_, [this] { tick(); });
  ++transmitted_;
}

// The summary is refreshed here too, so the loss goes up when no reply comes at all.
void PingWindow::tick() {
  if (running_)
    sendProbe();
  refreshSummary();
}

void PingWindow::onProbeReply(ob::message const& reply, uint32_t serial, uint32_t run) {
  // The handle may be what runs this callback: it goes when the callback is done.
  ref_ptr<IBase> answered;
  for (uint32_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].serial == serial) {
      answered = std::move(pending_[i].request);
      pending_.erase(pending_.begin() + i);
      break;
    }
  }
  // stop() raises run_, and start() raises it again after its own stop(). From 4, a start makes it
  // 6 and its probes carry 6; a stop makes it 7, and a late reply to one of them is dropped.
  if (run != run_ || !running_)
    return;
  onReply(reply);
}

// An error reply becomes a row with its text as the status, but it raises neither received_ nor
// the times, so it counts as loss.
void PingWindow::onReply(ob::message const& reply) {
  uint32_t address = reply.get<ob::U32>(probeReplyAddress, 0u);
  ref_ptr<PingReply> row;
  if (!ob::isErrorReply(reply)) {
    uint32_t time = reply.get<ob::U32>(probeReplyTime, 0u);
    uint32_t ttl = reply.get<ob::U32>(probeReplyTtl, 0u);
    uint32_t size = reply.get<ob::U32>(probeReplySize, 0u);
    // A time of 0 is shown as "<1 ms" but enters the sum and the minimum as 0.
    row = new PingReply(address, time == 0 ? string("<1 ms") : formatString("%u ms", time), size, ttl,
                        string());
    ++received_;
    sum_ += time;
    maximum_ = std::max(maximum_, time);
    minimum_ = std::min(minimum_, time);
  } else {
    row = new PingReply(address, string(), 0, 0, ob::replyErrorText(reply));
  }
  // The list follows the newest reply while its last row is in view; a user who scrolled back
  // to an older reply keeps it there.
  Table* widget = frame_.table();
  int count = widget ? widget->displayedCount() : 0;
  // Worked out before the row is added, since that changes the count. With 20 rows and 5 visible,
  // a first row of 14 gives 19 >= 19 and the list follows; a first row of 10 gives 15 and it
  // stays.
  bool follow = widget && (count == 0 || widget->firstShown() + widget->visibleRows() >= count - 1);
  [[maybe_unused]] bool added = replies_->add(row);
  if (follow)
    widget->showItem(row->getId());
  refreshSummary();
}

// The share answered is rounded down, so the loss rounds up: 2 of 3 gives 66 and a loss of 34%.
// The cap at transmitted_ keeps the share within 100; above that the unsigned subtraction would
// wrap to a huge number.
string PingWindow::summary() const {
  uint64_t answered = std::min(received_, transmitted_);
  uint64_t loss = transmitted_ ? 100 - answered * 100 / transmitted_ : 0;
  double average = received_ ? double(sum_) / double(received_) : 0.0;
  return formatString("%llu %s, %llu %s, %llu%% %s, %s = %u/%.1f/%u ms", (unsigned long long)transmitted_,
                      "transmitted", (unsigned long long)received_, "received", (unsigned long long)loss,
                      "packet loss", "round trip min/avg/max", minimum_ == noMinimum ? 0u : minimum_, average,
                      maximum_);
}

// Calls made while the timer waits can return at once, because summary() reads the counters when
// it fires.
void PingWindow::refreshSummary() {
  if (transmitted_ == 0 || summaryTimer_)
    return;
  // Once per pass of the loop: replies come in bursts when the server or the agent was slow,
  // and formatting the line for each of them took more time than adding their rows.
  summaryTimer_ = new Timer(0, [this] {
    // Cleared first, so that the next reply can arm a new timer; left set, it would block later
    // refreshes.
    summaryTimer_ = nullptr;
    frame_.setStatus(summary());
  });
}

// May be called when nothing runs, as start(), close() and the destructor do; then it does little
// more than raise run_.
void PingWindow::stop() {
  timer_ = nullptr;
  running_ = false;
  ++run_;
  frame_.setRunning(false);
  pending_.clear();
  // The last replies' summary shows now: the window may be closing.
  if (summaryTimer_) {
    summaryTimer_ = nullptr;
    frame_.setStatus(summary());
  }
}

void PingWindow::close() {
  stop();
  frame_.close();
}

// One window for each address it was opened with; a later change of "To" does not change that key.
// Address 0 opens a window that waits for Start.
void openPing(Session* session, uint32_t address) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || manager->raise("ping", address, true))
    return;
  ref_ptr<PingWindow> window = new PingWindow(session, address);
  manager->add(static_cast<IBase*>(window.get()), "ping", address, window.get());
}
