// The traceroute window: its form and columns, the probes, the reply rules, finish and stop.
#include "client/tools/TracerouteWindow.h"

#include "base/MemberListener.h"
#include "base/Text.h"
#include "client/field/ObjectRefField.h"
#include "client/panel/PanelWindow.h"
#include "client/tools/DeviceTools.h"
#include "client/tools/ProbeRequest.h"
#include "common/convert/text/AddressText.h"
#include "common/filter/ObjectFilter.h"
#include "common/snmp/AddressNameConvertor.h"
#include "common/types/Device.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/window/WindowManager.h"
#include "message/ReplyStatus.h"

// Builds the window in the order its parts are needed: frame, form, columns, toolbar and closing
// listeners, then the first trace if a target was given. From there the trace drives itself:
// sendProbe() sends one probe, onReply() adds a row and sends the next, until finish().
TracerouteWindow::TracerouteWindow(Session* session, uint32_t target) : session_(session), target_(target) {
  if (!frame_.build(static_cast<IBase*>(this), this, session, "Traceroute", hops_))
    return;
  // The form has no settings object: its views write straight into agent_, target_, packetSize_
  // and timeout_, from which sendProbe() builds each probe.
  form_ = createForm(frame_.formPane(), nullptr, false);
  if (form_) {
    if (session) {
      form_->addView(createObjectRefField("From", &agent_, session, session->getMirror<Device>(),
                                          tools::createAgentChoices(session, false, true)));
    }
    form_->addView(createToolAddressView("To", &target_, session));
    form_->addView(createTrackSelectComboListField("Packet Size", &packetSize_, session, 28, 1500, false,
                                                   vector<uint32_t>{28, 32, 64, 128, 256, 512, 1024, 1500}));
    form_->addView(createTrackSelectEditField("Timeout", &timeout_, session, 10, 10000), "ms");
    form_->load();
    frame_.setFormWidget(form_);
  }
  if (ObjectTable* table = frame_.objectTable()) {
    table->addColumn(createIntegerColumn(memberAccess<&TracerouteHop::hop>(), 10), "Hop", 40, true, false);
    table->addColumn(createIpColumn(memberAccess<&TracerouteHop::address>(), session), "Host", 120, true,
                     false);
    if (session) {
      table->addColumn(createFieldColumn(memberAccess<&TracerouteHop::address>(),
                                         newAddressNameConvertor(session, agent_), nullptr, true),
                       "Name", 200, true, false);
    }
    table->addColumn(createTextColumn(memberAccess<&TracerouteHop::time>()), "Time", 70, true, false);
    table->addDeviceAddressField(memberAccess<&TracerouteHop::address>());
    if (Table* widget = frame_.table())
      widget->setStrictOrder(true);
  }
  subscribeToolbar(frame_, [this](int item) { onToolbar(item); });
  subscribeClosing(frame_, [this] { stop(); });
  frame_.focusOnActivation(form_);
  // Address 0 stands for no target, so the window waits for Start.
  if (target_ != 0)
    start();
}

TracerouteWindow::~TracerouteWindow() {
  stop();
}

void* TracerouteWindow::getInterface(uint32_t id) {
  return frame_.top() ? frame_.top()->getInterface(id) : nullptr;
}

void TracerouteWindow::load(OldMessage const& message) {
  if (ObjectTable* table = frame_.objectTable())
    table->load(message);
}

void TracerouteWindow::save(OldMessage& message) {
  if (ObjectTable* table = frame_.objectTable())
    table->save(message);
}

void TracerouteWindow::setAgent(uint32_t agent) {
  agent_ = agent;
  // Reloading shows the new agent in "From"; otherwise the next start() would apply the old choice
  // from the form over it.
  if (form_)
    form_->load();
}

void TracerouteWindow::onToolbar(int item) {
  if (item == ToolFrame::startItem)
    start();
  else if (item == ToolFrame::stopItem)
    stop();
  else if (item == ToolFrame::closeItem)
    close();
}

