// PanelView: building the tree from the mirrors and keeping it in step, the workspace's places,
// buttons as panel commands, shown objects, dragged collections, and the canvas.
#include "client/panel/PanelView.h"

#include "base/LogText.h"
#include "base/MemberListener.h"
#include "base/OldMessage.h"
#include "base/Subscription.h"
#include "client/panel/AllObjects.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelSplit.h"
#include "client/panel/ViewRegistry.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/session/Session.h"
#include "gui/draw/Brush.h"
#include "gui/draw/DC.h"
#include "gui/draw/Font.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/BorderPane.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/Persistent.h"
#include "gui/window/Window.h"
#include "gui/window/WindowClasses.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

using namespace paneltree;

namespace {

// Panel command fields.
constexpr uint32_t fieldElement = 0x100408;
constexpr uint32_t fieldSplitType = 0x100409;
constexpr uint32_t fieldExistingFirst = 0x10040a;
constexpr uint32_t fieldObject = 0x10040b;
constexpr uint32_t dropCursorId = 2040;
// Posted to the canvas by the server's changes: a burst of notifications is laid out and painted
// once, when the burst has been read, instead of once per element.
constexpr UINT redrawMessage = WM_APP + 0x72;
// The workspace's shares: the left column a fifth of the width, the contents list 70 % of it.
constexpr uint32_t workspaceColumnShare = 20000;
constexpr uint32_t workspaceContentsShare = 70000;
// A tree deeper than this comes from damaged elements (a split naming its own ancestor): the
// rest is shown as empty leaves instead of recursing without end.
constexpr int deepestTree = 64;
char const loadingText[] = "Loading...";

// The view whose createPanelFor runs (innermost first): a nested view made meanwhile learns which
// panels it sits inside, so that no panel is shown inside itself however deep.
vector<PanelView*> viewsCreatingPanels;

// A panel command awaiting its reply; dropping the handle withdraws the reply's callback.
struct PendingCommand : RefCounted {
  ref_ptr<IBase> handle;
};

// The result carries no reference yet, so a caller puts it into a ref_ptr at once. Both children
// are still unset. Type 0 puts the first child to the left of the second, type 1 puts it above, as
// the workspace constructor uses them.
PanelSplit* newSplit(IPanelTreeOwner* owner, uint32_t splitType, uint32_t share) {
  auto* split = new PanelSplit(owner);
  split->element()->split = true;
  split->element()->splitType = splitType;
  split->element()->splitShare = share;
  return split;
}

void fillRect(DC* dc, Rect const& r, Color color) {
  ref_ptr<Brush> brush = createSolidBrush(color);
  if (brush)
    dc->fillRect(r, brush);
}

// Every split of the tree, in tree order.
void collectSplits(PanelNode* node, vector<PanelSplit*>& splits) {
  // The cast also fails for a null node, so an unset child ends the recursion just as a leaf does.
  // A split is pushed before the splits below it.
  auto* split = dynamic_cast<PanelSplit*>(node);
  if (!split)
    return;
  splits.push_back(split);
  collectSplits(split->first(), splits);
  collectSplits(split->second(), splits);
}

bool sameBytes(vector<uint8_t> const& a, vector<uint8_t> const& b) {
  if (a.size() != b.size())
    return false;
  for (uint32_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i])
      return false;
  }
  return true;
}

}  // namespace

// The index is the button number. Button 2 gives {1, 1, false}: command 1, split type 1, the
// existing panel second, so the new leaf lands above it. An index outside the table gives command
// 0, which sendPanelCommand drops just like the gap's entry.
PanelCommand PanelView::commandForButton(int button) {
  static constexpr PanelCommand table[buttonCount] = {
      {1, 0, false}, {1, 0, true}, {1, 1, false}, {1, 1, true},
      {1, 0, true},  {1, 1, true}, {0, 0, false}, {2, 0, false},
  };
  return button >= 0 && button < buttonCount ? table[button] : PanelCommand{0, 0, false};
}

