// The bandwidth test window: its forms, the start, poll and stop commands, the rates and the
// chart's two series.
#include "client/tools/KorbuWindow.h"

#include <utility>

#include "base/Debug.h"
#include "client/field/ObjectRefField.h"
#include "client/panel/PanelWindow.h"
#include "client/tools/ToolWindowParts.h"
#include "client/tools/TxSpeedConvertor.h"
#include "common/convert/NumberConvertors.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "drawing/chart/ChartLineStyle.h"
#include "drawing/chart/LineChartDrawer.h"
#include "gui/layout/GridPane.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/ComboView.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"
#include "gui/view/RadioView.h"
#include "gui/window/WindowManager.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"
#include "platform/WinUser.h"

namespace {

// Runs a bandwidth test as a chain of requests: start() sends the form values to the "From"
// device, onStartReply() takes the test's id from the answer, then poll() and onPollReply() take
// turns until a final status, an error or stop(). `running_` gates the chain, so a reply that
// comes after a stop shows nothing in the window. `startRequest_` tells stop() how to end the
// test: at once by its id, or through leftStarts_ when the id is still on its way. The forms edit
// settings_, so start() applies them before it reads a value.
MapEntry const korbuProtocols[] = {{0, "udp"}, {1, "tcp"}, {0, nullptr}};
MapEntry const korbuDirections[] = {
    {512, "send -->"}, {768, "both <-->"}, {256, "receive <--"}, {0, nullptr}};
MapEntry const korbuSizes[] = {{0, "64"},     {1, "256"},     {2, "512"},       {3, "1024"}, {4, "1500"},
                               {5, "64-512"}, {6, "64-1500"}, {7, "1024-1500"}, {0, nullptr}};

}  // namespace

// The index is the status number of a poll reply, so the order of the texts must stay. Nine texts
// cover 0 to 8; a status of 9 gives the empty string instead of a read past the array. Entries 0
// and 5 are the two onPolled() takes as still going on.
char const* KorbuWindow::statusText(uint32_t status) {
  static char const* const texts[] = {"connecting...",       "can't start test", "can't connect",
                                      "remote peer is busy", "test unsupported", "running...",
                                      "disconnected",        "auth. failed",     "done"};
  return status < sizeof texts / sizeof texts[0] ? texts[status] : "";
}

