// The layout dialog: its form over the map's density and quality, the passes over the reduced
// graphs in timer ticks, and the one batch that writes the result.
#include "client/map/LayoutDialog.h"

#include <algorithm>

#include "base/MemberListener.h"
#include "client/map/NetMapWindow.h"
#include "client/panel/PanelWindow.h"
#include "common/confirm/Confirmer.h"
#include "common/convert/NumberConvertors.h"
#include "common/session/Session.h"
#include "drawing/map/MapLinkDrawable.h"
#include "drawing/map/MapNodeDrawable.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/LevelField.h"
#include "gui/window/WindowManager.h"
#include "platform/WinBase.h"
#include "runtime/Ostream.h"

namespace {

// Runs a force layout over a map window's items and sends the new positions to the server.
// openLayoutDialog finds or makes a map's dialog; start() stores the settings, builds the full
// graph and stacks ever smaller reductions on graphs_. onTimer() works that stack from its back:
// it relaxes the last graph, pops it and expands the result into the one below. After the full
// graph, apply() moves and sends the items and close() ends the dialog. A non-empty graphs_ means
// a layout is running, and closed_ keeps later starts and ticks from doing anything.
function<void(string const&)>& layoutTrace() {
  static function<void(string const&)> trace;
  return trace;
}

void traceLine(string const& line) {
  if (layoutTrace())
    layoutTrace()(line);
}

// A 1..100 track select named at its two ends only.
IView* endLabelledField(Session* session, char const* name, uint32_t* variable, char const* left,
                        char const* right) {
  vector<uint32_t> presets;
  vector<string> names;
  for (uint32_t v = 1; v <= 100; ++v) {
    presets.push_back(v);
    // Names and presets run in parallel, one per value: index 0 is value 1 with the left name,
    // index 99 is value 100 with the right one, and the 98 between have empty names.
    names.push_back(v == 1 ? string(left) : v == 100 ? string(right) : string());
  }
  return new TrackSelectComboField(name, variable, session, presets, names,
                                   newIntegerConvertor(10, 1, 100, 0xFFFFFFFFu), 1, 100, false);
}

// Sorting by id makes the result independent of the window's list order. The cast is unchecked, so
// T must be what the list really holds, and the pointers are borrowed from that list.
template <class T>
vector<T*> byElementId(DrawableList& list) {
  vector<T*> out;
  for (ref_ptr<MapElementDrawable> const& d : list)
    out.push_back(static_cast<T*>(d.get()));
  std::sort(out.begin(), out.end(), [](T* a, T* b) { return a->elementId() < b->elementId(); });
  return out;
}

}  // namespace

void LayoutDialog::setTrace(function<void(string const&)> trace) {
  layoutTrace() = std::move(trace);
}

LayoutDialog::LayoutDialog(Session* session, NetMapWindow* window) : session_(session), window_(window) {
  subscriptions_ = createSubscriptionList();
  maps_ = session ? session->getMirror<NetworkMap>() : nullptr;
  NetworkMap* original = window ? window->netMap() : nullptr;
  if (maps_ && original) {
    // The form edits a copy: the mirror's own map changes only by the server's answer.
    ref_ptr<BaseObject> copy = maps_->createObject();
    maps_->copyObject(copy, original);
    map_ = static_cast<NetworkMap*>(copy.get());
  } else {
    // An empty map keeps map_ non-null, since the fields below are bound to its members and
    // start() reads them.
    map_ = new NetworkMap;
  }
  top_ = createTopWindow(nullptr, "Layouter", nullptr, 0, 0, false, Point{});
  if (!top_ || !top_->getWindow())
    return;
  subscriptions_->add(top_->getWindow()->destroyEvent(),
                      makeListener(this, &LayoutDialog::onWindowDestroyed));
  toolbar_ = createToolbar(top_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 6, 5, 5);
    toolbar_->addItem(layoutItem, "Layout", nullptr, nullptr, string());
    toolbar_->addItem(cancelItem, "Cancel", nullptr, nullptr, string());
    toolbar_->setDefaultItem(layoutItem);
    subscriptions_->add(toolbar_->itemEvent(layoutItem), makeListener(this, &LayoutDialog::onLayout));
    subscriptions_->add(toolbar_->itemEvent(cancelItem), makeListener(this, &LayoutDialog::onCancel));
    top_->setRight(toolbar_->getWindow());
  }
  form_ = createForm(top_, map_, false);
  rows_ = MapFormRows(form_);
  rows_.row("Density", endLabelledField(session, "Density", &map_->layoutDensity, "dense", "sparse"));
  rows_.row("Quality", endLabelledField(session, "Quality", &map_->layoutQuality, "less", "more"));
  rows_.row("Progress", createLevelField("Progress", &progress_, 100));
  if (form_) {
    form_->load();
    top_->setCenter(form_);
  }
}

