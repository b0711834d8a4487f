// The traffic monitor window: its forms, the job's start and stop commands, the once-a-second
// read of the job's rows and the chart pages of the chosen breakdowns.
#include "client/tools/TorchWindow.h"

#include <utility>

#include "client/field/ObjectRefField.h"
#include "client/panel/PanelWindow.h"
#include "client/router/QenMirrors.h"
#include "client/tools/ToolWindowParts.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/NameTables.h"
#include "common/convert/NumberConvertors.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/Mirror.h"
#include "common/object/ArrayEnum.h"
#include "common/types/Device.h"
#include "common/types/QendrovaTorch.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/GridPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "gui/window/WindowManager.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"
#include "platform/WinUser.h"

namespace {

// "any" (its own value) followed by a name table's entries, made once per table.
MapEntry const* withAny(vector<MapEntry>& held, uint32_t anyValue, NameEntry const* names) {
  // The caller's vector doubles as the "done" mark: only the first call fills it, and later calls
  // hand back the same entries whatever anyValue they pass, so each table needs its own vector.
  if (held.empty()) {
    held.push_back({anyValue, "any"});
    // The source table ends at an entry without a name. That end mark is not copied here, so the
    // null entry pushed after the loop has to close the new list.
    for (NameEntry const* e = names; e && e->name; ++e)
      held.push_back(*e);
    held.push_back({0, nullptr});
  }
  // The pointer is taken after the last push_back, since growth would have moved the entries. It
  // stays good while the caller keeps the vector and leaves it unchanged.
  return held.data();
}

MapEntry const* anyOnly(uint32_t value) {
  // Each call keeps a table of its own for the life of the program, because the choices made from
  // it hold a bare pointer. When the outer vector grows it moves the inner ones, and a moved
  // vector keeps its buffer, so pointers returned earlier stay valid.
  static vector<vector<MapEntry>> held;
  held.push_back({{value, "any"}, {0, nullptr}});
  return held.back().data();
}

// One chart page: its title, the row's key field and the key text.
struct TorchPage {
  char const* title;
  MemberAccess key;
  // A maker function rather than a convertor, so that every chart of the page gets a new one.
  IConvertor* (*convertor)();
};

IConvertor* ethKey() {
  return newEnumNumberConvertor(getEthertypeNames(), 16, 0, 0xFFFFFFFF);
}
IConvertor* ipKey() {
  // The range begins at 1, leaving out the 0 that a row holds for a flow without an IP protocol.
  return newEnumNumberConvertor(getIpProtocolNames(), 10, 1, 255);
}
IConvertor* decimalKey() {
  return newIntegerConvertor(10, 0, 0xFFFFFFFF, 0);
}
IConvertor* addressKey() {
  return newIpAddressConvertor(true);
}
IConvertor* portKey() {
  return newEnumNumberConvertor(getServiceNames(), 10, 0, 0xFFFFFFFF);
}

}  // namespace