// Each part is built only if its parent was made, and a missing top window ends the work early,
// which is why the other methods check toolbar_, the forms and chart_ before use. tx_ and rx_ are
// made before that return, so start() and onPolled() use them unchecked.
KorbuWindow::KorbuWindow(Session* session, uint32_t fromDevice, uint32_t toDevice) : session_(session) {
  settings_->fromDevice = fromDevice;
  settings_->toDevice = toDevice;
  devices_ = session ? session->getMirror<Device>() : nullptr;
  subscriptions_ = createSubscriptionList();
  tx_ = new LocalChartData("Tx", "bit/s", 0, 1000);
  rx_ = new LocalChartData("Rx", "bit/s", 0, 1000);
  top_ = createTopWindow(nullptr, "Bandwidth Test", nullptr, 0, 0, true, Point{});
  if (!top_ || !top_->getWindow())
    return;
  title_ = "Bandwidth Test";
  // A window destroyed by another way than the Close item must still end its test, so the stop
  // hangs on the destroy event too.
  subscriptions_->add(top_->getWindow()->destroyEvent(), new tools::FunctionListener([this] { stop(); }));
  ref_ptr<BorderPane> border = createBorderPane(top_, 2, 2);
  if (border)
    top_->setCenter(border);
  toolbar_ = createToolbar(top_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 4, 3, 3);
    toolbar_->addItem(startItem, "Start", nullptr, nullptr, string());
    toolbar_->addItem(stopItem, "Stop", nullptr, nullptr, string());
    toolbar_->addItem(closeItem, "Close", nullptr, nullptr, string());
    toolbar_->setDefaultItem(startItem);
    subscriptions_->add(toolbar_->itemEvent(startItem), new tools::FunctionListener([this] { start(); }));
    // The text is set before stop(), which clears running_. With no test running, a click leaves
    // the last status, such as "done", in the bar.
    subscriptions_->add(toolbar_->itemEvent(stopItem), new tools::FunctionListener([this] {
                          if (running_)
                            setStatus("stopped");
                          stop();
                        }));
    subscriptions_->add(toolbar_->itemEvent(closeItem), new tools::FunctionListener([this] { close(); }));
    top_->setRight(toolbar_->getWindow());
  }
  statusBar_ = tools::addToolStatusBar(top_);
  KorbuSettings* s = settings_;
  ref_ptr<IEnum> choices = devices_ ? filterEnum(devices_, new tools::RouterSystemDeviceFilter) : nullptr;
  ref_ptr<GridPane> forms = border ? createGridPane(border, 6, 6) : nullptr;
  if (forms) {
    forms->setColumns(2);
    fromForm_ = createForm(forms, s, false);
    toForm_ = createForm(forms, s, false);
    border->setTop(forms);
  }
  auto addDevice = [&](Form* form, uint32_t* variable) {
    if (session)
      form->addView(createObjectRefField("Device", variable, session, devices_, choices));
  };
  // Each form under its device's heading: without them the two columns read alike and nothing
  // said which device runs the test.
  vector<uint32_t> const speeds{0,       64000,   128000,   256000,   512000,   1000000,
                                2000000, 5000000, 10000000, 20000000, 50000000, 100000000};
  auto addEnd = [&](Form* form, char const* heading, uint32_t* device, uint32_t* size, uint32_t* speed) {
    form->addView(createHeadingRow(heading, nullptr));
    addDevice(form, device);
    // `size` points at the first of two numbers, the ends of the range, which start() sends as
    // separate fields. The default pair 1500, 1500 is a range of one size.
    form->addView(
        createComboView("Tx Size", size, newRangeConvertor(10, 28, 65535), getMapEntryEnum(korbuSizes)));
    form->addView(
        createTrackSelectConvertorField("Tx Speed", speed, session, newTxSpeedConvertor(), false, speeds));
    // The untitled section after it.
    form->addSeparator();
  };
  if (fromForm_) {
    addEnd(fromForm_, "From", &s->fromDevice, s->fromTxSize, &s->fromTxSpeed);
    fromForm_->addView(createRadioView("Protocol", &s->protocol, getMapEntryEnum(korbuProtocols), true));
    fromForm_->addView(createRadioView("Direction", &s->direction, getMapEntryEnum(korbuDirections), true));
    fromForm_->load();
    Form* form = fromForm_;
    // Focus that lands on the top window is passed on to the "From" form, so the keyboard works in
    // its fields.
    subscriptions_->add(top_->getWindow()->setFocusEvent(), new tools::FunctionListener([form] {
                          if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
                            SetFocus(window->getHandle());
                        }));
  }
  if (toForm_) {
    addEnd(toForm_, "To", &s->toDevice, s->toTxSize, &s->toTxSpeed);
    toForm_->addView(createCheckView("Random Data", &s->randomData));
    toForm_->load();
  }
  ref_ptr<GridPane> rateForms = border ? createGridPane(border, 6, 6) : nullptr;
  if (rateForms) {
    rateForms->setColumns(2);
    txRateForm_ = createForm(rateForms, rates_, false);
    rxRateForm_ = createForm(rateForms, rates_, false);
    if (txRateForm_)
      txRateForm_->addView(createInfoView("Rate", &rates_->tx, newBitrate64Convertor(), 0, 1));
    if (rxRateForm_)
      rxRateForm_->addView(createInfoView("Rate", &rates_->rx, newBitrate64Convertor(), 0, 1));
    border->setBottom(rateForms);
  }
  if (border) {
    ref_ptr<TimeChartDrawer> drawer = new TimeChartDrawer(session);
    drawer->setValueLayout(new ValueAxisLabelLayout("bit/s", true, false, false));
    drawer->addLine(tx_, new LineStyle(0x0000FF, 20));
    drawer->addLine(rx_, new LineStyle(0xFF0000, 20));
    chart_ = new ChartWindow(border, drawer);
    border->setCenter(chart_->border());
  }
  persistence_ = createPersistentDependence(top_, this);
  // With both ends known the test starts at once; with either one missing the window waits for the
  // Start item.
  if (fromDevice != BaseObject::noId && toDevice != BaseObject::noId)
    start();
}

KorbuWindow::~KorbuWindow() {
  stop();
}

void* KorbuWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

// The current value is the default of each read, so a key the message lacks changes nothing. The
// forms are loaded again afterwards: otherwise the next start() would apply their old values over
// the restored ones.
void KorbuWindow::load(OldMessage const& message) {
  settings_->protocol = message.getU32("protocol", settings_->protocol);
  settings_->direction = message.getU32("direction", settings_->direction);
  settings_->randomData = message.getBool("randomData", settings_->randomData);
  if (fromForm_)
    fromForm_->load();
  if (toForm_)
    toForm_->load();
  if (chart_)
    chart_->load(message);
}

// Devices, sizes and speeds are left out, so a restored window keeps those it was opened with.
void KorbuWindow::save(OldMessage& message) {
  message.setU32("protocol", settings_->protocol);
  message.setU32("direction", settings_->direction);
  message.setBool("randomData", settings_->randomData);
  if (chart_)
    chart_->save(message);
}