LayoutDialog::~LayoutDialog() = default;

// The dialog answers with its top window's interfaces, so a holder of the plain IBase can reach
// the window.
void* LayoutDialog::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

ref_ptr<MapLayout> LayoutDialog::buildGraph(NetMapWindow* window, bool selectionOnly) {
  ref_ptr<MapLayout> graph = new MapLayout;
  if (!window)
    return graph;
  for (MapNodeDrawable* node : byElementId<MapNodeDrawable>(window->nodes())) {
    NetworkMapElement* e = node->element();
    // Unselected items join the graph as fixed ones, so they stay put but still take part in it.
    if (selectionOnly)
      graph->addNode(e->getId(), int32_t(e->itemX), int32_t(e->itemY), !node->selected);
    else
      graph->addNode(e->getId(), -1, -1, false);
  }
  // Edges name their ends by element id, so the nodes go in first.
  for (MapLinkDrawable* link : byElementId<MapLinkDrawable>(window->links()))
    graph->addEdge(link->elementId(), link->element()->linkFrom, link->element()->linkTo);
  return graph;
}

void LayoutDialog::start(bool selectionOnly) {
  if (closed_ || running())
    return;
  // If the form refuses its values, nothing has been changed yet and the button is still enabled.
  if (form_ && !form_->apply(false))
    return;
  if (toolbar_)
    toolbar_->setItemEnabled(layoutItem, false);
  // The settings are sent before the first step, so cancelling the layout later does not take them
  // back.
  if (maps_)
    (void)maps_->sendCommand(ob::CMD_SETOBJ, nullptr, map_, false);
  passes_ = 1;
  pass_ = 0;
  done_ = 0;
  // Quality 30 gives 3000 steps a pass, which is at least 6 ticks of 500.
  budget_ = map_->layoutQuality * 100;
  // The toolbar button asks for selected items only; with nothing selected this falls back to the
  // whole map.
  bool const onlySelected = selectionOnly && window_ && !window_->selection().empty();
  ref_ptr<MapLayout> graph = buildGraph(window_, onlySelected);
  graph->setSteps(30);
  graph->setRepulsion(100, map_->layoutDensity * 10);
  graph->setAttraction(200, map_->layoutDensity * 10);
  graphs_.push_back(graph);
  while (ref_ptr<MapLayout> reduced = graphs_.back()->reduce()) {
    graphs_.push_back(reduced);
    ++passes_;
  }
  cout << "passes to be done: " << passes_ << '\n';
  traceLine("layout passes " + to_string(passes_));
  // The first tick runs right here, so a short layout can be finished and the dialog closed before
  // start() returns: quality 1 on a graph that does not reduce needs just 100 steps.
  onTimer();
}