// Server mode. The tree is not built here: the constructor wires up the mirrors and the canvas,
// and root_ stays null until onMirrorsReady. A view made during another view's createPanelFor
// copies that view's chain and adds its panel: inside panel 5, which sits in panel 3, outerPanels_
// becomes [3, 5]. The copy is needed because this view goes on making panels after the outer call
// has returned.
PanelView::PanelView(Session* session, IBase* parent, Panel* panel) : PanelBase(parent), session_(session) {
  if (!viewsCreatingPanels.empty()) {
    PanelView* outer = viewsCreatingPanels.back();
    outerPanels_ = outer->outerPanels_;
    if (outer->panel_)
      outerPanels_.push_back(outer->panel_->getId());
  }
  // The override also fills passedShow_, so panels made by createPanelFor send their show requests
  // to this view until setShowHook is called with another listener.
  setShowHook(makeListener(this, &PanelView::onShowHookEvent));
  panel_ = panel;
  if (panel_)
    lastTopElementId_ = panel_->topElementID;
  // The starting value for onPanelChanged, which rebuilds the tree only when the top element
  // differs from this one.
  if (session_) {
    allObjects_ = createAllObjectsEnum(session_);
    allObjectsSubscription_ =
        allObjects_->subscribe([this](unsigned kind, BaseObject* object) { onObjectsChanged(kind, object); });
    panelMirror_ = session_->getMirror<Panel>();
    if (!panelMirror_)
      panelMirror_ = session_->getListMirror<Panel>(Panel::descriptor->typeId, false);
    elementMirror_ = session_->getMirror<PanelElement>();
    if (!elementMirror_)
      elementMirror_ = session_->getListMirror<PanelElement>(PanelElement::descriptor->typeId, false);
  }
  // Set before the canvas is made and shown, so a paint that comes before the mirrors are ready
  // draws the loading text.
  loading_ = true;
  createCanvas();
  refresher_ = new MirrorRefresher;
  if (session_ && session_->rootMirror())
    refresher_->add(session_->rootMirror(), nullptr);
  if (panelMirror_)
    refresher_->add(panelMirror_,
                    [this](unsigned kind, BaseObject* object) { onPanelChanged(kind, object); });
  if (elementMirror_)
    refresher_->add(elementMirror_,
                    [this](unsigned kind, BaseObject* object) { onElementChanged(kind, object); });
  // Started after all mirrors have been added and the canvas made, since the callbacks given here
  // build and redraw the tree.
  refresher_->start([this] { onMirrorsReady(); });
}

// Local mode. elementMirror_ stays null, which makes serverMode() false, so buttons edit the tree
// directly. The tree is a left-right split whose first child is an upper-lower split. The upper
// left and right places stay unset until setContentsPanel and setUserPanel fill them; only the
// companion place starts with an empty leaf.
PanelView::PanelView(Session* session, IBase* parent) : PanelBase(parent), session_(session) {
  panel_ = new Panel;
  panel_->titleBars = false;
  createCanvas();
  loading_ = false;
  ref_ptr<PanelSplit> column = newSplit(this, 1, workspaceContentsShare);
  column->setSecond(ref_ptr<PanelNode>(new PanelLeaf(this, nullptr)));
  ref_ptr<PanelSplit> top = newSplit(this, 0, workspaceColumnShare);
  top->setFirst(column.get());
  root_ = top.get();
}

// The pending commands go first, because their callbacks capture this view. The tree goes while
// the other members still exist, because its nodes were given this view as their owner.
PanelView::~PanelView() {
  pendingCommands_.clear();
  root_ = nullptr;
}

void PanelView::release() {
  if (--refs_ == 0)
    delete this;
}

// Without a pane window or a canvas the view still exists, and neither constructor looks at the
// result. The methods that draw, lay out or create panels therefore test canvas_ themselves.
bool PanelView::createCanvas() {
  IWindow* paneWin = paneWindow();
  if (!paneWin)
    return false;
  canvas_ = createCanvasWindow(paneWin, static_cast<IWindowHandler*>(this), WS_CHILD | WS_CLIPCHILDREN, 0,
                               false, true);
  if (!canvas_)
    return false;
  arrowCursor_ = loadSystemCursor(IDC_ARROW);
  dropCursor_ = loadCursor(GetModuleHandleW(nullptr), dropCursorId);
  noDropCursor_ = loadSystemCursor(IDC_NO);
  pane()->setCenter(canvas_.get());
  canvas_->show(true);
  paneSubscription_ = subscribe(paneWin->destroyEvent(), makeListener(this, &PanelView::onPaneDestroyed));
  return true;
}

void PanelView::onPaneDestroyed(IEvent*) {
  // Nothing of the server may reach the view after its window went: every source of callbacks
  // is dropped here, though the object lives until its last reference goes.
  ref_ptr<PanelView> keep(this);
  // Once these are null the remaining entry points stop at their own checks: isLocked() answers
  // true without a panel_, layout and onButton return without a root_, and sendPanelCommand
  // returns without a session_.
  refresher_ = nullptr;
  allObjectsSubscription_ = nullptr;
  allObjects_ = nullptr;
  panelMirror_ = nullptr;
  elementMirror_ = nullptr;
  pendingCommands_.clear();
  dropTarget_ = nullptr;
  dragged_ = nullptr;
  root_ = nullptr;
  session_ = nullptr;
  panel_ = nullptr;
  paneSubscription_ = nullptr;
}