// The order matters: the settings and the device mirror are filled before the forms that bind to
// them, and the tabs and status bar exist before the first start() uses them. When the top window
// can't be made the constructor ends early, so the other methods test their members for null.
TorchWindow::TorchWindow(Session* session, BaseObject* device, uint32_t interfaceId) : session_(session) {
  settings_->deviceID = device ? device->getId() : BaseObject::noId;
  settings_->interface = interfaceId;
  devices_ = session ? session->getMirror<Device>() : nullptr;
  if (session) {
    // The mirror is only prepared here. It reads nothing until onStartReply() starts it with a job
    // id, and the same mirror then serves every later start of this window.
    ref_ptr<Mirror<QendrovaTorch>> results = new Mirror<QendrovaTorch>;
    results->setMessenger(session->messenger());
    results->setName("Qendrova Torch");
    results->type = "Qendrova Torch";
    results_ = results.get();
  }
  subscriptions_ = createSubscriptionList();
  top_ = createTopWindow(nullptr, "Torch", nullptr, 0, 0, true, Point{});
  if (!top_ || !top_->getWindow())
    return;
  title_ = "Torch";
  // However the window gets destroyed, the router's job is stopped with it. After close() this
  // second stop() finds running_ false and returns.
  subscriptions_->add(top_->getWindow()->destroyEvent(), new tools::FunctionListener([this] { stop(); }));
  static_assert(startItem == 0 && stopItem == 1 && closeItem == 2, "the shared toolbar's items");
  ref_ptr<BorderPane> upper = tools::addStartStopClosePane(
      top_, subscriptions_, &toolbar_, [this] { start(false); }, [this] { stop(); }, [this] { close(); });
  if (upper)
    buildForms(upper);
  tabs_ = createTabbedPane(top_);
  if (tabs_) {
    objectTable_ = new ObjectTable(static_cast<IWindowHandler*>(tabs_.get()), session, nullptr, "Torch");
    ObjectTable* t = objectTable_;
    ref_ptr<IEnum> eth = getEthertypeNames();
    t->addColumn(createEnumNumberColumn(memberAccess<&QendrovaTorch::ethProto>(), eth), "Eth Proto", 50, true,
                 false);
    // A flow without an IP protocol or a VLAN holds 0 there: its cell stays empty, not "0".
    t->addColumn(
        createOptionalEnumNumberColumn(memberAccess<&QendrovaTorch::ipProto>(), getIpProtocolNames()),
        "IP Proto", 40, true, false);
    t->addColumn(createOptionalColumn(memberAccess<&QendrovaTorch::vlan>(),
                                      newIntegerConvertor(10, 0, 0xFFFFFFFF, 0), nullptr, false),
                 "Vlan ID", 40, true, false);
    t->addColumn(createIpColumn(memberAccess<&QendrovaTorch::src>(), session), "Src Address", 90, true,
                 false);
    t->addColumn(createEnumNumberColumn(memberAccess<&QendrovaTorch::sport>(), getServiceNames()), "Src Port",
                 85, true, false);
    t->addColumn(createIpColumn(memberAccess<&QendrovaTorch::dst>(), session), "Dst Address", 90, true,
                 false);
    t->addColumn(createEnumNumberColumn(memberAccess<&QendrovaTorch::dport>(), getServiceNames()), "Dst Port",
                 85, true, false);
    t->addColumn(createIntegerColumn(memberAccess<&QendrovaTorch::dscp>(), 10), "Dscp", 40, true, false);
    t->addColumn(createIntegerColumn(memberAccess<&QendrovaTorch::cpu>(), 10), "Cpu", 40, true, false);
    t->addColumn(createBitrateColumn(memberAccess<&QendrovaTorch::txBytes>()), "Tx Bps", 55, true, false);
    t->addColumn(createBitrateColumn(memberAccess<&QendrovaTorch::rxBytes>()), "Rx Bps", 55, true, false);
    t->addColumn(createIntegerColumn(memberAccess<&QendrovaTorch::txPackets>(), 10), "Tx Pps", 55, true,
                 false);
    t->addColumn(createIntegerColumn(memberAccess<&QendrovaTorch::rxPackets>(), 10), "Rx Pps", 55, true,
                 false);
    // The rows stay in the router's order, and the table asks for room for ten of them.
    if (Table* widget = t->table()) {
      widget->setStrictOrder(true);
      widget->setPreferredRows(10);
    }
    t->addDeviceAddressField(memberAccess<&QendrovaTorch::src>());
    t->addDeviceAddressField(memberAccess<&QendrovaTorch::dst>());
    tabs_->addTab("Table", static_cast<IBase*>(t->getInterface(1)));
    // The two inner tab sets stay empty here; buildCharts() fills them anew at every start from
    // the breakdowns chosen then.
    pieTabs_ = createTabbedPane(static_cast<IWindowHandler*>(tabs_.get()));
    barTabs_ = createTabbedPane(static_cast<IWindowHandler*>(tabs_.get()));
    if (pieTabs_)
      tabs_->addTab("Pie", static_cast<IWindowHandler*>(pieTabs_.get()));
    if (barTabs_)
      tabs_->addTab("Bar", static_cast<IWindowHandler*>(barTabs_.get()));
    top_->setCenter(static_cast<IWindowHandler*>(tabs_.get()));
  }
  statusBar_ = tools::addToolStatusBar(top_);
  persistence_ = createPersistentDependence(top_, this);
  // Starting comes last because start() sets the title, the status text and the default button and
  // fills the chart tabs, and each of these steps is skipped while its member is null.
  if (interfaceId != BaseObject::noId)
    start(true);
  else
    // Opened from the launcher nothing runs until Start: without a word the window gave no sign
    // of how to begin.
    setStatus("choose the interface and press Start");
}