void KorbuWindow::setStatus(string const& text) {
  status_ = text;
  if (statusBar_)
    statusBar_->setText(0, text);
}

void KorbuWindow::setTitle(string const& title) {
  title_ = title;
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(title);
}

string KorbuWindow::deviceName(uint32_t id) const {
  BaseObject* device = devices_ ? devices_->find(id) : nullptr;
  return device ? device->name() : string();
}

// The device id sits inside the SYS_TO path, ahead of the service number, so the same command can
// go to whichever device is named. Start, poll and stop all go to the "From" device, the one that
// runs the test.
ob::message KorbuWindow::command(uint32_t device, uint32_t cmd) const {
  ob::message msg;
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, 78, device, korbuService});
  msg.set<ob::U32>(ob::SYS_CMD, cmd);
  return msg;
}

// A second call during a test does nothing. Until running_ is set below, each return leaves the
// window idle, with no request sent and the Start item still the default.
void KorbuWindow::start() {
  if (running_)
    return;
  Config* config = session_ ? session_->getConfig() : nullptr;
  baseTime_ = config ? config->getServerTime() : 0;
  txCount_ = 0;
  rxCount_ = 0;
  // A form that refuses its input ends the start here. "From" is applied first, and if it refuses,
  // "To" is not applied.
  if ((fromForm_ && !fromForm_->apply(false)) || (toForm_ && !toForm_->apply(false)))
    return;
  KorbuSettings const* s = settings_;
  auto* to = devices_ ? dynamic_cast<DeviceFields*>(devices_->find(s->toDevice)) : nullptr;
  if (!to || to->addresses.empty() || !session_) {
    // Nothing to test against: the window stays idle and says why. While "To" holds no device its
    // list shows the first device (marked as not chosen), so the text names what is missing.
    if (!to)
      setStatus("choose the \"To\" device to test against");
    else
      setStatus(to->name() + " has no address to test against");
    return;
  }
  // Set before the request goes out, since onStartReply() ignores the reply of a test that is not
  // running.
  running_ = true;
  if (toolbar_)
    toolbar_->setDefaultItem(stopItem);
  setTitle("Bandwidth Test " + deviceName(s->fromDevice) + " - " + deviceName(s->toDevice));
  ob::message msg = command(s->fromDevice, korbuStartCommand);
  msg.set<ob::U32>(30, to->addresses[0]);
  msg.set<ob::String>(33, to->user);
  msg.set<ob::String>(34, to->pwd);
  msg.set<ob::U32>(31, s->protocol);
  msg.set<ob::U32>(32, s->direction);
  msg.set<ob::Bool>(40, s->randomData);
  msg.set<ob::U32>(36, s->fromTxSpeed);
  msg.set<ob::U32>(37, s->toTxSpeed);
  msg.set<ob::U32>(41, s->fromTxSize[0]);
  msg.set<ob::U32>(42, s->fromTxSize[1]);
  msg.set<ob::U32>(43, s->toTxSize[0]);
  msg.set<ob::U32>(44, s->toTxSize[1]);
  // The previous test's id is dropped here; polling begins only after the reply has brought the
  // new one.
  testId_ = BaseObject::noId;
  uint32_t start = ++starts_;
  // The reply holds the window: a start left behind by a close still gets its test stopped.
  ref_ptr<KorbuWindow> self = this;
  startRequest_ =
      session_->request(msg, [self, start](ob::message const& reply) { self->onStartReply(start, reply); });
  // The series keep the points of earlier tests. The gap parts them from this test's points, which
  // begin at a new baseTime_.
  tx_->addGap();
  rx_->addGap();
}

// The number tells replies apart. After start 1, Stop and start 2, the reply to 1 differs from
// starts_ and goes to leftStarts_, which stops that test. After start 1 and Stop alone the numbers
// still match, but startRequest_ is empty, since stop() moved it away, and the reply takes the
// same path.
void KorbuWindow::onStartReply(uint32_t start, ob::message const& reply) {
  if (start != starts_ || !startRequest_) {
    [[maybe_unused]] bool left =
        leftStarts_.answer(start, reply, [this](uint32_t device, uint32_t job) { sendStop(device, job); });
    return;
  }
  // Moved out before any stop() below: with startRequest_ still set, stop() would keep the request
  // for a reply that has already come. The local holds the handle until this callback ends.
  ref_ptr<IBase> answered = std::move(startRequest_);
  if (!running_)
    return;
  if (ob::isErrorReply(reply)) {
    setStatus(ob::replyErrorText(reply));
    stop();
    return;
  }
  if (!reply.has<ob::U32>(ob::STD_ID)) {
    setStatus("the test has no id");
    stop();
    return;
  }
  testId_ = reply.get<ob::U32>(ob::STD_ID);
  poll();
}