void PanelView::onDestroy() {
  // From here on onMessage declines messages, and layout and redrawLater return at once.
  canvas_ = nullptr;
}

IWindow* PanelView::canvas() {
  return canvas_.get();
}

string PanelView::getTitle() {
  return panel_ && !panel_->name().empty() ? panel_->name() : string("Panel");
}

bool PanelView::titleBars() {
  return panel_ && panel_->titleBars;
}

// The order of the tests matters. The panel's own locked flag wins over everything, then the login
// panel is exempt from the admin rule, and any other panel is locked when its admin is not empty.
// So a login panel with an admin can be edited, unless its locked flag is set.
bool PanelView::isLocked() {
  if (!panel_)
    return true;
  if (panel_->locked)
    return true;
  if (session_ && panel_->getId() == session_->loginPanelId())
    return false;
  return !panel_->admin.empty();
}

// ---- the canvas ---------------------------------------------------------------------------------

void PanelView::layout() {
  if (!root_ || !canvas_)
    return;
  Rect client = Rect::fromSize(canvas_->getClientRect().size());
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  root_->setRect(batch, client);
  // Released before the trace runs, so the trace is not called while the batch is still open.
  batch = nullptr;
  if (layoutTrace_)
    layoutTrace_();
}

// The flag folds many calls into one message: if fifty element changes are read in a row, the
// first posts and the other forty-nine return here, until onMessage handles the message and clears
// the flag.
void PanelView::redrawLater() {
  if (redrawPending_ || !canvas_)
    return;
  redrawPending_ = canvas_->postMessage(redrawMessage, 0, 0);
  // Without a queue there is no later: now, then.
  if (!redrawPending_)
    redraw();
}

void PanelView::redraw() {
  layout();
  if (canvas_)
    canvas_->invalidate(false);
}

Point PanelView::getPreferredSize(int widthHint, int heightHint) {
  // Only when both hints are -1 does the view name a size of its own; otherwise the hints go back
  // as they came.
  if (widthHint == -1 && heightHint == -1)
    return Point{600, 400};
  return Point{widthHint, heightHint};
}

IWindow* PanelView::getTooltip(Point clientPoint) {
  if (!root_ || !canvas_)
    return nullptr;
  return root_->getTooltip(Rect::fromSize(canvas_->getClientRect().size()), clientPoint);
}

void PanelView::paint() {
  ref_ptr<DC> dc = createPaintDC(canvas_);
  if (!dc)
    return;
  ++paints_;
  dc->selectFont(panelTreeResources().titleFont);
  Rect client = Rect::fromSize(canvas_->getClientRect().size());
  // Two cases share the plain background: still loading, which adds the text, and ready but
  // without a tree, which happens when there is no panel.
  if (loading_ || !root_) {
    fillRect(dc, client, Color(COLOR_BTNFACE));
    if (loading_) {
      dc->setBkMode(TRANSPARENT);
      dc->setTextColor(Color(COLOR_WINDOW));
      Point size = dc->getTextExtent(loadingText);
      int x = client.left + (client.width() - size.x) / 2;
      int y = client.top + (client.height() - size.y) / 2;
      // The text is left out when it does not fit. In a client 200 wide, text 60 wide starts at x
      // = 70; in one 50 wide, x would be -5 and nothing is written.
      if (x > client.left && y > client.top)
        dc->textOut(x, y, loadingText);
    }
  } else {
    root_->paint(dc, client);
  }
  dc->restoreObjects();
}

bool PanelView::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!canvas_)
    return false;
  // Meaningful for the mouse messages only. The macros keep the sign, which matters while the
  // mouse is captured: a pointer left of or above the canvas gives negative coordinates, which
  // dragMoved then finds outside the client area.
  Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  Rect client = Rect::fromSize(canvas_->getClientRect().size());
  // A handler below may cause the last outside reference to this view to be dropped; this one
  // holds it until the message is finished.
  ref_ptr<PanelView> keep(this);
  switch (msg) {
    case redrawMessage:
      // Cleared before the redraw, so a change that arrives during it can post a new message
      // instead of being swallowed.
      redrawPending_ = false;
      redraw();
      *result = 0;
      return true;
    case WM_PAINT:
      paint();
      *result = 0;
      return true;
    case WM_LBUTTONDOWN:
      if (root_ && !isLocked())
        root_->onMouseDown(client, p);
      *result = 0;
      return true;
    case WM_MOUSEMOVE:
      // A locked view takes the message but does nothing with it. A drag already running when the
      // lock arrives stops following the mouse, yet the button-up case below still calls
      // dragEnded, so the capture is given back.
      if (isLocked()) {
        *result = 0;
        return true;
      }
      if (root_) {
        if (wParam & MK_LBUTTON)
          root_->onMouseDrag(client, p);
        else
          root_->onMouseHover(client, p);
      }
      if (dragged_)
        dragMoved(p);
      *result = 0;
      return true;
    case WM_LBUTTONUP:
      if (root_ && !isLocked())
        root_->onMouseUp(client, p);
      if (dragged_)
        dragEnded();
      *result = 0;
      return true;
    default:
      return false;
  }
}