// Both forms edit the one settings_ object, and start(false) applies them before it builds the
// message. The parent must really be a BorderPane, as the cast is not checked.
void TorchWindow::buildForms(IBase* parent) {
  ref_ptr<GridPane> forms = tools::createTwoFormGrid(static_cast<BorderPane*>(parent));
  if (!forms)
    return;
  TorchSettings* s = settings_;
  general_ = createForm(forms, s, false);
  filter_ = createForm(forms, s, false);
  // Each form under its heading.
  if (general_) {
    general_->addView(createHeadingRow("General", nullptr));
    if (session_) {
      ref_ptr<IEnum> choices = devices_ ? filterEnum(devices_, new tools::RouterSystemDeviceFilter) : nullptr;
      fromView_ = createObjectRefField("From", &s->deviceID, session_, devices_, choices);
      IView* from = fromView_;
      general_->addView(from);
      // The interfaces are those of the device "From" shows, following its changes.
      deviceChanged(s->deviceID);
      // The listener keeps a bare pointer to the choice, which belongs to the view held by
      // fromView_. It follows the value shown in the form, before any apply has written it to the
      // settings.
      if (IChoiceView* choice = choiceViewOf(from))
        subscriptions_->add(choice->changeEvent(), new tools::FunctionListener([this, choice] {
                              deviceChanged(choice->getValue());
                            }));
      // The view is given the SwitchedEnum, not the interface mirror itself, so deviceChanged()
      // can exchange the list behind it without building the view again.
      general_->addView(createEnumComboView("Interface", &s->interface, interfaceChoices_, false));
      // The range is in seconds, 1 to 60; start() turns it into milliseconds.
      general_->addView(createTrackSelectComboField("Average", &s->average, session_, 1, 60, false));
    }
    general_->load();
    Form* form = general_;
    subscriptions_->add(top_->getWindow()->setFocusEvent(), new tools::FunctionListener([form] {
                          if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
                            SetFocus(window->getHandle());
                        }));
  }
  if (filter_) {
    filter_->addView(createHeadingRow("Filter", nullptr));
    // Static, so the "any" lists are built for the first window and shared by the later ones, and
    // the pointers given to the combo boxes outlive each form.
    static vector<MapEntry> eth, ip, ports;
    // Each optional view joins two settings: the flag, which start() sends as a breakdown and
    // buildCharts() uses to choose pages, and the value to filter by. The "any" value given here
    // has to equal the default in TorchSettings, so that a new form shows "any".
    filter_->addOptView(
        &s->byEthProto,
        createEnumNumberComboView("Eth Protocol", &s->ethProto,
                                  getMapEntryEnum(withAny(eth, 3, ethertypeTable())), 16, 0, 0xFFFF, false),
        string());
    // "any" is 0xFFFF, outside the accepted 0 to 4095, so a typed VLAN id can't be mistaken for
    // it. The IP protocol (256 against 0 to 255) and Dscp (255 against 0 to 63) follow the same
    // rule.
    filter_->addOptView(
        &s->byVlan,
        createEnumNumberComboView("Vlan ID", &s->vlan, getMapEntryEnum(anyOnly(0xFFFF)), 10, 0, 4095, false),
        string());
    filter_->addOptView(
        &s->byIpProto,
        createEnumNumberComboView("IP Protocol", &s->ipProto,
                                  getMapEntryEnum(withAny(ip, 256, ipProtocolTable())), 10, 0, 255, false),
        string());
    filter_->addOptView(&s->bySrc, createNetworkView("Src Address", s->src, true, false), string());
    filter_->addOptView(&s->byDst, createNetworkView("Dst Address", s->dst, true, false), string());
    // One flag and one value serve both directions: byPort gives a source port page and a
    // destination port page in the charts.
    filter_->addOptView(
        &s->byPort,
        createEnumNumberComboView("Port", &s->port, getMapEntryEnum(withAny(ports, 0, serviceTable())), 10, 0,
                                  0xFFFF, false),
        string());
    filter_->addOptView(
        &s->byDscp,
        createEnumNumberComboView("Dscp", &s->dscp, getMapEntryEnum(anyOnly(255)), 10, 0, 63, false),
        string());
    filter_->addOptView(&s->byCpu,
                        createEnumNumberComboView("Cpu", &s->cpu, getMapEntryEnum(anyOnly(0xFFFFFFFF)), 10, 0,
                                                  0xFFFFFFFF, false),
                        string());
    filter_->load();
  }
}

