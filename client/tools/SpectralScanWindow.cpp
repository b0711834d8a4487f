// The spectral scan window: its forms and panels, the start by band, the kept settings, the
// cursor line and the interface choices of the chosen device.
#include "client/tools/SpectralScanWindow.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/Debug.h"
#include "client/field/ObjectRefField.h"
#include "client/panel/PanelWindow.h"
#include "client/router/QenMirrors.h"
#include "client/tools/ToolWindowParts.h"
#include "common/convert/NumberConvertors.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/types/Device.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "drawing/chart/ChartLineStyle.h"
#include "drawing/chart/Gradient.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/GridPane.h"
#include "gui/value/TrackBar.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/InfoViews.h"
#include "gui/view/RadioView.h"
#include "gui/window/WindowManager.h"
#include "platform/WinUser.h"
#include "runtime/Ostream.h"

namespace {

// The interferers as bands over the graph's frequency axis.
class InterfererBands final : public ChartBandSource {
 public:
  explicit InterfererBands(spectral::InterferenceList* list) : list_(list) {}
  IDependee* changed() override { return list_->changed(); }
  void rewind() override { started_ = false; }
  // The first call after rewind() goes to the first entry instead of advancing, so a caller loops
  // with rewind(), then next() before each band. At the end it stays put.
  void next() override {
    if (!started_)
      list_->first();
    else if (!list_->atEnd())
      list_->next();
    started_ = true;
  }
  // Before the first next() no entry has been chosen, so the answer is noChartRange rather than
  // whatever the list stands on.
  ChartRange band() override { return started_ ? list_->range() : noChartRange; }
  string text() override { return list_->text(); }

