// KorbuWindow: the bandwidth test between two router-system devices. The "From" device runs the
// test against the first address of the "To" device through the server; the window polls the
// running test once a second, charts the transmit and receive rates as two lines and shows the
// latest of each and the test's status. Registered as "korbu" under the from device's id. GUI
// thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/tools/LeftStarts.h"
#include "common/session/Session.h"
#include "drawing/chart/LocalChartData.h"
#include "gui/chart/ChartWindow.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"
#include "message/Message.h"

// The test's service, commands and fields.
inline constexpr uint32_t korbuService = 29;
inline constexpr uint32_t korbuPollCommand = 1;
inline constexpr uint32_t korbuStartCommand = 2;
inline constexpr uint32_t korbuStopCommand = 3;
inline constexpr uint32_t korbuTxRatesField = 1;
inline constexpr uint32_t korbuRxRatesField = 11;
inline constexpr uint32_t korbuStatusField = 20;

class KorbuSettings final : public BaseObject {
 public:
  uint32_t fromDevice = BaseObject::noId;
  uint32_t toDevice = BaseObject::noId;
  uint32_t protocol = 0;
  uint32_t direction = 256;
  bool randomData = false;
  uint32_t fromTxSpeed = 0;
  uint32_t toTxSpeed = 0;
  uint32_t fromTxSize[2] = {1500, 1500};
  uint32_t toTxSize[2] = {1500, 1500};
};

// The last rates in bit/s, kept in 64 bits up to the views.
class KorbuRates final : public BaseObject {
 public:
  uint64_t tx = 0;
  uint64_t rx = 0;
};

class KorbuWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  static constexpr int startItem = 0;
  static constexpr int stopItem = 1;
  static constexpr int closeItem = 2;

  KorbuWindow(Session* session, uint32_t fromDevice, uint32_t toDevice);

  void* getInterface(uint32_t id) override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  void start();
  void poll();
  void stop();
  void close();
  // The replies as they reach the window (public for tests).
  // The reply to the start numbered `start`: the current start's takes the test on; one that Stop
  // (or a close) left behind brings the id of a test the router started anyway, which gets its
  // stop command now.
  void onStartReply(uint32_t start, ob::message const& reply);
  void onPollReply(ob::message const& reply);
  // The start requests whose reply is awaited only to stop the test it names.
  size_t leftStarts() const { return leftStarts_.size(); }

  // Told after each poll reply the window took (the sampler, tests).
  void setPollListener(function<void()> listener) { pollListener_ = std::move(listener); }

  // The status text for a test status (empty for an unknown one).
  static char const* statusText(uint32_t status);

  KorbuSettings* settings() const { return settings_; }
  KorbuRates* rates() const { return rates_; }
  LocalChartData* txSeries() const { return tx_; }
  LocalChartData* rxSeries() const { return rx_; }
  Form* fromForm() const { return fromForm_; }
  Form* toForm() const { return toForm_; }
  string const& status() const { return status_; }
  string const& title() const { return title_; }
  bool running() const { return running_; }
  uint32_t testId() const { return testId_; }
  TopWindow* top() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }

 protected:
  ~KorbuWindow() override;

 private:
  ob::message command(uint32_t device, uint32_t cmd) const;
  void sendStop(uint32_t device, uint32_t test);
  void onPolled(ob::message const& reply);
  void setStatus(string const& text);
  void setTitle(string const& title);
  string deviceName(uint32_t id) const;

  ref_ptr<Session> session_;
  ref_ptr<AMirror> devices_;
  ref_ptr<KorbuSettings> settings_ = new KorbuSettings;
  ref_ptr<KorbuRates> rates_ = new KorbuRates;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> fromForm_;
  ref_ptr<Form> toForm_;
  ref_ptr<Form> txRateForm_;
  ref_ptr<Form> rxRateForm_;
  ref_ptr<LocalChartData> tx_;
  ref_ptr<LocalChartData> rx_;
  ref_ptr<ChartWindow> chart_;
  ref_ptr<StatusBar> statusBar_;
  ref_ptr<Timer> timer_;
  ref_ptr<IBase> startRequest_;
  LeftStarts leftStarts_;
  ref_ptr<IBase> pollRequest_;
  bool running_ = false;
  uint32_t baseTime_ = 0;
  uint32_t testId_ = 0xFFFFFFFF;
  // The number of the last start sent.
  uint32_t starts_ = 0;
  uint32_t rxCount_ = 0;
  uint32_t txCount_ = 0;
  string status_;
  string title_;
  function<void()> pollListener_;
};

// Raises the "korbu" window of the device, else opens and registers a new one testing against
// toDevice (-1: none chosen yet).
void openKorbu(Session* session, BaseObject* device, uint32_t toDevice);