// ---- building and following the tree --------------------------------------------------------------

IPanel* PanelView::createPanelFor(BaseObject* object) {
  // A null object or one that is not a collection gives null here, so callers can pass the result
  // of a lookup unchecked. The returned pointer is raw; callers take it into a ref_ptr.
  auto* collection = dynamic_cast<ObjectList*>(object);
  if (!collection || !canvas_)
    return nullptr;
  uint32_t id = collection->getId();
  // A panel never shows itself, nor a panel it sits inside: that would nest without end.
  if (panel_ && id == panel_->getId())
    return nullptr;
  for (uint32_t outer : outerPanels_) {
    if (outer == id)
      return nullptr;
  }
  // Pushed only around createView: a PanelView constructed inside that call reads the back of this
  // list to learn its outer panels. Push and pop must stay paired, or a later view would take over
  // the wrong chain.
  viewsCreatingPanels.push_back(this);
  IPanel* panel = ViewRegistry::instance()->createView(session_, canvas_.get(), collection);
  viewsCreatingPanels.pop_back();
  if (!panel)
    return nullptr;
  // Hooks that were never set are not passed on, so a hook the new panel installed for itself is
  // not replaced by null.
  if (passedDrag_)
    panel->setDragHook(passedDrag_);
  if (passedOpen_)
    panel->setOpenHook(passedOpen_);
  if (passedCompanion_)
    panel->setCompanionHook(passedCompanion_);
  if (passedShow_)
    panel->setShowHook(passedShow_);
  return panel;
}

// The path starts empty, so repeats and depth are counted from this element downward, also when
// only a part of the tree is rebuilt.
ref_ptr<PanelNode> PanelView::buildNode(uint32_t elementId) {
  vector<uint32_t> path;
  return buildNodeWithin(elementId, path);
}

// The path holds the ids of the splits above the current element. If split 10 names split 11 and
// 11 names 10 again, the path is [10, 11] when 10 comes up, and an empty leaf ends the walk there.
ref_ptr<PanelNode> PanelView::buildNodeWithin(uint32_t elementId, vector<uint32_t>& path) {
  PanelElement* element = elementMirror_ ? elementMirror_->findAs<PanelElement>(elementId) : nullptr;
  bool repeated = false;
  for (uint32_t above : path) {
    if (above == elementId)
      repeated = true;
  }
  // An element the mirror does not have yet ends here as well. Its leaf does not carry the wanted
  // id, and by that adoptArrived recognizes the place when the element comes.
  if (!element || repeated || path.size() >= uint32_t(deepestTree))
    return ref_ptr<PanelNode>(new PanelLeaf(this, nullptr));
  if (element->split) {
    path.push_back(elementId);
    ref_ptr<PanelSplit> split = new PanelSplit(this);
    split->copyElement(*element);
    split->setFirst(buildNodeWithin(element->firstID, path));
    split->setSecond(buildNodeWithin(element->secondID, path));
    // Taken off again so that the path names ancestors only; otherwise an id used in one branch
    // would count as a repeat in its neighbour.
    path.pop_back();
    return ref_ptr<PanelNode>(split.get());
  }
  ref_ptr<IPanel> panel;
  // If the object is not known, the leaf is built without a panel but still copies the element
  // with its objID. onObjectsChanged can then fill it when the object is added.
  if (allObjects_)
    panel = createPanelFor(allObjects_->find(element->objID));
  if (panel)
    restoreState(panel, element);
  ref_ptr<PanelNode> leaf = new PanelLeaf(this, panel);
  leaf->copyElement(*element);
  return leaf;
}

void PanelView::onMirrorsReady() {
  // Cleared before the rebuild, because paint shows the loading text as long as this is set, even
  // when a tree exists.
  loading_ = false;
  rebuild();
}

void PanelView::rebuild() {
  root_ = panel_ ? buildNode(panel_->topElementID) : nullptr;
  // The leaf it names belongs to the old tree and would no longer be painted.
  dropTarget_ = nullptr;
  redraw();
}