void LayoutDialog::onTimer() {
  timer_ = nullptr;
  if (closed_ || graphs_.empty())
    return;
  MapLayout* graph = graphs_.back();
  // A tick runs its share of the budget, or stops early once it has taken about 40 ms; the
  // budget counts the steps actually run, so every pass ends.
  uint32_t const share = std::min(budget_ - done_, stepsPerTick);
  uint64_t const began = GetTickCount64();
  uint32_t ran = 0;
  while (ran < share) {
    (void)graph->relax();
    ++ran;
    // The clock is read after the step, so a tick with steps left runs at least one, however slow
    // it is.
    if (GetTickCount64() - began >= tickMs)
      break;
  }
  graph->normalize(ran);
  lastTick_ = ran;
  done_ += ran;
  uint64_t const whole = uint64_t(budget_) * passes_;
  // With a budget of 3000 and 4 passes, 1500 steps into the second pass give (1500 + 3000) * 100 /
  // 12000 = 37. The sums are 64 bits wide so that the factor 100 cannot overflow them.
  progress_ = whole ? uint32_t((uint64_t(done_) + uint64_t(pass_) * budget_) * 100 / whole) : 100;
  if (form_)
    form_->refresh();
  traceLine("layout progress " + to_string(progress_));
  if (done_ < budget_) {
    // The callback holds a bare pointer to the dialog, so timer_ has to be dropped whenever the
    // dialog closes.
    timer_ = new Timer(0, [this] { onTimer(); });
    return;
  }
  ++pass_;
  done_ = 0;
  // This reference keeps the graph alive after pop_back, for apply() or expandFrom().
  ref_ptr<MapLayout> finished = graphs_.back();
  graphs_.pop_back();
  if (graphs_.empty()) {
    // The order matters: close() clears window_, which apply() needs.
    apply(finished);
    close();
    return;
  }
  graphs_.back()->expandFrom(finished);
  timer_ = new Timer(0, [this] { onTimer(); });
}

void LayoutDialog::apply(MapLayout* graph) {
  Session* s = session_;
  Confirmer* confirmer = s ? s->confirmer() : nullptr;
  AMirror* elements = s ? s->getMirror<NetworkMapElement>() : nullptr;
  if (!confirmer || !elements || !window_ || !graph)
    return;
  vector<MapNodeDrawable*> moved;
  for (MapNodeDrawable* node : byElementId<MapNodeDrawable>(window_->nodes())) {
    uint32_t const id = node->elementId();
    // Items that came to the window after the start are not in the graph and are skipped, as are
    // the fixed ones.
    if (graph->findNode(id) && !graph->isFixed(id))
      moved.push_back(node);
  }
  // A map without items sends no empty batch.
  if (!moved.empty())
    confirmer->begin(nullptr, Confirmer::Done());
  uint32_t sent = 0;
  for (MapNodeDrawable* node : moved) {
    NetworkMapElement* e = node->element();
    int32_t x = 0, y = 0;
    graph->getPosition(e->getId(), &x, &y);
    // Invalidated at the old place here and at the new one after the move, so that both are
    // repainted.
    window_->invalidateItem(node, true);
    // Coordinates are stored unsigned: -5 becomes 4294967291, and the int32_t cast in buildGraph
    // turns it back into -5.
    e->itemX = uint32_t(x);
    e->itemY = uint32_t(y);
    node->placeFromElement();
    node->reset();
    node->prepare();
    // A link between two moved items is prepared twice; the second time both its ends are in
    // place.
    for (MapLinkDrawable* link : node->links())
      link->prepare();
    window_->invalidateItem(node, true);
    confirmer->add(elements, ob::CMD_SETOBJ, e, 0);
    ++sent;
  }
  if (sent)
    confirmer->commitAsk(window_->canvas());
  traceLine("layout sent " + to_string(sent));
}

void LayoutDialog::close() {
  if (closed_)
    return;
  // Set before the window is destroyed, so that a nested close() returns at once.
  closed_ = true;
  timer_ = nullptr;
  graphs_.clear();
  // Destroying the window may release the other references to the dialog, and the lines after it
  // still use members.
  ref_ptr<LayoutDialog> keep = this;
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
  subscriptions_ = nullptr;
  window_ = nullptr;
}

void LayoutDialog::onWindowDestroyed(IEvent*) {
  // However the window goes, a running layout stops and sends nothing more.
  closed_ = true;
  timer_ = nullptr;
  graphs_.clear();
}

LayoutDialog* openLayoutDialog(NetMapWindow* window, bool autoStart) {
  Session* session = window ? window->session() : nullptr;
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager)
    return nullptr;
  // A dialog that is already open is only raised; autoStart has no effect on it.
  if (manager->raise("layout dialog", window->mapId(), true))
    return static_cast<LayoutDialog*>(manager->find("layout dialog", window->mapId()));
  ref_ptr<LayoutDialog> dialog = new LayoutDialog(session, window);
  manager->add(static_cast<IBase*>(dialog.get()), "layout dialog", window->mapId(), dialog.get());
  if (autoStart)
    dialog->start(false);
  return dialog;
}
