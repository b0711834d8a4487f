// NetMapOverview (NetMapOverview.h): fit, marker, cached paint and centring the main view.
#include "client/map/NetMapOverview.h"

#include "base/MemberListener.h"
#include "client/map/NetMapWindow.h"
#include "drawing/Cairo.h"
#include "gui/window/WindowClasses.h"
#include "platform/CairoDc.h"

// Draws the map through the drawer base into an image surface, copies that surface to the canvas
// on WM_PAINT and strokes the marker on top. Changes reach it through invalidate(), which repaints
// from the old picture at once and starts a timer; when that fires, dirty_ makes the next paint
// render anew. The main window reports its visible rectangle through setVisibleRect(), and mouse
// presses go the other way through centreMainOn(). main_ is a plain pointer, so it has to be
// cleared before the main window goes.
NetMapOverview::NetMapOverview(Session* session, IBase* parent, NetMapWindow* main)
    : NetMapDrawer(session, main ? main->mapId() : BaseObject::noId), PanelBase(parent), main_(main) {
  if (!pane())
    return;
  canvas_ = createCanvasWindow(pane(), this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_STATICEDGE, false,
                               true);
  if (!canvas_)
    return;
  constructed_ = true;
  pane()->setCenter(static_cast<IWindow*>(canvas_.get()));
  start();
}

NetMapOverview::~NetMapOverview() {
  dropCache();
}

void NetMapOverview::dropCache() {
  if (cache_)
    cairo_surface_destroy(cache_);
  cache_ = nullptr;
  cacheSize_ = Point{-1, -1};
}

void NetMapOverview::onDestroy() {
  if (released_)
    return;
  released_ = true;
  // Releasing the map and the canvas can drop the last outside reference; hold keeps the object
  // alive until the function returns.
  ref_ptr<NetMapOverview> hold = this;
  main_ = nullptr;
  redraw_ = nullptr;
  releaseMap();
  canvas_ = nullptr;
}

void NetMapOverview::onExtentChanged(Point windowSize, Point extent) {
  int64_t ex = extent.x < 1 ? 1 : extent.x, ey = extent.y < 1 ? 1 : extent.y;
  // The smaller ratio wins so that both sides fit: a 200x100 window over a 1000x400 map gives 20
  // and 25, hence 20 percent. The products are 64-bit because pixels times 100 can overflow 32
  // bits.
  int64_t zx = int64_t(windowSize.x) * 100 / ex, zy = int64_t(windowSize.y) * 100 / ey;
  int64_t z = zx < zy ? zx : zy;
  z = z < 1 ? 1 : z > 100000 ? 100000 : z;
  setZoom(uint32_t(z), Point{});
  setOrigin(Point{});
  updateMarker();
}

void NetMapOverview::setVisibleRect(Rect const& mapRect) {
  visibleMap_ = mapRect;
  updateMarker();
}

void NetMapOverview::updateMarker() {
  Point a = toScreen(visibleMap_.topLeft());
  Point b = toScreen(Point{visibleMap_.right, visibleMap_.bottom});
  // The main window reports its rectangle after every paint; unchanged corners end here, so those
  // paints cost the overview nothing.
  if (a == markerA_ && b == markerB_)
    return;
  markerA_ = a;
  markerB_ = b;
  startRedrawTimer();
  if (canvas_)
    canvas_->invalidate(false);
}

void NetMapOverview::startRedrawTimer() {
  // A queued timer is left running, not restarted, so a steady stream of changes cannot keep
  // postponing the redraw.
  if (redraw_ && redraw_->queued())
    return;
  redraw_ = new Timer(redrawDelayMs, [this] {
    ref_ptr<NetMapOverview> hold = this;
    redraw_ = nullptr;
    dirty_ = true;
    if (canvas_)
      canvas_->invalidate(false);
  });
}

void NetMapOverview::invalidate(Rect const&) {
  startRedrawTimer();
  if (canvas_)
    canvas_->invalidate(false);
}

void NetMapOverview::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(canvas_->getHandle(), &ps);
  if (!dc)
    return;
  setOrigin(Point{});
  Point size = canvas_->getClientRect().size();
  // At least 1x1, so that a collapsed pane still gets a surface with pixels.
  size = Point{size.x - 2, size.y - 2}.max(1, 1);
  if (!cache_ || size != cacheSize_) {
    dropCache();
    cacheSize_ = size;
    cache_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
    dirty_ = true;
  }
  if (dirty_) {
    setVisibleSize(size);
    cairo_t* cr = createCairo(cache_);
    render(cr, size);
    cairo_destroy(cr);
    cairo_surface_flush(cache_);
    dirty_ = false;
    ++renders_;
  }
  if (cairo_t* window = platform::cairoForDc(dc)) {
    cairo_save(window);
    cairo_set_source_surface(window, cache_, 0, 0);
    cairo_paint(window);
    if (markerA_ != markerB_) {
      // The half pixel puts the 1-wide line on pixel centres, which keeps it sharp: corners at x
      // 10 and 60 stroke exactly columns 9 and 59.
      Point a = markerA_.min(markerB_), b = markerA_.max(markerB_);
      cairo_set_source_rgb(window, 0, 0, 0);
      cairo_set_line_width(window, 1);
      cairo_rectangle(window, a.x - 1 + 0.5, a.y - 1 + 0.5, b.x - a.x, b.y - a.y);
      cairo_stroke(window);
    }
    cairo_restore(window);
  }
  EndPaint(canvas_->getHandle(), &ps);
}

void NetMapOverview::centreMainOn(Point client) {
  if (!main_)
    return;
  // Goes through map units because the two views have different zooms. With the main view at 200
  // percent and 800x600 visible, half is 200x150 units; a press at map point 500,400 wants the
  // corner 300,250, which is origin 600,500. scrollBy() limits it at the map's edges.
  Point at = fromScreen(client);
  Point half = main_->fromScreen(Point{main_->visibleSize().x / 2, main_->visibleSize().y / 2});
  Point corner = main_->toScreen(Point{at.x - half.x, at.y - half.y});
  Point o = main_->origin();
  main_->scrollBy(corner.x - o.x, 0, false);
  main_->scrollBy(corner.y - main_->origin().y, 1, false);
}

bool NetMapOverview::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Messages come while the constructor creates the canvas, before anyone counts the window:
  // a reference taken and dropped then would delete it.
  ref_ptr<NetMapOverview> hold = constructed_ ? this : nullptr;
  *result = 0;
  Point p = Point::fromLParam(lParam);
  switch (msg) {
    case WM_PAINT:
      if (canvas_)
        paint();
      return true;
    case WM_LBUTTONDOWN:
      // Capture keeps the drag's moves coming when the pointer leaves the small pane.
      if (canvas_)
        canvas_->setCapture();
      centreMainOn(p);
      return true;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON)
        centreMainOn(p);
      return true;
    case WM_LBUTTONUP:
      if (canvas_)
        canvas_->releaseCapture();
      return true;
    default:
      return false;
  }
}