void PanelView::onPanelChanged(unsigned kind, BaseObject* object) {
  auto* changed = dynamic_cast<Panel*>(object);
  if (!changed || !panel_ || changed->getId() != panel_->getId() || kind == enum_change::removed)
    return;
  // The mirror may report the very object this view holds or another one with the same id. In the
  // second case the values are copied, so panel_ keeps pointing at the same object.
  if (changed != panel_.get())
    *panel_ = *changed;
  // Compared with the remembered id and not with a value read from panel_ beforehand: when the
  // mirror changed the held object in place, the old id is already gone. While loading, the new id
  // is only noted, since onMirrorsReady builds from panel_ anyway.
  if (panel_->topElementID != lastTopElementId_) {
    lastTopElementId_ = panel_->topElementID;
    if (!loading_)
      rebuild();
  }
  redrawLater();
}

bool PanelView::adoptArrived(uint32_t elementId) {
  // An element may arrive after the change that names it (notifications in another order): the
  // place that named it holds an empty stand-in until then.
  if (panel_ && panel_->topElementID == elementId && root_->element()->getId() != elementId) {
    rebuild();
    return true;
  }
  vector<PanelSplit*> splits;
  collectSplits(root_, splits);
  bool adopted = false;
  for (PanelSplit* split : splits) {
    PanelElement* e = split->element();
    if (e->firstID == elementId && (!split->first() || split->first()->element()->getId() != elementId)) {
      split->setFirst(buildNode(elementId));
      adopted = true;
    }
    if (e->secondID == elementId && (!split->second() || split->second()->element()->getId() != elementId)) {
      split->setSecond(buildNode(elementId));
      adopted = true;
    }
  }
  return adopted;
}

// Elements of other panels are ignored. The node's own copy of the element is compared with the
// incoming one to find out what changed, so copyElement has to come last. A removed element does
// nothing by itself: the tree changes when the split that named it names another child.
void PanelView::onElementChanged(unsigned kind, BaseObject* object) {
  auto* element = dynamic_cast<PanelElement*>(object);
  if (!root_ || !element || !panel_ || element->panelID != panel_->getId())
    return;
  PanelNode* node = root_->findElement(element->getId());
  if (!node || kind == enum_change::added) {
    if ((kind == enum_change::added || kind == enum_change::changed) && adoptArrived(element->getId()))
      redrawLater();
    return;
  }
  if (kind != enum_change::changed)
    return;
  ref_ptr<PanelNode> keep(node);
  PanelElement* mine = node->element();
  auto* leaf = dynamic_cast<PanelLeaf*>(node);
  auto* split = dynamic_cast<PanelSplit*>(node);
  if (mine->splitShare != element->splitShare) {
    mine->splitShare = element->splitShare;
  } else if (mine->objID != element->objID) {
    // When the object is not in allObjects_ yet, the leaf keeps its panel for now, and the
    // addition reported to onObjectsChanged brings the new one.
    mine->objID = element->objID;
    BaseObject* shown = allObjects_ ? allObjects_->find(element->objID) : nullptr;
    if (leaf && shown)
      leaf->setPanel(ref_ptr<IPanel>(createPanelFor(shown)));
  } else if (!sameBytes(mine->objMeta, element->objMeta)) {
    // Bytes that differ come from elsewhere: saveState has already put what it sent into the
    // leaf's element, so the echo of the view's own save does not load the panel again.
    mine->objMeta = element->objMeta;
    if (leaf && leaf->panel())
      restoreState(leaf->panel(), element);
  } else if (split) {
    // Only a child whose id changed is rebuilt; the other side keeps its nodes and their panels.
    if (mine->firstID != element->firstID)
      split->setFirst(buildNode(element->firstID));
    if (mine->secondID != element->secondID)
      split->setSecond(buildNode(element->secondID));
  }
  node->copyElement(*element);
  redrawLater();
}

void PanelView::onObjectsChanged(unsigned kind, BaseObject* object) {
  if (!root_)
    return;
  vector<PanelLeaf*> showing;
  // noId collects all leaves, as leaves() uses it, so a notice without an object concerns the
  // whole tree.
  root_->collectLeaves(object ? object->getId() : BaseObject::noId, showing);
  if (showing.empty())
    return;
  if (kind == enum_change::added) {
    for (PanelLeaf* leaf : showing) {
      // Each leaf gets a panel of its own, made inside the loop, because one object may be shown
      // in several leaves at once.
      BaseObject* found = allObjects_ && object ? allObjects_->find(object->getId()) : nullptr;
      leaf->setPanel(ref_ptr<IPanel>(found ? createPanelFor(found) : nullptr));
    }
  } else if (kind == enum_change::changed) {
    layout();
  } else if (kind == enum_change::removed) {
    // Only the panel goes. The element's objID is not touched here, so an object added again under
    // the same id fills the leaf once more.
    for (PanelLeaf* leaf : showing)
      leaf->setPanel(nullptr);
  } else {
    return;
  }
  redrawLater();
}

// ---- state --------------------------------------------------------------------------------------