 private:
  ~InterfererBands() override = default;
  ref_ptr<spectral::InterferenceList> list_;
  bool started_ = false;
};

// The order must match the SpectralBand values, since the chosen position is what band_ holds; the
// null ends the list.
char const* const bandNames[] = {"2.4ghz", "5ghz", "current channel", "other", nullptr};

constexpr double mhz = 1000000;
// All five values are in Hz. Left unchanged, this selection makes start() ask for 2400 to 2500
// MHz.
constexpr SpectralBandRecord initial24 = {2182 * mhz, 2549 * mhz, 2400 * mhz, 2500 * mhz, mhz};
constexpr SpectralBandRecord initial5 = {4800 * mhz, 7000 * mhz, 4800 * mhz, 6000 * mhz, mhz};

// The track field edits a plain vector, so the record is flattened. Code below relies on the
// positions: 0 and 1 are the band's limits, 2 and 3 the selection, 4 the unit.
vector<double> recordVector(SpectralBandRecord const& r) {
  return vector<double>{r.lowest, r.highest, r.from, r.to, r.unit};
}

// The vector must have five elements, as recordVector() makes it; the indexes are not checked.
SpectralBandRecord recordOf(vector<double> const& v) {
  return SpectralBandRecord{v[0], v[1], v[2], v[3], v[4]};
}

uint32_t clampU32(uint32_t v, uint32_t lo, uint32_t hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// A selected range brought inside its band, not inverted; what is not a number keeps the value
// before.
void clampRange(vector<double>& r, double from, double to) {
  // Each end is clamped by itself first and the order is put right last. In the 2182 to 2549 MHz
  // band, from 2600 and to 2500 first give 2549 and 2500; the upper end is then raised to 2549,
  // leaving an empty range rather than an inverted one.
  if (std::isfinite(from))
    r[2] = from < r[0] ? r[0] : from > r[1] ? r[1] : from;
  if (std::isfinite(to))
    r[3] = to < r[0] ? r[0] : to > r[1] ? r[1] : to;
  if (r[3] < r[2])
    r[3] = r[2];
}

// Pairs six positions with six colours, white at the lowest and red at the highest. The caller's
// array must hold at least six values in the drawer's own scale.
Gradient levelGradient(double const* positions) {
  static uint32_t const colors[] = {0xFFFFFFFF, 0xFF4040FF, 0xFF00C0C0, 0xFF40FF40, 0xFFFFFF00, 0xFFFF0000};
  Gradient g;
  for (unsigned i = 0; i < 6; ++i)
    g.addStop(positions[i], colors[i]);
  return g;
}

}  // namespace

// The order matters: the run's callbacks and the interface list come first, then the window,
// forms, tabs and data, and an automatic start last. The range vectors are filled here because the
// forms and the clamping index into them.
SpectralScanWindow::SpectralScanWindow(Session* session, BaseObject* device, uint32_t interfaceId)
    : session_(session),
      range24_(recordVector(initial24)),
      range5_(recordVector(initial5)),
      emptyLine_(new spectral::SpectrumLine(string(), 0, 0)),
      cursorLine_(new spectral::SpectrumLineProxy),
      run_(new spectral::SpectralScanRun(session)) {
  settings_->deviceID = device ? device->getId() : BaseObject::noId;
  settings_->interface = interfaceId;
  // The proxy gets an empty line at once, so the graphs have something to draw before a cursor
  // time is chosen.
  cursorLine_->setInner(emptyLine_);
  devices_ = session ? session->getMirror<Device>() : nullptr;
  // These callbacks hold a bare pointer to the window, which is why the destructor clears them.
  run_->onStateChange = [this] { onRunState(); };
  run_->onScan = [this](unsigned n, int largest) { onScan(n, largest); };
  run_->onNewData = [this] { giveData(); };
  run_->onScale = [this](double secondsPerRow) {
    for (Panels* p : {&all_, &single_}) {
      if (p->waterfall)
        p->waterfall->setScale(secondsPerRow);
    }
  };
  subscriptions_ = createSubscriptionList();
  top_ = createTopWindow(nullptr, "SpectralScan", nullptr, 0, 0, true, Point{});
  // Fills the interface choices for the initial device; later changes come through the device
  // field's listener.
  deviceChanged(settings_->deviceID);
  // Without a window the object stays usable but bare: forms, toolbar, tabs and status bar remain
  // null, and the methods below test for them.
  if (!top_ || !top_->getWindow())
    return;
  title_ = "SpectralScan";
  // Covers a window destroyed by other means than "Close", so a scan doesn't go on without its
  // window.
  subscriptions_->add(top_->getWindow()->destroyEvent(), new tools::FunctionListener([this] { stop(); }));
  static_assert(startItem == 0 && stopItem == 1 && closeItem == 2, "the shared toolbar's items");
  ref_ptr<BorderPane> upper = tools::addStartStopClosePane(
      top_, subscriptions_, &toolbar_, [this] { start(false); }, [this] { stop(); }, [this] { close(); });
  if (upper)
    buildForms(upper);
  tabs_ = createTabbedPane(top_);
  if (tabs_) {
    auto* tabs = static_cast<IWindowHandler*>(tabs_.get());
    // The panels stand directly in the tabs and split panes, which save and load the state of
    // their own children only: inside a plain pane of their own, "Zoom", "Detail" and "Time
    // Representation" came back at their defaults in every new window.
    if (ref_ptr<SplitPane> outer = createSplitPane(tabs)) {
      outer->setSplit(false, 0.7);
      splits_.push_back(outer);
      tabs_->addTab("All", outer);
      // A split pane's children are the first two windows made in it: the waterfall, then the
      // inner split with the density and the graph.
      (void)buildWaterfall(all_, outer);
      if (ref_ptr<SplitPane> inner = createSplitPane(outer)) {
        inner->setSplit(true, 0.5);
        splits_.push_back(inner);
        (void)buildDensity(all_, inner);
        (void)buildGraph(all_, inner);
      }
    }
    // These are second instances of the three views, separate from those in "All", so each has its
    // own toolbar state. A panel that could not be made gets no tab.
    if (IBase* waterfall = buildWaterfall(single_, tabs))
      tabs_->addTab("Waterfall", waterfall);
    if (IBase* density = buildDensity(single_, tabs))
      tabs_->addTab("Density", density);
    if (IBase* graph = buildGraph(single_, tabs))
      tabs_->addTab("Graph", graph);
    top_->setCenter(tabs);
    // Hovering is connected for the "All" waterfall alone; the one in its own tab does not move
    // the cursor line.
    if (all_.waterfall)
      subscriptions_->add(all_.waterfall->pane()->hoverEvent(), new tools::FunctionListener([this] {
                            showCursorLine(all_.waterfall->pane()->hovered().time);
                          }));
  }
  giveData();
  statusBar_ = tools::addToolStatusBar(top_);
  persistence_ = createPersistentDependence(top_, this);
  // Comes last because starting changes the status and the default button, and setStatus() reaches
  // the bar only if it exists already.
  if (interfaceId != BaseObject::noId)
    start(true);
}

// The views are bound to the members by address, so applying a form writes straight into them and
// loadForms() shows them again. The parent must really be a BorderPane, as the cast is unchecked.
void SpectralScanWindow::buildForms(IBase* parent) {
  ref_ptr<GridPane> forms = tools::createTwoFormGrid(static_cast<BorderPane*>(parent));
  if (!forms)
    return;
  SpectralScanSettings* s = settings_;
  scanForm_ = createForm(forms, s, false);
  optionsForm_ = createForm(forms, s, false);
  if (scanForm_) {
    if (session_) {
      // Limits the choices to router-system devices, while the field itself still gets the whole
      // mirror.
      ref_ptr<IEnum> choices = devices_ ? filterEnum(devices_, new tools::RouterSystemDeviceFilter) : nullptr;
      deviceView_ = createObjectRefField("Device", &s->deviceID, session_, devices_, choices);
      scanForm_->addView(deviceView_);
      if (IChoiceView* choice = choiceViewOf(deviceView_))
        subscriptions_->add(choice->changeEvent(), new tools::FunctionListener([this, choice] {
                              deviceChanged(choice->getValue());
                            }));
    }
    scanForm_->addView(createEnumComboView("Interface", &s->interface, interfaceChoices_, false));
    ref_ptr<RadioView> bands = createRadioView("Band", &band_, new ArrayEnum(bandNames), true);
    scanForm_->addView(bands);
    // Views added after addCase() belong to that band, so each band shows its own range. The
    // current channel has no view, as it needs no range.
    if (FormSection* section = scanForm_->addSection(bands)) {
      section->addCase(band24);
      section->addView(createTrackField("Range", &range24_,
                                        new ValueAxisLabelLayout("Hz", false, false, false), session_));
      section->addCase(band5);
      section->addView(
          createTrackField("Range", &range5_, new ValueAxisLabelLayout("Hz", false, false, false), session_));
      section->addCase(bandChannel);
      section->addCase(bandOther);
      section->addView(createRangeView("Range", other_, 10, 100, 10000), "Mhz");
    }
    Form* form = scanForm_;
    // Focus given to the top window is passed on to the scan form, so the keyboard works there
    // directly.
    subscriptions_->add(top_->getWindow()->setFocusEvent(), new tools::FunctionListener([form] {
                          if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
                            SetFocus(window->getHandle());
                        }));
  }
  if (optionsForm_) {
    // The limits of these three fields are repeated in clampSettings(), which covers values that
    // bypass the form; change both together.
    optionsForm_->addView(createIntegerView("Sample Time", &sampleTime_, 10, 1, 20), "ms");
    optionsForm_->addView(createIntegerView("Peak Hold Time", &peakHoldTime_, 10, 0, 60));
    optionsForm_->addView(createIntegerView("Memory Usage Limit", &memoryLimit_, 10, 1, 4000), "MB");
    memoryView_ = createInfoView("Memory Usage", &memoryInUse_, newByteSizeConvertor(), 0, 1);
    optionsForm_->addView(memoryView_);
  }
  loadForms();
}

// The panel is stored only once both its windows exist, so elsewhere a non-null waterfall also
// means a usable pane. The levels rise evenly from -90 to -40, one for each gradient colour.
IBase* SpectralScanWindow::buildWaterfall(Panels& panels, IBase* parent) {
  static double const levels[] = {-90, -80, -70, -60, -50, -40};
  ref_ptr<WaterfallToolbar> waterfall = new WaterfallToolbar(session_, parent);
  if (!waterfall->border() || !waterfall->pane()) {
    cout << "SpectralScanWindow: the waterfall panel could not be made\n";
    return nullptr;
  }
  waterfall->pane()->drawer()->setGradient(levelGradient(levels));
  panels.waterfall = waterfall;
  return waterfall->border();
}

// Works like buildWaterfall(), with gradient positions for shares from 0 to 15 instead of power
// levels.
IBase* SpectralScanWindow::buildDensity(Panels& panels, IBase* parent) {
  static double const shares[] = {0, 3, 6, 9, 12, 15};
  ref_ptr<DensityToolbar> density = new DensityToolbar(session_, parent);
  if (!density->border() || !density->pane()) {
    cout << "SpectralScanWindow: the density panel could not be made\n";
    return nullptr;
  }
  density->pane()->drawer()->setGradient(levelGradient(shares));
  panels.density = density;
  return density->border();
}

// The chart draws the run's own line objects, so start() can clear them and the run refill them
// without rebuilding the graph. Chart and drawer are stored before the pane is tested; graphPane
// is the member that tells whether the panel exists.
IBase* SpectralScanWindow::buildGraph(Panels& panels, IBase* parent) {
  panels.chart = new LineChartDrawer(session_);
  panels.chart->addLine(run_->peakLine(), new LineStyle(0x000000, 80, 0x323232));
  panels.chart->addLine(run_->currentMax(), new LineStyle(0xFFFFFF, 50, 0xC0C0C0));
  panels.chart->addLine(run_->currentAverage(), new LineStyle(0xDCDCDC, 100));
  // Both graphs share this one proxy, so hovering over the "All" waterfall changes the cursor line
  // in the "Graph" tab too.
  panels.chart->addLine(cursorLine_, new LineStyle(0x2626BF, 100));
  panels.graph = new SpectrumDrawer(session_, panels.chart);
  panels.graph->addBands(new InterfererBands(run_->interferers()), new LineStyle(0xC09B5C, 30, 0xFFFFFF));
  ref_ptr<DrawerPane> pane = new DrawerPane(parent, panels.graph);
  if (!pane->getWindow()) {
    cout << "SpectralScanWindow: the graph panel could not be made\n";
    return nullptr;
  }
  panels.graphPane = pane;
  return static_cast<IWindow*>(pane->getWindow());
}

// The run is stopped while its callbacks still work, then they are cleared, so a run still
// referenced elsewhere can't call into a destroyed window.
SpectralScanWindow::~SpectralScanWindow() {
  stop();
  run_->onStateChange = nullptr;
  run_->onScan = nullptr;
  run_->onNewData = nullptr;
  run_->onScale = nullptr;
}

void* SpectralScanWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

SpectralBandRecord SpectralScanWindow::record24() const {
  return recordOf(range24_);
}

SpectralBandRecord SpectralScanWindow::record5() const {
  return recordOf(range5_);
}

// Takes Hz. Any band other than band24 changes the 5 GHz range; the "other" range has its own
// setter in MHz.
void SpectralScanWindow::setBandRange(uint32_t band, double from, double to) {
  clampRange(band == band24 ? range24_ : range5_, from, to);
}

// Stores the values unchecked; start() clamps them. For example, 50 and 20 become 100 and 100.
void SpectralScanWindow::setOtherRange(uint32_t from, uint32_t to) {
  other_[0] = from;
  other_[1] = to;
}

void SpectralScanWindow::loadForms() {
  if (scanForm_)
    scanForm_->load();
  if (optionsForm_)
    optionsForm_->load();
}

// Passing each range its own ends re-clamps it in place. The lower "other" end must be settled
// first because it is the minimum for the upper: 9000 and 500 become 9000 and 9000.
void SpectralScanWindow::clampSettings() {
  if (band_ > bandOther)
    band_ = bandOther;
  clampRange(range24_, range24_[2], range24_[3]);
  clampRange(range5_, range5_[2], range5_[3]);
  other_[0] = clampU32(other_[0], 100, 10000);
  other_[1] = clampU32(other_[1], other_[0], 10000);
  sampleTime_ = clampU32(sampleTime_, 1, 20);
  peakHoldTime_ = clampU32(peakHoldTime_, 0, 60);
  memoryLimit_ = clampU32(memoryLimit_, 1, 4000);
}

// Each read has the current value as its fallback, so a missing key changes nothing. The forms are
// reloaded at the end, after clamping, and so never show a raw stored value.
void SpectralScanWindow::load(OldMessage const& message) {
  band_ = message.getU32("band", band_);
  clampRange(range24_, message.getDouble("range24From", range24_[2]),
             message.getDouble("range24To", range24_[3]));
  clampRange(range5_, message.getDouble("range5From", range5_[2]), message.getDouble("range5To", range5_[3]));
  // MHz kept as doubles: anything not a whole number in range is brought into it.
  double const otherFrom = message.getDouble("rangeOtherFrom", other_[0]);
  double const otherTo = message.getDouble("rangeOtherTo", other_[1]);
  // Bounds the value before the cast, since converting an out-of-range double to uint32_t is
  // undefined in C++. 800.9 becomes 800; -5 becomes 0, which clampSettings() then raises to 100.
  auto wholeMhz = [](double v, uint32_t before) {
    if (!std::isfinite(v))
      return before;
    return v <= 0 ? 0u : v >= 4294967295.0 ? 4294967295u : uint32_t(v);
  };
  other_[0] = wholeMhz(otherFrom, other_[0]);
  other_[1] = wholeMhz(otherTo, other_[1]);
  memoryLimit_ = message.getU32("memoryUsageLimit", memoryLimit_);
  sampleTime_ = message.getU32("sampleTime", sampleTime_);
  peakHoldTime_ = message.getU32("peakHoldTime", peakHoldTime_);
  clampSettings();
  if (tabs_)
    tabs_->load(message);
  loadForms();
}

// Stores the selected ends but not the bands' limits, which are fixed in the code. Device and
// interface are left out too: they come from whoever opens the window.
void SpectralScanWindow::save(OldMessage& message) {
  message.setU32("band", band_);
  message.setDouble("range24From", range24_[2]);
  message.setDouble("range24To", range24_[3]);
  message.setDouble("range5From", range5_[2]);
  message.setDouble("range5To", range5_[3]);
  message.setDouble("rangeOtherFrom", other_[0]);
  message.setDouble("rangeOtherTo", other_[1]);
  message.setU32("memoryUsageLimit", memoryLimit_);
  message.setU32("sampleTime", sampleTime_);
  message.setU32("peakHoldTime", peakHoldTime_);
  if (tabs_)
    tabs_->save(message);
}

// Repeated text is dropped before it reaches the bar or the listener, so the listener hears of
// changes only.
void SpectralScanWindow::setStatus(string const& text) {
  if (text == status_)
    return;
  status_ = text;
  if (statusBar_)
    statusBar_->setText(0, text);
  if (statusListener)
    statusListener(text);
}

void SpectralScanWindow::setTitle(string const& title) {
  title_ = title;
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(title);
}

// Runs once at construction and again whenever the run reports new data. The cursor line is reset
// because its time referred to the earlier recording.
void SpectralScanWindow::giveData() {
  for (Panels* p : {&all_, &single_}) {
    // Each waterfall reads the recording at the level of its own zoom, and follows it.
    if (p->waterfall) {
      spectral::SpectralHistory* history = run_->history();
      p->waterfall->pane()->drawer()->setData(history ? history->createReader().get() : nullptr);
    }
    if (p->density)
      p->density->pane()->drawer()->setData(run_->density());
  }
  showCursorLine(0);
}

void SpectralScanWindow::onRunState() {
  // The default button is the one that makes sense next: "Stop" during a scan, otherwise "Start".
  if (toolbar_)
    toolbar_->setDefaultItem(run_->running() ? stopItem : startItem);
  setStatus(run_->status());
}

void SpectralScanWindow::onScan(unsigned n, int largest) {
  uint64_t const used = run_->history()->memoryInUse();
  // The view shows a 32-bit number, so larger use is capped: 5 GiB reads as 4294967295 rather than
  // wrapping to 1 GiB.
  memoryInUse_ = used > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(used);
  if (memoryView_)
    memoryView_->load();
  if (scanListener)
    scanListener(n, largest);
}

// The earlier scan ends before the forms are read, so a refused form leaves the window stopped. If
// the scan form is refused, the options form is not applied at all.
void SpectralScanWindow::start(bool forced) {
  stop();
  if (!forced && ((scanForm_ && !scanForm_->apply(false)) || (optionsForm_ && !optionsForm_->apply(false))))
    return;
  // A forced start reads no form: what was loaded is brought into the forms' ranges here.
  clampSettings();
  SpectralScanSettings* s = settings_;
  run_->setPeakHoldSeconds(peakHoldTime_);
  run_->setMemoryLimitMb(memoryLimit_);
  memoryInUse_ = 0;
  if (memoryView_)
    memoryView_->load();
  char text[96];
  std::snprintf(text, sizeof text, "%u second peak", peakHoldTime_);
  run_->peakLine()->setTitle(text);
  vector<int8_t> const none;
  // Empty updates blank the three lines, so the last scan's curves don't linger until new data
  // arrives.
  run_->peakLine()->update(0, 0, none);
  run_->currentMax()->update(0, 0, none);
  run_->currentAverage()->update(0, 0, none);
  // The settings object is reused between starts, so the mode must be reset: after a
  // current-channel scan it would still be 3.
  s->mode = 0;
  if (band_ == band24 || band_ == band5) {
    vector<double> const& r = band_ == band24 ? range24_ : range5_;
    // Whole MHz, truncated: 2400.7 MHz goes as 2400.
    s->from = uint32_t(r[2] / mhz);
    s->to = uint32_t(r[3] / mhz);
    std::snprintf(text, sizeof text, "SpectralScanWindow: %s range: %u-%u", band_ == band24 ? "24G" : "5G",
                  s->from, s->to);
    debugLog(text);
  } else if (band_ == bandChannel) {
    // The range is left as the last start set it, and still goes into the request below.
    s->mode = 3;
  } else {
    s->from = other_[0];
    s->to = other_[1];
    std::snprintf(text, sizeof text, "SpectralScanWindow: other range: %u-%u", s->from, s->to);
    debugLog(text);
  }
  // After clamping, the sample time is 1 to 20 ms, so this gives 250 to 5000; the default of 10
  // gives 2500.
  s->sample = sampleTime_ * 250;
  // A device missing from the mirror costs only its name in the title; the scan is still requested
  // by id.
  BaseObject* device = devices_ ? devices_->find(s->deviceID) : nullptr;
  setTitle("Spectral Scan " + (device ? device->name() : string()));
  run_->start(spectral::SpectralScanRequest{s->deviceID, s->interface, s->mode, s->from, s->to, s->sample});
}

// Reached from the button, start(), close(), the destroy event and the destructor, often several
// in a row; the running test makes the repeats do nothing.
void SpectralScanWindow::stop() {
  if (run_ && run_->running())
    run_->stop();
}

void SpectralScanWindow::close() {
  stop();
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

// Time 0, a missing recording, or a scan whose data is not a SpectrumLine all lead to the empty
// line, which clears the cursor curve.
void SpectralScanWindow::showCursorLine(double time) {
  spectral::SpectrumLine* line = nullptr;
  if (time != 0 && run_->history()) {
    run_->history()->seek(time, 0);
    SpectralScans::Scan scan = run_->history()->next();
    line = dynamic_cast<spectral::SpectrumLine*>(scan.data.get());
  }
  spectral::SpectrumLine* shown = line ? line : emptyLine_.get();
  // Skips the change when the same line is already shown, as with repeated hovering outside the
  // recording.
  if (cursorLine_->inner() != shown)
    cursorLine_->setInner(shown);
}

// Only the inner list is exchanged. The combo box stays bound to the same SwitchedEnum, so the
// form need not be rebuilt when the device changes.
void SpectralScanWindow::deviceChanged(uint32_t deviceId) {
  interfaces_ = session_ ? createQenInterfaceMirror(session_, deviceId) : nullptr;
  interfaceChoices_->setInner(interfaces_);
}

// Unlike openScan(), nothing is raised first, so several windows can share one device. A device is
// required because its id is the registration key.
void openSpectralScan(Session* session, BaseObject* device, uint32_t interfaceId) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager || !device)
    return;
  // With an interface given, the constructor has already begun scanning by the time the window is
  // registered.
  ref_ptr<SpectralScanWindow> window = new SpectralScanWindow(session, device, interfaceId);
  manager->add(static_cast<IBase*>(window.get()), "spectral scan", device->getId(), window.get());
}
