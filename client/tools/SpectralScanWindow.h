// SpectralScanWindow: the spectral scan of a wireless interface of a router-system device: forms
// for the device, interface, band and range and the scan's own settings, and the received power
// over frequency as a waterfall, a density picture and a graph of the current, average and peak
// lines with the recognised interferers. Registered as "spectral scan" under the device; every
// open makes a new window. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/tools/SwitchedEnum.h"
#include "client/tools/spectral/SpectralScanRun.h"
#include "client/tools/spectral/SpectrumLineProxy.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "drawing/chart/LineChartDrawer.h"
#include "drawing/chart/SpectrumDrawer.h"
#include "gui/chart/DrawerPanes.h"
#include "gui/chart/SpectralToolbars.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/SplitPane.h"
#include "gui/layout/TabbedPane.h"
#include "gui/view/IView.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"

// The scan request's parameters after the router-object base (whose device id is the device).
class SpectralScanSettings final : public QendrovaObject {
 public:
  uint32_t interface = 0xFFFFFFFF;
  uint32_t mode = 0;  // 0 a frequency range, 3 the current channel
  uint32_t from = 0;  // MHz
  uint32_t to = 0;    // MHz
  uint32_t sample = 0;
};

// The "Band" choices, in the order of its buttons.
enum SpectralBand : uint32_t { band24 = 0, band5 = 1, bandChannel = 2, bandOther = 3 };

// A band's frequencies in Hz as its "Range" track shows them: lowest, highest, selected from,
// selected to, and the display unit.
struct SpectralBandRecord {
  double lowest;
  double highest;
  double from;
  double to;
  double unit;
};

class SpectralScanWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  static constexpr int startItem = 0;
  static constexpr int stopItem = 1;
  static constexpr int closeItem = 2;

  // interfaceId other than -1 starts at once without reading the forms.
  SpectralScanWindow(Session* session, BaseObject* device, uint32_t interfaceId);

  void* getInterface(uint32_t id) override;
  // The kept keys; values outside the forms' ranges are brought into them.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  void start(bool forced);
  void stop();
  void close();
  // The line under the "All" waterfall's cursor at the time (0: none).
  void showCursorLine(double time);
  // The interface choices follow the chosen device.
  void deviceChanged(uint32_t deviceId);

  // The panels of one kind of view: those of the "All" tab and those of their own tabs.
  struct Panels {
    ref_ptr<WaterfallToolbar> waterfall;
    ref_ptr<DensityToolbar> density;
    ref_ptr<LineChartDrawer> chart;
    ref_ptr<SpectrumDrawer> graph;
    ref_ptr<DrawerPane> graphPane;
  };
  Panels const& allPanels() const { return all_; }
  Panels const& singlePanels() const { return single_; }

  // Told of each scan handled (number from 1, largest maximum) and of each status text.
  function<void(unsigned, int)> scanListener;
  function<void(string const&)> statusListener;

  SpectralScanSettings* settings() const { return settings_; }
  spectral::SpectralScanRun* run() const { return run_; }
  spectral::SpectrumLineProxy* cursorLine() const { return cursorLine_; }
  SwitchedEnum* interfaceChoices() const { return interfaceChoices_; }
  Form* scanForm() const { return scanForm_; }
  IView* deviceView() const { return deviceView_; }
  Form* optionsForm() const { return optionsForm_; }
  TabbedPane* mainTabs() const { return tabs_; }
  Toolbar* toolbar() const { return toolbar_; }
  TopWindow* top() const { return top_; }
  string const& status() const { return status_; }
  string const& title() const { return title_; }
  bool running() const { return run_ && run_->running(); }
  uint32_t band() const { return band_; }
  void setBand(uint32_t band) { band_ = band; }
  SpectralBandRecord record24() const;
  SpectralBandRecord record5() const;
  void setBandRange(uint32_t band, double from, double to);
  uint32_t otherFrom() const { return other_[0]; }
  uint32_t otherTo() const { return other_[1]; }
  void setOtherRange(uint32_t from, uint32_t to);
  uint32_t sampleTime() const { return sampleTime_; }
  uint32_t peakHoldTime() const { return peakHoldTime_; }
  uint32_t memoryUsageLimit() const { return memoryLimit_; }
  uint32_t memoryInUse() const { return memoryInUse_; }
  void setSampleTime(uint32_t ms) { sampleTime_ = ms; }
  void setPeakHoldTime(uint32_t s) { peakHoldTime_ = s; }
  void setMemoryUsageLimit(uint32_t mb) { memoryLimit_ = mb; }
  // Both forms show the current values.
  void loadForms();

 protected:
  ~SpectralScanWindow() override;

 private:
  void buildForms(IBase* parent);
  // Each builds its panel in the parent and answers the panel's window, or logs and answers null
  // when its windows could not be made (the panel is then left out).
  IBase* buildWaterfall(Panels& panels, IBase* parent);
  IBase* buildDensity(Panels& panels, IBase* parent);
  IBase* buildGraph(Panels& panels, IBase* parent);
  void giveData();
  void onRunState();
  void onScan(unsigned n, int largest);
  void setStatus(string const& text);
  void setTitle(string const& title);
  void clampSettings();

  ref_ptr<Session> session_;
  ref_ptr<SwitchedEnum> interfaceChoices_ = new SwitchedEnum;
  ref_ptr<AMirror> interfaces_;
  uint32_t band_ = band5;
  vector<double> range24_;
  vector<double> range5_;
  uint32_t other_[2] = {800, 8000};
  ref_ptr<SpectralScanSettings> settings_ = new SpectralScanSettings;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> scanForm_;
  ref_ptr<Form> optionsForm_;
  ref_ptr<IView> deviceView_;
  ref_ptr<IView> memoryView_;
  ref_ptr<AMirror> devices_;
  ref_ptr<TabbedPane> tabs_;
  vector<ref_ptr<SplitPane>> splits_;
  Panels all_;
  Panels single_;
  ref_ptr<StatusBar> statusBar_;
  uint32_t sampleTime_ = 10;
  uint32_t peakHoldTime_ = 10;
  uint32_t memoryInUse_ = 0;
  uint32_t memoryLimit_ = 100;
  ref_ptr<spectral::SpectrumLine> emptyLine_;
  ref_ptr<spectral::SpectrumLineProxy> cursorLine_;
  ref_ptr<spectral::SpectralScanRun> run_;
  string status_;
  string title_;
};

// Opens and registers a new "spectral scan" window of the device on the interface (-1: none; the
// window waits for Start).
void openSpectralScan(Session* session, BaseObject* device, uint32_t interfaceId);