void PanelView::saveElement(IPanel* panel, PanelElement* element) {
  // The lock is tested here only; saveState itself sends regardless, so callers that must respect
  // the lock come through this method.
  if (!isLocked())
    saveState(panel, element);
}

void PanelView::saveState(IPanel* panel, PanelElement* element) {
  if (!element)
    return;
  if (auto* persistent = panel ? dynamic_cast<IPersistent*>(panel) : nullptr) {
    OldMessage state;
    persistent->save(state);
    // The buffer has the full limit and is cut to what was written: a state of 120 bytes leaves
    // 120 bytes in objMeta. A negative count means the state did not fit.
    vector<uint8_t> bytes(stateLimit, uint8_t(0));
    int written = state.flatten(bytes.data(), stateLimit);
    if (written < 0) {
      // The element still goes out, without a state the server would have to refuse.
      cout << "PanelView: the state of element " << int32_t(element->getId()) << " does not fit "
           << stateLimit << " bytes; it is stored empty\n";
      element->objMeta.clear();
    } else {
      bytes.resize(uint32_t(written));
      element->objMeta = bytes;
    }
  }
  // Reached for a panel without a state of its own too, because the element also carries the objID
  // that showIn has just set. In the workspace there is no mirror and the state stays in the local
  // element.
  if (elementMirror_)
    elementMirror_->sendCommand(ob::CMD_SETOBJ, AMirror::ReplyCallback(), element, true);
}

void PanelView::restoreState(IPanel* panel, PanelElement* element) {
  auto* persistent = panel ? dynamic_cast<IPersistent*>(panel) : nullptr;
  if (!persistent || !element || element->objMeta.empty())
    return;
  OldMessage state;
  // A state that cannot be read leaves the panel as it was created.
  if (!state.unflatten(element->objMeta.data(), element->objMeta.size())) {
    cout << "PanelView: the state of element " << int32_t(element->getId()) << " is damaged; not restored\n";
    return;
  }
  persistent->load(state);
}

// ---- commands -----------------------------------------------------------------------------------

void PanelView::sendPanelCommand(uint32_t elementId, PanelCommand const& command, uint32_t object) {
  // Command 0 is the button gap; it ends here, so callers need not filter it out.
  if (!session_ || !panelMirror_ || !panel_ || command.command == 0)
    return;
  ob::message msg;
  vector<uint32_t> path = panelMirror_->path();
  msg.set<ob::U32Array>(ob::SYS_TO, path);
  msg.set<ob::U32>(ob::SYS_CMD, command.command);
  msg.set<ob::U32>(ob::STD_ID, panel_->getId());
  msg.set<ob::U32>(fieldElement, elementId);
  msg.set<ob::U32>(fieldSplitType, command.splitType);
  msg.set<ob::Bool>(fieldExistingFirst, command.existingFirst);
  msg.set<ob::U32>(fieldObject, object);
  if (commandTrace_)
    commandTrace_(command.command, elementId);
  // Locking in the client only hides the buttons; the server decides, and a refusal is told
  // instead of vanishing.
  auto* entry = new PendingCommand;
  // The callback captures the entry as a plain pointer, because a counted one would form a ring:
  // the entry holds the handle, and the handle belongs to the callback. This reference keeps the
  // entry alive until it is in the list.
  ref_ptr<IBase> keepEntry(entry);
  entry->handle = session_->request(msg, [this, entry](ob::message const& reply) {
    // Erasing the list's reference could free the entry in the middle of its own callback; this
    // one delays that to the end.
    ref_ptr<IBase> done(entry);
    for (auto it = pendingCommands_.begin(); it != pendingCommands_.end(); ++it) {
      if (it->get() == entry) {
        pendingCommands_.erase(it);
        break;
      }
    }
    if (!ob::isErrorReply(reply))
      return;
    string text = ob::replyErrorText(reply);
    cout << "PanelView: panel command refused: " << logSafe(text) << '\n';
    if (commandFailed_)
      commandFailed_(text);
  });
  if (entry->handle)
    pendingCommands_.push_back(keepEntry);
}

