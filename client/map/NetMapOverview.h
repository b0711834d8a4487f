// NetMapOverview: a small pane showing a whole network map scaled to fit, with a rectangle
// marking what the main map window shows; pressing or dragging in it moves the main view. It is
// a drawer of the same map with its own mirrors, and paints from a cached picture that is drawn
// again only when its size changed or, after a change of the map, at most once a second.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/panel/PanelBase.h"
#include "drawing/map/NetMapDrawer.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

class NetMapWindow;

class NetMapOverview : public NetMapDrawer, public PanelBase, public IWindowHandler {
 public:
  static constexpr uint32_t redrawDelayMs = 1000;

  NetMapOverview(Session* session, IBase* parent, NetMapWindow* main);

  void addRef() override { NetMapDrawer::addRef(); }
  void release() override { NetMapDrawer::release(); }
  void* getInterface(uint32_t id) override { return PanelBase::getInterface(id); }
  string getTitle() override { return "Overview"; }

  void invalidate(Rect const& area) override;
  void onExtentChanged(Point windowSize, Point extent) override;
  Point getPreferredSize(int widthHint, int heightHint) override { return Point{widthHint, heightHint}; }
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override;

  // The main view's visible rectangle in map units.
  void setVisibleRect(Rect const& mapRect);
  // The main window is going: nothing refers to it any more.
  void forgetMain() { main_ = nullptr; }
  // The marker's corners in the overview's pixels.
  Rect marker() const { return Rect(markerA_.x, markerA_.y, markerB_.x, markerB_.y); }
  Window* canvas() const { return canvas_; }
  bool redrawPending() const { return redraw_ && redraw_->queued(); }
  bool dirty() const { return dirty_; }
  // How often the cached picture was drawn.
  unsigned renders() const { return renders_; }
  // Moves the main view so that the overview's client point is its centre.
  void centreMainOn(Point client);

 protected:
  ~NetMapOverview() override;

 private:
  void updateMarker();
  void startRedrawTimer();
  void paint();
  void dropCache();

  NetMapWindow* main_;
  ref_ptr<Window> canvas_;
  ref_ptr<Subscription> parentGone_;
  cairo_surface_t* cache_ = nullptr;
  Point cacheSize_{-1, -1};
  bool dirty_ = true;
  unsigned renders_ = 0;
  ref_ptr<Timer> redraw_;
  Rect visibleMap_;
  Point markerA_, markerB_;
  bool released_ = false;
  bool constructed_ = false;
};