void TracerouteWindow::start() {
  // The former trace ends first, so input refused by the form leaves the window stopped with the
  // old hops still listed.
  stop();
  if (form_ && !form_->apply(false))
    return;
  ++trace_;
  frame_.setTitle("Traceroute " + formatIpv4Address(target_));
  frame_.setRunning(true);
  hops_->clear();
  // sendProbe() counts up before it sends, so the first probe goes out with 1.
  ttl_ = 0;
  frame_.setStatus("tracing...");
  sendProbe();
}

void TracerouteWindow::sendProbe() {
  ++ttl_;
  // Hops 1 to 255 are probed. This ends a trace whose target never answers.
  if (ttl_ >= 256) {
    finish();
    return;
  }
  ob::message msg = makeProbeRequest(agent_, target_, timeout_, packetSize_, uint32_t(ttl_));
  // Copied into the callback so that onReply() can tell which trace the probe belonged to.
  uint32_t trace = trace_;
  request_ = session_
                 ? session_->request(msg, [this, trace](ob::message const& reply) { onReply(reply, trace); })
                 : nullptr;
}

void TracerouteWindow::onReply(ob::message const& reply, uint32_t trace) {
  // The handle may be what runs this callback: it goes when the callback is done.
  ref_ptr<IBase> answered = std::move(request_);
  // -1 means no trace is running. The number catches the other case, a reply from an old trace
  // after a new start: if trace 4 was stopped and started again, trace_ is now 7, while ttl_ looks
  // like any running trace.
  if (ttl_ == -1 || trace != trace_)
    return;
  uint32_t address = reply.get<ob::U32>(probeReplyAddress, 0u);
  uint32_t time = reply.get<ob::U32>(probeReplyTime, 0u);
  string status = reply.get<ob::String>(probeReplyStatus, string());
  // A time of 0 is shown as "< 1ms", a time of 12 as "12 ms".
  string timeText = time == 0 ? string("< 1ms") : formatString("%u ms", time);
  bool error = ob::isErrorReply(reply);
  // No error and no status text means the target itself answered: its row is the last.
  if (!error && status.empty()) {
    addHop(address, timeText);
    finish();
    return;
  }
  // A router on the way shows its time. Any other outcome puts its status, or else the error text,
  // in the "Time" column, and the trace still goes on to the next hop.
  if (status == "TTL exceeded")
    addHop(address, timeText);
  else
    addHop(address, !status.empty() ? status : ob::replyErrorText(reply));
  sendProbe();
}

void TracerouteWindow::addHop(uint32_t address, string const& time) {
  // ttl_ is still that of the answered probe, because onReply() adds the row before sendProbe()
  // counts on.
  ref_ptr<TracerouteHop> hop = new TracerouteHop(uint32_t(ttl_), address, time);
  [[maybe_unused]] bool added = hops_->add(hop);
}

void TracerouteWindow::finish() {
  // Marks the window idle, for onReply() to drop replies and for stop() to know there is nothing
  // to finish.
  ttl_ = -1;
  frame_.setStatus("done");
  frame_.setRunning(false);
}

void TracerouteWindow::stop() {
  request_ = nullptr;
  // Raised even when idle, so a reply already on its way can't match a later trace. The status
  // turns to "done" only if a trace was running.
  ++trace_;
  if (ttl_ != -1)
    finish();
}

void TracerouteWindow::close() {
  stop();
  frame_.close();
}

// The window is registered under the address it was opened with; changing "To" afterwards doesn't
// change that key.
void openTraceroute(Session* session, uint32_t address) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || manager->raise("traceroute", address, true))
    return;
  ref_ptr<TracerouteWindow> window = new TracerouteWindow(session, address);
  manager->add(static_cast<IBase*>(window.get()), "traceroute", address, window.get());
}