void PanelView::onButton(PanelLeaf* leaf, int button) {
  if (!leaf || !root_)
    return;
  // Nothing changes locally in server mode: the new shape comes back as element changes and goes
  // through onElementChanged.
  if (serverMode()) {
    sendPanelCommand(leaf->element()->getId(), commandForButton(button), BaseObject::noId);
    return;
  }
  // While the leaf moves from its old place into another, or is closed, the tree may give up its
  // reference to it.
  ref_ptr<PanelLeaf> keep(leaf);
  PanelSplit* parent = root_->parentOf(leaf);
  if (button >= insertLeft && button <= splitVertically) {
    PanelCommand values = commandForButton(button);
    // The new split starts at half the scale and takes the leaf's old place, with the leaf and an
    // empty one as its children. For {1, 0, true} the leaf stays on the left and the empty one
    // appears on its right.
    ref_ptr<PanelSplit> split = newSplit(this, values.splitType, uint32_t(shareScale / 2));
    ref_ptr<PanelLeaf> added = new PanelLeaf(this, nullptr);
    split->setFirst(values.existingFirst ? static_cast<PanelNode*>(leaf) : added.get());
    split->setSecond(values.existingFirst ? static_cast<PanelNode*>(added.get()) : leaf);
    replaceChild(parent, leaf, split);
  } else if (button == closeButton && parent) {
    // Closing removes the parent split along with the leaf, and the sibling moves up into its
    // place. The sibling is held because the parent may be freed in the exchange. A leaf without a
    // parent is the whole tree and stays.
    ref_ptr<PanelNode> sibling = parent->otherChild(leaf);
    replaceChild(root_->parentOf(parent), parent, sibling);
  }
  redraw();
}

void PanelView::replaceChild(PanelSplit* parent, PanelNode* old, PanelNode* replacement) {
  // No parent means the old node was the root.
  if (parent)
    parent->replaceChild(old, replacement);
  else
    root_ = replacement;
}

void PanelView::showIn(PanelLeaf* leaf, IPanel* panel, BaseObject* object) {
  leaf->setPanel(panel);
  // Set before saving, as this is the value sent out. When the server reports it back,
  // onElementChanged finds the same objID and makes no second panel.
  leaf->element()->objID = object->getId();
  saveElement(panel, leaf->element());
}

void PanelView::onShowHookEvent(IEvent* event) {
  onShowRequest(static_cast<ShowRequest*>(event));
}

void PanelView::onShowRequest(ShowRequest* request) {
  if (!request || !root_ || isLocked())
    return;
  PanelNode* target =
      request->panel ? root_->findPanel(request->panel.get()) : root_->findElement(request->elementId);
  auto* leaf = dynamic_cast<PanelLeaf*>(target);
  if (!leaf)
    return;
  // A panel telling that it shows its own object (the map window's "shown" notice once its map is
  // loaded) asks for nothing: a new view of the same object in its place would tell it again, and
  // the leaf would make views for ever.
  if (request->panel && leaf->panel() == request->panel.get() && request->object && leaf->element() &&
      leaf->element()->objID == request->object->getId())
    return;
  ref_ptr<PanelLeaf> keep(leaf);
  ref_ptr<IPanel> panel = createPanelFor(request->object.get());
  // An object that cannot be shown here leaves the leaf with the panel it has.
  if (!panel)
    return;
  showIn(leaf, panel, request->object.get());
  redraw();
}

// ---- the workspace --------------------------------------------------------------------------------

void PanelView::placeInWorkspace(int place, IPanel* panel) {
  auto* top = dynamic_cast<PanelSplit*>(root_.get());
  auto* column = top ? dynamic_cast<PanelSplit*>(top->first()) : nullptr;
  // The places exist only while the root is a split whose first child is a split as well; in any
  // other shape the panel is not placed.
  if (!top || !column)
    return;
  ref_ptr<PanelLeaf> leaf = new PanelLeaf(this, panel);
  if (place == 0)
    column->setFirst(leaf.get());
  else if (place == 1)
    column->setSecond(leaf.get());
  else
    top->setSecond(leaf.get());
  redraw();
}

void PanelView::setContentsPanel(IPanel* panel) {
  placeInWorkspace(0, panel);
}

void PanelView::setUserPanel(IPanel* panel) {
  placeInWorkspace(2, panel);
}

void PanelView::showCompanion(IPanel* panel) {
  auto* top = dynamic_cast<PanelSplit*>(root_.get());
  auto* column = top ? dynamic_cast<PanelSplit*>(top->first()) : nullptr;
  auto* lower = column ? dynamic_cast<PanelLeaf*>(column->second()) : nullptr;
  // Putting the same panel into a fresh leaf would only disturb it, so a repeated call ends here.
  // If the lower place is no longer a plain leaf, the test fails and the panel is placed.
  if (lower && panel && lower->panel() == panel)
    return;
  placeInWorkspace(1, panel);
}

// ---- the session's hooks ------------------------------------------------------------------------

void PanelView::startListDrag(BaseObject* collection) {
  if (isLocked() || !canvas_ || !collection)
    return;
  // With the capture, moves and the button-up reach this canvas even when the pointer is over
  // another window. Both are needed to follow the drag and to end it.
  canvas_->setCapture();
  dragged_ = collection;
  if (noDropCursor_)
    canvas_->setCursor(noDropCursor_);
}

