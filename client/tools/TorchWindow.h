// TorchWindow: the traffic monitor of one interface of a router-system device. The router runs
// the measurement as a job; the window starts it with the breakdown and filter settings, re-reads
// the job's result rows every second and shows them as a table, pie charts and bar charts.
// Registered as "torch" under the device's id. GUI thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/object/ObjectTable.h"
#include "client/tools/LeftStarts.h"
#include "client/tools/SwitchedEnum.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/chart/DrawerPanes.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"
#include "message/Message.h"

// The job's service path after the device, and its commands.
inline constexpr uint32_t torchService[2] = {45, 5};
inline constexpr uint32_t torchStartCommand = 1;
inline constexpr uint32_t torchStopCommand = 2;

// The job's parameters after the router-object base (whose device id is the monitored device).
class TorchSettings final : public QendrovaObject {
 public:
  uint32_t interface = 0xFFFFFFFF;
  bool byEthProto = true;
  bool byIpProto = true;
  bool byVlan = true;
  bool bySrc = true;
  bool byDst = true;
  bool byPort = true;
  bool byDscp = false;
  bool byCpu = false;
  uint32_t ethProto = 3;
  uint32_t ipProto = 256;
  uint32_t vlan = 0xFFFF;
  uint32_t src[2] = {0, 0};
  uint32_t dst[2] = {0, 0};
  uint32_t port = 0;
  uint32_t dscp = 255;
  uint32_t cpu = 0xFFFFFFFF;
  uint32_t average = 10;
};

class TorchWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  static constexpr int startItem = 0;
  static constexpr int stopItem = 1;
  static constexpr int closeItem = 2;

  // interfaceId other than -1 starts at once without reading the forms (a map link's monitor).
  TorchWindow(Session* session, BaseObject* device, uint32_t interfaceId);

  void* getInterface(uint32_t id) override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  void start(bool forced);
  void stop();
  void close();
  void poll();
  // The reply to the start numbered `start`: the current start's takes the job on; one that
  // Stop (or a later start) left behind brings the id of a job the router started anyway, which
  // gets its stop command now.
  void onStartReply(uint32_t start, ob::message const& reply);
  // The start requests whose reply is awaited only to stop the job it names.
  size_t leftStarts() const { return leftStarts_.size(); }
  // The "Interface" choices become the interfaces of the device.
  void deviceChanged(uint32_t deviceId);

  // Told after each poll's read ended (the sampler, tests).
  void setPollListener(function<void()> listener) { pollListener_ = std::move(listener); }

  TorchSettings* settings() const { return settings_; }
  AMirror* results() const { return results_; }
  Form* generalForm() const { return general_; }
  Form* filterForm() const { return filter_; }
  TabbedPane* mainTabs() const { return tabs_; }
  SwitchedEnum* interfaceChoices() const { return interfaceChoices_; }
  IView* fromView() const { return fromView_; }
  TabbedPane* pieTabs() const { return pieTabs_; }
  TabbedPane* barTabs() const { return barTabs_; }
  ObjectTable* objectTable() const { return objectTable_; }
  size_t pieCount() const { return pies_.size(); }
  size_t barCount() const { return bars_.size(); }
  PiePane* pie(size_t i) const { return pies_[i]; }
  BarPane* bar(size_t i) const { return bars_[i]; }
  string const& status() const { return status_; }
  string const& title() const { return title_; }
  bool running() const { return running_; }
  uint32_t jobId() const { return jobId_; }
  uint32_t polls() const { return polls_; }
  TopWindow* top() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }

 protected:
  ~TorchWindow() override;

 private:
  ob::message command(uint32_t device, uint32_t cmd) const;
  void sendStop(uint32_t device, uint32_t job);
  void buildForms(IBase* parent);
  void buildCharts();
  void setStatus(string const& text);
  void setTitle(string const& title);

  ref_ptr<Session> session_;
  ref_ptr<TorchSettings> settings_ = new TorchSettings;
  ref_ptr<AMirror> results_;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> general_;
  ref_ptr<Form> filter_;
  ref_ptr<AMirror> devices_;
  ref_ptr<AMirror> interfaces_;
  ref_ptr<SwitchedEnum> interfaceChoices_ = new SwitchedEnum;
  ref_ptr<IView> fromView_;
  ref_ptr<TabbedPane> tabs_;
  ref_ptr<ObjectTable> objectTable_;
  ref_ptr<TabbedPane> pieTabs_;
  ref_ptr<TabbedPane> barTabs_;
  vector<ref_ptr<IBase>> pages_;
  vector<ref_ptr<PiePane>> pies_;
  vector<ref_ptr<BarPane>> bars_;
  ref_ptr<StatusBar> statusBar_;
  ref_ptr<Timer> timer_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<IBase> startRequest_;
  LeftStarts leftStarts_;
  ref_ptr<IBase> readSubscription_;
  uint32_t jobId_ = 0xFFFFFFFF;
  // The number of the last start sent.
  uint32_t starts_ = 0;
  uint32_t polls_ = 0;
  bool running_ = false;
  string status_;
  string title_;
  function<void()> pollListener_;
};

// Raises the "torch" window of the device, else opens and registers a new one on the interface
// (-1: none; the window waits for Start).
void openTorch(Session* session, BaseObject* device, uint32_t interfaceId);
