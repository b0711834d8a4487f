// NetMapWindow's tooltips: the element's text as the server expands it, below it the last hour
// of a link's traffic, of a device's services, or a live picture of a submap.
#include "client/map/MapItemMenu.h"
#include "client/map/NetMapWindow.h"
#include "client/tooltip/ElementTooltip.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/chart/ChartLineSet.h"
#include "drawing/chart/ChartStackDrawer.h"
#include "drawing/chart/LineChartDrawer.h"
#include "drawing/chart/UnitChartStack.h"
#include "gui/chart/ChartPane.h"

namespace {

// Builds the tooltip window for whatever lies under the pointer. getTooltip() hit-tests the point,
// creates an ElementTooltip with the text, then sets one extra pane below it according to the kind
// of element, and returns the window with a reference for the caller. Objects that feed the extra
// pane are handed to the tooltip with keep(), since the references here end with their blocks.
constexpr Point mapChartSize{500, 400};
constexpr double mapChartSeconds = 3600;

// The local reference ends on return, so the plain pointer is good only while the pane or the
// tooltip holds the chart.
ChartPane* addChart(ElementTooltip* tooltip, ChartDrawer* drawer) {
  ref_ptr<ChartPane> chart = new ChartPane(tooltip->pane()->getWindow(), drawer, mapChartSize);
  chart->setInterval(mapChartSeconds);
  chart->setScrollbarShown(false);
  tooltip->pane()->setBottom(static_cast<IWindowHandler*>(chart.get()));
  tooltip->setChart(chart);
  return chart;
}

}  // namespace

IWindow* NetMapWindow::getTooltip(Point clientPoint) {
  Session* s = session();
  MapElementDrawable* d = nullptr;
  // Drawables are found in view coordinates, which include the scroll position: client point 30,40
  // with origin 100,0 looks up 130,40. While loading, or outside the visible part, d stays null
  // and no tooltip appears.
  if (!loading() && s && clientPoint.x >= 0 && clientPoint.y >= 0 && clientPoint.x < visible_.x &&
      clientPoint.y < visible_.y)
    d = itemAt(Point{clientPoint.x + origin().x, clientPoint.y + origin().y});
  MapNodeDrawable* node = d && d->kind() == map_kind::node ? static_cast<MapNodeDrawable*>(d) : nullptr;
  // A submap whose map is gone shows no tooltip at all.
  NetworkMap* submap = nullptr;
  if (node && node->itemType() == 2) {
    AMirror* maps = s->getMirror<NetworkMap>();
    submap = maps ? dynamic_cast<NetworkMap*>(maps->find(node->element()->itemID)) : nullptr;
    // Both pointers are cleared: d ends the call just below, and node must not outlive it as a
    // stale match.
    if (!submap)
      d = node = nullptr;
  }
  if (!d) {
    mapActionTrace("tooltip none");
    return nullptr;
  }
  // A dependency's record is the client's own: the server knows no element to expand.
  uint32_t elementId = d->kind() == map_kind::dependency ? BaseObject::noId : d->elementId();
  ref_ptr<ElementTooltip> tooltip = new ElementTooltip(s, canvas_, mapTooltipText(s, d), elementId);
  if (!tooltip->pane()) {
    mapActionTrace("tooltip none");
    return nullptr;
  }
  string pieces = "tooltip text";
  if (d->kind() == map_kind::link) {
    AMirror* links = s->getMirror<Link>();
    Link* link = links ? dynamic_cast<Link*>(links->find(d->element()->linkID)) : nullptr;
    // A link that is not in the mirror, or that keeps no history, gets the text alone.
    if (link && link->history) {
      ref_ptr<TimeChartDrawer> drawer = new TimeChartDrawer(s);
      addChart(tooltip, drawer);
      ref_ptr<ChartLineSet> lines = new ChartLineSet(s, drawer);
      lines->addDataSource(link->txDataSourceID);
      lines->addDataSource(link->rxDataSourceID);
      tooltip->keep(lines);
      pieces += " chart";
    }
  } else if (node && node->itemType() == 0) {
    // The chart pane is added before the services are looked up, so without a service mirror it is
    // still there, only empty.
    ref_ptr<ChartStackDrawer> stack = new ChartStackDrawer(s);
    addChart(tooltip, stack);
    if (AMirror* services = s->getMirror<Service>()) {
      // The filter narrows the session's services to those whose deviceID is this node's item;
      // each one's dataSourceID then supplies a unit of the stack.
      ref_ptr<IObjectFilter> ofDevice =
          filterEquals(memberAccess<&Service::deviceID>(), node->element()->itemID);
      ref_ptr<IEnum> list = filterEnum(services, ofDevice);
      ref_ptr<UnitChartStack> units = new UnitChartStack(s, stack);
      units->setList(list, memberAccess<&Service::dataSourceID>());
      tooltip->keep(units);
    }
    pieces += " stack";
  } else if (submap) {
    // The last argument makes the preview embedded: no toolbar, no overview, and a zoom that
    // starts at Fit.
    ref_ptr<NetMapWindow> preview = new NetMapWindow(s, tooltip->pane(), submap, true);
    tooltip->pane()->setBottom(static_cast<PanelBase*>(preview.get()));
    tooltip->keep(static_cast<IPanel*>(preview.get()));
    pieces += " map";
  }
  // The bottom pane was added after the window was made, so the layout is run again before the
  // window is handed out.
  if (IWindow* w = tooltip->pane()->getWindow())
    w->layout();
  mapActionTrace(pieces);
  // The toolkit takes the window over with the reference counted for it here.
  IWindow* window = static_cast<IWindow*>(tooltip->getInterface(iid::window));
  if (window)
    window->addRef();
  return window;
}