void PanelView::dragMoved(Point p) {
  Rect client = Rect::fromSize(canvas_->getClientRect().size());
  PanelLeaf* target = nullptr;
  if (root_ && client.contains(p))
    target = dynamic_cast<PanelLeaf*>(root_->nodeAt(client, p));
  // The preview text and the repaint follow a change of target only, not each mouse move. A
  // pointer over a split or outside the canvas gives no target.
  if (target != dropTarget_.get()) {
    if (dropTarget_)
      dropTarget_->setPreviewText(string());
    if (target)
      target->setPreviewText(dragged_->name());
    dropTarget_ = target;
    canvas_->invalidate(false);
  }
  Icon* cursor = target ? dropCursor_.get() : noDropCursor_.get();
  if (cursor)
    canvas_->setCursor(cursor);
}

void PanelView::dragEnded() {
  if (arrowCursor_)
    canvas_->setCursor(arrowCursor_);
  canvas_->releaseCapture();
  ref_ptr<PanelLeaf> target = dropTarget_;
  ref_ptr<BaseObject> collection = dragged_;
  // Both are cleared before a panel is made, so a message handled in the meantime no longer sees a
  // drag in progress.
  dropTarget_ = nullptr;
  dragged_ = nullptr;
  if (target) {
    target->setPreviewText(string());
    // Asked again because the panel may have been locked since the drag began; the drag is then
    // dropped without effect.
    if (!isLocked()) {
      ref_ptr<IPanel> panel = createPanelFor(collection);
      if (panel) {
        showIn(target, panel, collection);
        layout();
      }
    }
  }
  canvas_->invalidate(false);
}

void PanelView::showOnly(BaseObject* collection) {
  if (!root_ || !elementMirror_ || !collection || root_->element()->objID == collection->getId())
    return;
  vector<PanelLeaf*> all;
  root_->collectLeaves(BaseObject::noId, all);
  if (all.empty())
    return;
  // Closes all leaves but the last: of three, the first two get a close command and the third
  // takes the collection. The local tree shrinks only as the server's changes arrive.
  for (uint32_t i = 0; i + 1 < all.size(); ++i)
    sendPanelCommand(all[i]->element()->getId(), commandForButton(closeButton), BaseObject::noId);
  ref_ptr<PanelLeaf> last = all.back();
  ref_ptr<IPanel> panel = createPanelFor(collection);
  if (panel)
    showIn(last, panel, collection);
  redraw();
}

void PanelView::insertOnTop(BaseObject* collection) {
  if (!root_ || !collection)
    return;
  if (serverMode()) {
    // Gathered before the insert is sent, so the close commands go to the old places and not to
    // the new one. The insert goes first because the root element it names may itself be one of
    // those closed.
    vector<PanelLeaf*> showing;
    root_->collectLeaves(collection->getId(), showing);
    sendPanelCommand(root_->element()->getId(), insertOnTopCommand, collection->getId());
    for (PanelLeaf* leaf : showing)
      sendPanelCommand(leaf->element()->getId(), commandForButton(closeButton), BaseObject::noId);
    return;
  }
  ref_ptr<IPanel> panel = createPanelFor(collection);
  if (!panel)
    return;
  ref_ptr<PanelSplit> split = newSplit(this, 1, uint32_t(shareScale / 2));
  split->setFirst(ref_ptr<PanelNode>(new PanelLeaf(this, panel)));
  // The new split takes the old tree before root_ is overwritten; in the other order the tree
  // would lose its last holder.
  split->setSecond(root_);
  root_ = split.get();
  redraw();
}

vector<PanelLeaf*> PanelView::leaves() {
  vector<PanelLeaf*> all;
  if (root_)
    root_->collectLeaves(BaseObject::noId, all);
  return all;
}

IPanel* createPanelElementView(Session* session, IBase* parent, ObjectList* collection) {
  // A collection that is not a Panel gives null, which createPanelFor treats as not showable.
  auto* panel = dynamic_cast<Panel*>(collection);
  if (!panel)
    return nullptr;
  return new PanelView(session, parent, panel);
}

void PanelView::setDragHook(EventListener* hook) {
  // The base keeps the hook for this view, and the second copy is handed to panels created from
  // now on. Those already in the tree keep the hook they were given.
  PanelBase::setDragHook(hook);
  passedDrag_ = hook;
}

void PanelView::setOpenHook(EventListener* hook) {
  PanelBase::setOpenHook(hook);
  passedOpen_ = hook;
}

void PanelView::setShowHook(EventListener* hook) {
  PanelBase::setShowHook(hook);
  passedShow_ = hook;
}

void PanelView::setCompanionHook(EventListener* hook) {
  PanelBase::setCompanionHook(hook);
  passedCompanion_ = hook;
}