// Called once while the form is built and again at each change of "From". It touches only the list
// of choices: a running job and settings_->interface stay as they are.
void TorchWindow::deviceChanged(uint32_t deviceId) {
  interfaces_ = session_ ? createQenInterfaceMirror(session_, deviceId) : nullptr;
  interfaceChoices_->setInner(interfaces_);
}

TorchWindow::~TorchWindow() {
  // Covers a window object released without close(); when the job was already stopped this does
  // nothing.
  stop();
}

void* TorchWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void TorchWindow::load(OldMessage const& message) {
  if (tabs_)
    tabs_->load(message);
}

void TorchWindow::save(OldMessage& message) {
  if (tabs_)
    tabs_->save(message);
}

void TorchWindow::setStatus(string const& text) {
  // The text is kept even without a status bar, so status() answers the same either way.
  status_ = text;
  if (statusBar_)
    statusBar_->setText(0, text);
}

void TorchWindow::setTitle(string const& title) {
  title_ = title;
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(title);
}

// Start and stop share this address; for device 7 it is {103, 78, 7, 45, 5}. onStartReply() gives
// the results mirror the same five numbers, so the two places must change together.
ob::message TorchWindow::command(uint32_t device, uint32_t cmd) const {
  ob::message msg;
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, 78, device, torchService[0], torchService[1]});
  msg.set<ob::U32>(ob::SYS_CMD, cmd);
  return msg;
}