// Only onPolled() arms the timer, after a reply that says the test goes on, so a slow answer
// delays the next poll rather than letting polls pile up.
void KorbuWindow::poll() {
  timer_ = nullptr;
  if (!running_ || !session_)
    return;
  debugLog(string("KorbuWindow: ") + "onTimer");
  ob::message msg = command(settings_->fromDevice, korbuPollCommand);
  msg.set<ob::U32>(ob::STD_ID, testId_);
  pollRequest_ = session_->request(msg, [this](ob::message const& reply) { onPollReply(reply); });
}

void KorbuWindow::onPollReply(ob::message const& reply) {
  // onPolled() may call stop(), which clears pollRequest_; the local keeps the handle alive until
  // the callback is done.
  ref_ptr<IBase> answered = std::move(pollRequest_);
  if (!running_)
    return;
  onPolled(reply);
  if (pollListener_)
    pollListener_();
}

// An error or a final status ends the polling through stop(), which also sends the stop command.
// The rates in a reply with a final status are not charted.
void KorbuWindow::onPolled(ob::message const& reply) {
  if (ob::isErrorReply(reply)) {
    setStatus(ob::replyErrorText(reply));
    stop();
    return;
  }
  // A reply without the field counts as 0, "connecting...", and polling goes on.
  uint32_t status = reply.get<ob::U32>(korbuStatusField, 0u);
  setStatus(statusText(status));
  if (status != 0 && status != 5) {
    stop();
    return;
  }
  vector<uint64_t> txRates = reply.get<ob::U64Array>(korbuTxRatesField, vector<uint64_t>());
  vector<uint64_t> rxRates = reply.get<ob::U64Array>(korbuRxRatesField, vector<uint64_t>());
  // A reply may bring several rates: all go to the chart, and the last is the one shown. An empty
  // array leaves the shown rate as it was.
  if (!txRates.empty())
    rates_->tx = txRates[txRates.size() - 1];
  if (!rxRates.empty())
    rates_->rx = rxRates[rxRates.size() - 1];
  if (txRateForm_)
    txRateForm_->load();
  if (rxRateForm_)
    rxRateForm_->load();
  // Each rate takes the next second after baseTime_, whenever its reply came. With a base of 1000,
  // a first reply of three rates gives points at 1001, 1002 and 1003, and the next reply goes on
  // at 1004. Tx and Rx count separately, so a shorter array in one does not shift the other.
  for (uint64_t rate : txRates)
    tx_->add(double(baseTime_) + double(++txCount_), double(rate));
  for (uint64_t rate : rxRates)
    rx_->add(double(baseTime_) + double(++rxCount_), double(rate));
  timer_ = new Timer(1000, [this] { poll(); });
}

// Safe to repeat: the toolbar, the destroy event, the destructor and the error paths all come
// here, and only the first call after a start sends or keeps anything.
void KorbuWindow::stop() {
  if (!running_)
    return;
  running_ = false;
  if (toolbar_)
    toolbar_->setDefaultItem(startItem);
  pollRequest_ = nullptr;
  timer_ = nullptr;
  if (startRequest_) {
    // Stopped before the start's reply: the router starts the test all the same and would go on
    // filling the link, and the stop would have named the previous test (or none). The reply's
    // id gets the stop instead.
    leftStarts_.keep(starts_, settings_->fromDevice, std::move(startRequest_));
    return;
  }
  sendStop(settings_->fromDevice, testId_);
}

// The answer is not waited for, so a closing window can send this as its last act. Without a
// session or messenger nothing is sent.
void KorbuWindow::sendStop(uint32_t device, uint32_t test) {
  ob::message msg = command(device, korbuStopCommand);
  msg.set<ob::U32>(ob::STD_ID, test);
  if (ob::ZorvMessenger* messenger = session_ ? session_->messenger() : nullptr) [[maybe_unused]]
    ref_ptr<ob::MessengerHandler> none = messenger->send(msg);
}

void KorbuWindow::close() {
  stop();
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

// The key is the "From" device alone: if its window is already open, that one is raised and
// toDevice is not used.
void openKorbu(Session* session, BaseObject* device, uint32_t toDevice) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || !device || manager->raise("korbu", device->getId(), true))
    return;
  ref_ptr<KorbuWindow> window = new KorbuWindow(session, device->getId(), toDevice);
  manager->add(static_cast<IBase*>(window.get()), "korbu", device->getId(), window.get());
}
