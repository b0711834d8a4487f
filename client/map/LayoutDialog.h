// LayoutDialog: "Layouter" of a map window. It lays the map's items out with the force model of
// MapLayout: the graph is reduced to its core, each pass runs the map's quality x 100 force steps
// in timer ticks (at most 500 steps and about 40 ms a tick, so the window stays responsive) from
// the most reduced graph back to the full one, and the result goes to the server as one batch.
// Closing the dialog stops a running layout without sending anything. Registered as ("layout
// dialog", map id): one per map. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/map/MapFormRows.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/map/MapLayout.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/window/TopWindowFrame.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class NetMapWindow;
class Session;

class LayoutDialog final : public RefCountedAs<IBase> {
 public:
  static constexpr int layoutItem = 1;
  static constexpr int cancelItem = 2;
  // The most steps one tick runs, and the time after which it stops early.
  static constexpr uint32_t stepsPerTick = 500;
  static constexpr uint32_t tickMs = 40;

  LayoutDialog(Session* session, NetMapWindow* window);

  void* getInterface(uint32_t id) override;

  // Lays the map out: with selectionOnly and a selection, only the selected items move.
  void start(bool selectionOnly);
  // One tick of the running layout (the timer runs it; tests may too).
  void onTimer();
  void close();

  bool running() const { return !graphs_.empty(); }
  bool closed() const { return closed_; }
  uint32_t passes() const { return passes_; }
  uint32_t budget() const { return budget_; }
  uint32_t progress() const { return progress_; }
  bool tickQueued() const { return timer_ && timer_->queued(); }
  // The steps the last tick ran.
  uint32_t lastTickSteps() const { return lastTick_; }
  NetworkMap* mapCopy() const { return map_; }
  // The map window it lays out (the one it was opened for); null once closed.
  NetMapWindow* window() const { return window_; }
  Form* form() const { return form_; }
  Toolbar* toolbar() const { return toolbar_; }
  TopWindow* top() const { return top_; }
  vector<string> const& rows() const { return rows_.labels(); }
  // The graph of the map window's items: ascending element ids; in selection-only mode the
  // items keep their places and the unselected are fixed, else every item starts at random.
  static ref_ptr<MapLayout> buildGraph(NetMapWindow* window, bool selectionOnly);

  // Told "layout passes <n>", "layout progress <p>" and "layout sent <k>" as they happen (the
  // sampler's trace); null for none.
  static void setTrace(function<void(string const&)> trace);

 protected:
  ~LayoutDialog() override;

 private:
  void onLayout(IEvent*) { start(true); }
  void onCancel(IEvent*) { close(); }
  void onWindowDestroyed(IEvent*);
  void apply(MapLayout* graph);

  ref_ptr<Session> session_;
  ref_ptr<NetMapWindow> window_;
  ref_ptr<NetworkMap> map_;
  ref_ptr<AMirror> maps_;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> form_;
  MapFormRows rows_{nullptr};
  uint32_t progress_ = 0;
  vector<ref_ptr<MapLayout>> graphs_;
  uint32_t passes_ = 0;
  uint32_t budget_ = 0;
  uint32_t pass_ = 0;
  uint32_t done_ = 0;
  uint32_t lastTick_ = 0;
  ref_ptr<Timer> timer_;
  bool closed_ = false;
};

// Raises the map window's layout dialog, or opens one and registers it; with autoStart a new
// dialog lays the whole map out at once. Answers the dialog (null without a window manager).
LayoutDialog* openLayoutDialog(NetMapWindow* window, bool autoStart);