void TorchWindow::start(bool forced) {
  // The old job is stopped before the forms are applied: stop() addresses settings_->deviceID, and
  // apply() may replace that with another device, which would then get the stop in place of the
  // one running the job.
  stop();
  // If a form refuses its input the window stays stopped, with the former job already ended. The
  // filter form is not applied when the general one fails.
  if (!forced && ((general_ && !general_->apply(false)) || (filter_ && !filter_->apply(false))))
    return;
  if (toolbar_)
    toolbar_->setDefaultItem(stopItem);
  running_ = true;
  setStatus(string());
  TorchSettings const* s = settings_;
  // The name is only for the title. A device the mirror doesn't hold still gets the start command,
  // and the title is then "Torch " with nothing after it.
  BaseObject* device = devices_ ? devices_->find(s->deviceID) : nullptr;
  setTitle("Torch " + (device ? device->name() : string()));
  ob::message msg = command(s->deviceID, torchStartCommand);
  msg.set<ob::U32>(1, s->interface);
  msg.set<ob::Bool>(107, s->byEthProto);
  msg.set<ob::Bool>(102, s->byIpProto);
  msg.set<ob::Bool>(104, s->byVlan);
  msg.set<ob::Bool>(100, s->bySrc);
  msg.set<ob::Bool>(101, s->byDst);
  msg.set<ob::Bool>(103, s->byPort);
  msg.set<ob::Bool>(108, s->byDscp);
  msg.set<ob::Bool>(109, s->byCpu);
  // The filter values are sent whether or not their flags are set, so an untouched field travels
  // as its "any" value, for instance 256 for the IP protocol.
  msg.set<ob::U32>(8, s->ethProto);
  msg.set<ob::U32>(9, s->ipProto);
  msg.set<ob::U32>(12, s->vlan);
  msg.set<ob::U32>(2, s->src[0]);
  msg.set<ob::U32>(3, s->src[1]);
  msg.set<ob::U32>(5, s->dst[0]);
  msg.set<ob::U32>(6, s->dst[1]);
  msg.set<ob::U32>(10, s->port);
  msg.set<ob::U32>(22, s->dscp);
  msg.set<ob::U32>(23, s->cpu);
  // Seconds become milliseconds: the default 10 is sent as 10000 and the largest choice, 60, as
  // 60000.
  msg.set<ob::U32>(ob::STD_INTERVAL, s->average * 1000);
  // The id of the former job is forgotten before buildCharts() runs below, which would otherwise
  // connect the new charts to the old job's rows.
  jobId_ = BaseObject::noId;
  // The number is copied into the callback, while starts_ moves on with each start; comparing the
  // two tells a late reply from the current one.
  uint32_t start = ++starts_;
  // The reply holds the window: a start left behind by a close still gets its job stopped.
  ref_ptr<TorchWindow> self = this;
  if (session_)
    startRequest_ =
        session_->request(msg, [self, start](ob::message const& reply) { self->onStartReply(start, reply); });
  // The charts are laid out without waiting for the reply, so the pages match the settings just
  // sent. onStartReply() connects them to the rows later.
  buildCharts();
}

void TorchWindow::onStartReply(uint32_t start, ob::message const& reply) {
  // Two cases are late. If start 3 was followed by start 4, the numbers differ. If start 3 was
  // stopped and nothing followed, the numbers agree, but stop() has moved startRequest_ away and
  // it is null.
  if (start != starts_ || !startRequest_) {
    [[maybe_unused]] bool left =
        leftStarts_.answer(start, reply, [this](uint32_t device, uint32_t job) { sendStop(device, job); });
    return;
  }
  // The move does two things: the request stays alive until this callback returns, and
  // startRequest_ becomes null, so the stop() in the error branch doesn't take this answered start
  // for a pending one.
  ref_ptr<IBase> answered = std::move(startRequest_);
  if (!running_)
    return;
  if (ob::isErrorReply(reply)) {
    // stop() leaves the status text alone, so the error stays readable until the next start clears
    // it.
    setStatus(ob::replyErrorText(reply));
    stop();
    return;
  }
  // Set before the mirror starts, since the mirror is given this id and a later stop() sends it to
  // the router.
  jobId_ = reply.get<ob::U32>(ob::STD_ID, BaseObject::noId);
  if (!results_)
    return;
  results_->start(vector<uint32_t>{103, 78, settings_->deviceID, torchService[0], torchService[1]}, false,
                  jobId_);
  if (objectTable_) {
    objectTable_->setSource(results_);
    objectTable_->applyFilters();
  }
  // These charts were made by start() before the job id was known and have had no source until
  // now.
  for (PiePane* pie : pies_)
    pie->drawer()->setSource(results_);
  for (BarPane* bar : bars_)
    bar->drawer()->setSource(results_);
  poll();
}

