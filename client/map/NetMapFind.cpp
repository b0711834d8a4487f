// NetMapWindow's find bar: made by the first toggle below the map and dropped by the second or
// by its own close request; each search steps from the last match through the items, then the
// links, in element-id order, without wrapping.
#include <algorithm>

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/map/MapItemMenu.h"
#include "client/map/MapScanStatus.h"
#include "client/map/NetMapWindow.h"
#include "client/object/FindBar.h"
#include "common/types/Device.h"
#include "gui/layout/BorderPane.h"

string mapTooltipText(Session* session, MapElementDrawable* d) {
  if (!d || d->kind() != map_kind::dependency)
    return string();
  auto* dep = static_cast<MapDependencyDrawable*>(d);
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  if (!devices || !dep->parent() || !dep->child())
    return string();
  BaseObject* child = devices->find(dep->child()->element()->itemID);
  BaseObject* parent = devices->find(dep->parent()->element()->itemID);
  if (!child || !parent)
    return string();
  return string(child->name()) + " depends on " + string(parent->name());
}

void NetMapWindow::toggleFindBar() {
  ref_ptr<NetMapWindow> hold = this;
  if (findBar_) {
    closeFindBar();
    return;
  }
  if (!pane() || embedded_)
    return;
  BorderPane* column = bottomColumn();
  if (!column)
    return;
  findBar_ = createFindBar(column, true);
  if (!findBar_) {
    setBottomBar(BottomPlace::find, nullptr);
    return;
  }
  findSubscription_ = subscribe(findBar_, makeListener(this, &NetMapWindow::onFind));
  setBottomBar(BottomPlace::find, static_cast<IBase*>(findBar_.get()));
}

namespace {

// The column of bars below the map: as wide as the map pane gives it. A plain border pane with a
// top and a bottom only asks for its bars' least width, which is 0 for a status bar: the bar
// then had no width at all.
class BarColumn final : public BorderPane {
 public:
  BarColumn() : BorderPane(0, 0) {}
  Point getPreferredSize(int widthHint, int heightHint) override {
    Point size = BorderPane::getPreferredSize(widthHint, heightHint);
    return Point{widthHint > size.x ? widthHint : size.x, size.y};
  }

 private:
  ~BarColumn() override = default;
};

}  // namespace

BorderPane* NetMapWindow::bottomColumn() {
  if (!bottomColumn_ && pane() && !tornDown_) {
    auto* column = new BarColumn;
    bottomColumn_ = madeOrNull<BorderPane>(column, column->createIn(pane()));
    if (bottomColumn_)
      pane()->setBottom(static_cast<IBase*>(bottomColumn_.get()));
  }
  return bottomColumn_;
}

void NetMapWindow::setBottomBar(BottomPlace place, IBase* bar) {
  ref_ptr<BorderPane> column = bottomColumn_;
  if (!column)
    return;
  if (place == BottomPlace::find)
    column->setTop(bar);
  else
    column->setBottom(bar);
  IWindow* columnWindow = static_cast<IWindow*>(column->getInterface(iid::window));
  // The column goes with its last bar: the canvas takes the room back.
  bool const findShown = place == BottomPlace::find ? bar != nullptr : findBar_ != nullptr;
  bool const statusShown =
      place == BottomPlace::scanStatus ? bar != nullptr : scanStatus_ && scanStatus_->statusBar();
  if (!findShown && !statusShown) {
    bottomColumn_ = nullptr;
    if (pane())
      pane()->setBottom(nullptr);
    if (columnWindow)
      columnWindow->destroy();
  } else if (columnWindow) {
    columnWindow->layout();
  }
  if (IWindow* w = paneWindow())
    w->layout();
}

void NetMapWindow::closeFindBar() {
  if (!findBar_)
    return;
  ref_ptr<FindBar> bar = findBar_;
  findBar_ = nullptr;
  findSubscription_ = nullptr;
  setBottomBar(BottomPlace::find, nullptr);
  if (IWindow* w = static_cast<IWindow*>(bar->getInterface(iid::window)))
    w->destroy();
}

void NetMapWindow::onFind(FindEvent* request) {
  ref_ptr<NetMapWindow> hold = this;
  FindSettings* settings = request->settings();
  if (settings->closeRequested) {
    settings->closeRequested = false;
    closeFindBar();
    return;
  }
  // The candidates: the items in ascending element-id order, then the links.
  auto byId = [](MapElementDrawable* a, MapElementDrawable* b) { return a->elementId() < b->elementId(); };
  vector<MapElementDrawable*> items, links;
  for (ref_ptr<MapElementDrawable> const& d : nodes())
    items.push_back(d.get());
  for (ref_ptr<MapElementDrawable> const& d : this->links())
    links.push_back(d.get());
  std::sort(items.begin(), items.end(), byId);
  std::sort(links.begin(), links.end(), byId);
  vector<MapElementDrawable*> all = items;
  for (MapElementDrawable* l : links)
    all.push_back(l);
  int64_t n = int64_t(all.size());
  // A current item gone from the map counts as none.
  int64_t at = -1;
  for (int64_t i = 0; i < n && findCurrent_; ++i) {
    if (all[size_t(i)] == findCurrent_.get())
      at = i;
  }
  bool backward = settings->backward;
  int64_t i = at < 0 ? (backward ? n - 1 : 0) : (backward ? at - 1 : at + 1);
  TextFinder finder(*settings);
  Session* s = session();
  for (; i >= 0 && i < n && !loading(); i += backward ? -1 : 1) {
    MapElementDrawable* d = all[size_t(i)];
    bool match = (settings->findInLabels && finder.matches(d->getText())) ||
                 (settings->findInTooltips && finder.matches(mapTooltipText(s, d)));
    if (!match)
      continue;
    findCurrent_ = d;
    vector<ref_ptr<MapElementDrawable>> one;
    one.push_back(ref_ptr<MapElementDrawable>(d));
    replaceSelection(one);
    onSelectionChanged();
    raise(d);
    invalidateItem(d, false);
    centreOn(d);
    settings->status = FindSettings::statusNone;
    mapActionTrace("find 0");
    return;
  }
  findCurrent_ = nullptr;
  settings->status = FindSettings::statusNotFound;
  mapActionTrace("find 2");
}