// Each round drops the timer and makes the next one, so the chain ends by itself once running_ is
// false. Calling it from outside replaces the pending timer and doesn't add a second chain.
void TorchWindow::poll() {
  timer_ = nullptr;
  if (!running_ || !results_)
    return;
  results_->refresh(5);
  // The count goes up before the listener is told, so a listener that reads polls() sees its own
  // read included.
  readSubscription_ = results_->whenRead([this] {
    ++polls_;
    if (pollListener_)
      pollListener_();
  });
  // The second is counted from the request, not from the end of the read: a slow reply doesn't
  // delay the next poll.
  timer_ = new Timer(1000, [this] { poll(); });
}

// May be called at any time and repeatedly: the toolbar, close(), the destroy event, the
// destructor and start() all come here, and only the first call after a start does anything. The
// rows and charts stay on view.
void TorchWindow::stop() {
  if (!running_)
    return;
  running_ = false;
  timer_ = nullptr;
  if (toolbar_)
    toolbar_->setDefaultItem(startItem);
  if (startRequest_) {
    // Stopped before the start's reply: the router starts the job all the same, and the stop
    // would have named the previous job (or none). The reply's id gets the stop instead.
    leftStarts_.keep(starts_, settings_->deviceID, std::move(startRequest_));
    return;
  }
  sendStop(settings_->deviceID, jobId_);
}

// The device is a parameter because a start left behind may belong to another device than the one
// now in settings_.
void TorchWindow::sendStop(uint32_t device, uint32_t job) {
  ob::message msg = command(device, torchStopCommand);
  // The base's fields first: its own object id must not take the job id's place.
  ref_ptr<TorchSettings> fields = new TorchSettings;
  fields->deviceID = device;
  // Naming the base class runs its own writeFields, so the breakdown and filter parameters stay
  // out of the stop message. The new settings object serves only to carry the device id.
  fields->QendrovaObject::writeFields(msg, 5);
  msg.set<ob::U32>(ob::STD_ID, job);
  // The handle that send() returns is let go at once: nothing here waits for the answer to a stop.
  // Without a messenger no message is sent.
  if (ob::ZorvMessenger* messenger = session_ ? session_->messenger() : nullptr) [[maybe_unused]]
    ref_ptr<ob::MessengerHandler> none = messenger->send(msg);
}

void TorchWindow::close() {
  // Stopping comes before destroy(), while the window's controls are still there to be updated.
  stop();
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

// Everything is rebuilt at each start, so pointers and indexes taken from pie() or bar() before it
// no longer hold. Each chosen page adds six pies and two bars: the default flags give seven pages,
// thus 42 pies and 14 bars.
void TorchWindow::buildCharts() {
  pies_.clear();
  bars_.clear();
  pages_.clear();
  if (pieTabs_)
    pieTabs_->removeAllTabs();
  if (barTabs_)
    barTabs_->removeAllTabs();
  TorchSettings const* s = settings_;
  struct Flagged {
    bool on;
    TorchPage page;
  };
  // The order here is the order of the tabs, the same in "Pie" and "Bar".
  Flagged const pages[] = {
      {s->byEthProto, {"Eth Protocol", memberAccess<&QendrovaTorch::ethProto>(), ethKey}},
      {s->byIpProto, {"Ip Protocol", memberAccess<&QendrovaTorch::ipProto>(), ipKey}},
      {s->byVlan, {"Vlan ID", memberAccess<&QendrovaTorch::vlan>(), decimalKey}},
      {s->bySrc, {"Src Address", memberAccess<&QendrovaTorch::src>(), addressKey}},
      {s->byPort, {"Src Port", memberAccess<&QendrovaTorch::sport>(), portKey}},
      {s->byDst, {"Dst Address", memberAccess<&QendrovaTorch::dst>(), addressKey}},
      {s->byPort, {"Dst Port", memberAccess<&QendrovaTorch::dport>(), portKey}},
      {s->byDscp, {"Dscp", memberAccess<&QendrovaTorch::dscp>(), decimalKey}},
      {s->byCpu, {"Cpu", memberAccess<&QendrovaTorch::cpu>(), decimalKey}},
  };
  struct PieValue {
    char const* caption;
    MemberAccess value;
  };
  // With three columns these six fill two rows: total, received and sent bytes above, the same for
  // packets below.
  PieValue const pieValues[] = {{"Total Bytes", memberAccess<&QendrovaTorch::totalBytes>()},
                                {"Rx Bytes", memberAccess<&QendrovaTorch::rxBytes>()},
                                {"Tx Bytes", memberAccess<&QendrovaTorch::txBytes>()},
                                {"Total Packets", memberAccess<&QendrovaTorch::totalPackets>()},
                                {"Rx Packets", memberAccess<&QendrovaTorch::rxPackets>()},
                                {"Tx Packets", memberAccess<&QendrovaTorch::txPackets>()}};
  // The charts get a source here only when a job is known. start() has just reset jobId_, so
  // normally this is null and onStartReply() sets the source.
  IEnum* source = (running_ && jobId_ != BaseObject::noId) ? results_.get() : nullptr;
  for (Flagged const& f : pages) {
    if (!f.on || !pieTabs_ || !barTabs_)
      continue;
    ref_ptr<GridPane> pieGrid = createGridPane(static_cast<IWindowHandler*>(pieTabs_.get()), 2, 2);
    ref_ptr<GridPane> barGrid = createGridPane(static_cast<IWindowHandler*>(barTabs_.get()), 2, 2);
    // A page needs both grids; if one can't be made the page is left out of both tab sets, which
    // keeps their tabs in step.
    if (!pieGrid || !barGrid)
      continue;
    pieGrid->setColumns(3);
    barGrid->setColumns(1);
    for (PieValue const& v : pieValues) {
      ref_ptr<PiePane> pie = new PiePane(session_, pieGrid);
      pie->drawer()->setFields(v.value, f.page.key, f.page.convertor());
      pie->drawer()->setCaption(v.caption);
      if (source)
        pie->drawer()->setSource(source);
      pies_.push_back(pie);
    }
    struct BarSeries {
      char const* caption;
      MemberAccess total, rx, tx;
    };
    BarSeries const series[] = {
        {"Bytes", memberAccess<&QendrovaTorch::totalBytes>(), memberAccess<&QendrovaTorch::rxBytes>(),
         memberAccess<&QendrovaTorch::txBytes>()},
        {"Packets", memberAccess<&QendrovaTorch::totalPackets>(), memberAccess<&QendrovaTorch::rxPackets>(),
         memberAccess<&QendrovaTorch::txPackets>()}};
    for (BarSeries const& b : series) {
      ref_ptr<BarPane> bar = new BarPane(session_, barGrid);
      // The key and its convertor are those of the page's pies, so a flow key is written alike in
      // both kinds of chart.
      bar->drawer()->setKey(f.page.key, f.page.convertor());
      bar->drawer()->setCaption(b.caption);
      bar->drawer()->addItem(b.total, "Total", 0x808080);
      bar->drawer()->addItem(b.rx, "Rx", 0x0000FF);
      bar->drawer()->addItem(b.tx, "Tx", 0xFF0000);
      if (source)
        bar->drawer()->setSource(source);
      bars_.push_back(bar);
    }
    pieTabs_->addTab(f.page.title, pieGrid);
    barTabs_->addTab(f.page.title, barGrid);
    pages_.push_back(ref_ptr<IBase>(pieGrid.get()));
    pages_.push_back(ref_ptr<IBase>(barGrid.get()));
  }
  // Tab 0 is "Table", the first one added, so every start brings the table to the front.
  if (tabs_)
    tabs_->select(0);
}

// When the device already has a window it is only raised: interfaceId is then ignored and a
// running measurement goes on with its own interface.
void openTorch(Session* session, BaseObject* device, uint32_t interfaceId) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || !device || manager->raise("torch", device->getId(), true))
    return;
  ref_ptr<TorchWindow> window = new TorchWindow(session, device, interfaceId);
  manager->add(static_cast<IBase*>(window.get()), "torch", device->getId(), window.get());
}
