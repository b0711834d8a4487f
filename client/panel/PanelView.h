// PanelView: the panel that shows a panel's layout tree on one canvas. In server mode it shows a
// server `Panel`: it builds the tree from the mirrored panel elements, follows their changes,
// turns title-bar buttons into panel commands for the server and keeps each leaf's state in its
// element. Built without a server panel it is the workspace: a local tree with the contents list
// above the companion area on the left and the user's panel on the right, filled by the session.
// The "Panel Element" view registration makes every panel shown in a panel element a nested view.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Function.h"
#include "client/panel/PanelBase.h"
#include "client/panel/PanelNode.h"
#include "gui/layout/ILabelAlign.h"
#include "gui/window/IWindowHandler.h"
#include "message/Message.h"
#include "runtime/List.h"

class AMirror;
class IEnum;
class MirrorRefresher;
class PanelLeaf;
class PanelSplit;
class Window;

// The values of one panel command: command 1 inserts or splits, 2 closes.
struct PanelCommand {
  uint32_t command;
  uint32_t splitType;
  bool existingFirst;
};

class PanelView final : public PanelBase, public IWindowHandler, public IPanelTreeOwner {
 public:
  // The command values of title-bar button 0 to 7 (6, the gap, sends nothing).
  static PanelCommand commandForButton(int button);
  // The command values of insertOnTop.
  static constexpr PanelCommand insertOnTopCommand{1, 1, false};
  // The largest flattened state a leaf keeps in its element.
  static constexpr uint32_t stateLimit = 8192;

  // The server panel view of a `Panel` (server mode).
  PanelView(Session* session, IBase* parent, Panel* panel);
  // The workspace view (local mode).
  PanelView(Session* session, IBase* parent);

  void addRef() override { ++refs_; }
  void release() override;
  // The canvas, the pane's centre, asks its handler (this view) for its interfaces too: a question
  // about the label column would come back to the pane and round again without end, so the view
  // has none (a panel embedded in a form row has no labels to align).
  void* getInterface(uint32_t id) override {
    return id == ILabelAlign::id ? nullptr : PanelBase::getInterface(id);
  }

  // IPanel
  string getTitle() override;
  uint32_t getHiddenButtons() override { return 0x30; }
  // The hooks are kept as PanelBase keeps them and passed on to every panel the view makes.
  void setDragHook(EventListener* hook) override;
  void setOpenHook(EventListener* hook) override;
  void setShowHook(EventListener* hook) override;
  void setCompanionHook(EventListener* hook) override;

  // IWindowHandler
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  IWindow* getTooltip(Point clientPoint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override;

  // IPanelTreeOwner
  bool isLocked() override;
  void redraw() override;
  // redraw once the loop has handled what is queued now (the server's changes come in bursts).
  void redrawLater();
  void saveElement(IPanel* panel, PanelElement* element) override;
  void onButton(PanelLeaf* leaf, int button) override;
  void onShowRequest(ShowRequest* request) override;
  IWindow* canvas() override;
  Session* session() override { return session_; }
  bool titleBars() override;
  PanelNode* root() override { return root_; }

  // Workspace placement: each puts a leaf holding the panel in its place and redraws.
  void setContentsPanel(IPanel* panel);
  void setUserPanel(IPanel* panel);
  // Into the left column's lower place, unless that leaf shows the panel already.
  void showCompanion(IPanel* panel);

  // The session's hooks.
  void startListDrag(BaseObject* collection);
  void showOnly(BaseObject* collection);
  void insertOnTop(BaseObject* collection);

  // A panel for the object, with this view's hooks passed on; null for this view's own panel or
  // an object no view shows.
  IPanel* createPanelFor(BaseObject* object);
  ref_ptr<PanelNode> buildNode(uint32_t elementId);
  void replaceChild(PanelSplit* parent, PanelNode* old, PanelNode* replacement);
  void saveState(IPanel* panel, PanelElement* element);
  void restoreState(IPanel* panel, PanelElement* element);
  // Sends a panel command for the element; object -1 for none. A refusal reaches the command
  // failure callback (and the log).
  void sendPanelCommand(uint32_t elementId, PanelCommand const& command, uint32_t object);

  // The mirror callbacks.
  void onMirrorsReady();
  void onPanelChanged(unsigned kind, BaseObject* object);
  void onElementChanged(unsigned kind, BaseObject* object);
  void onObjectsChanged(unsigned kind, BaseObject* object);

  // Told the server's error text when it refuses a panel command.
  void setCommandFailedCallback(function<void(string const&)> const& callback) { commandFailed_ = callback; }
  // Told "sent panel <command> <element>" per panel command (the sampler's trace).
  void setCommandTrace(function<void(uint32_t, uint32_t)> const& trace) { commandTrace_ = trace; }
  // Told after every layout (the sampler's trace).
  void setLayoutTrace(function<void()> const& trace) { layoutTrace_ = trace; }

  Panel* panel() const { return panel_; }
  bool isLoading() const { return loading_; }
  bool serverMode() const { return elementMirror_ != nullptr; }
  Window* canvasWindow() const { return canvas_; }
  // How often the canvas was painted (for the benchmark's repaint count).
  uint32_t paintCount() const { return paints_; }
  BaseObject* draggedCollection() const { return dragged_; }
  PanelLeaf* dropTarget() const { return dropTarget_; }
  // The leaves of the tree in order, with their last layout's rectangles.
  vector<PanelLeaf*> leaves();

 private:
  ~PanelView() override;
  bool createCanvas();
  void onPaneDestroyed(IEvent* event);
  void onShowHookEvent(IEvent* event);
  void paint();
  // The leaf a workspace place names: 0 the contents, 1 the companion, 2 the user's panel.
  void placeInWorkspace(int place, IPanel* panel);
  void rebuild();
  // buildNode along a path of split ids: an id met again, or a path too deep, is an empty leaf.
  ref_ptr<PanelNode> buildNodeWithin(uint32_t elementId, vector<uint32_t>& path);
  // Builds the place of an element that arrived after the change naming it; true when one was.
  bool adoptArrived(uint32_t elementId);
  void dragMoved(Point p);
  void dragEnded();
  void showIn(PanelLeaf* leaf, IPanel* panel, BaseObject* object);

  int refs_ = 0;
  // The panels this view sits inside, outermost first.
  vector<uint32_t> outerPanels_;
  ref_ptr<Session> session_;
  ref_ptr<Panel> panel_;
  uint32_t lastTopElementId_ = BaseObject::noId;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<IEnum> allObjects_;
  ref_ptr<IBase> allObjectsSubscription_;
  ref_ptr<AMirror> panelMirror_;
  ref_ptr<AMirror> elementMirror_;
  ref_ptr<Window> canvas_;
  ref_ptr<PanelNode> root_;
  bool loading_ = false;
  uint32_t paints_ = 0;
  bool redrawPending_ = false;
  ref_ptr<IBase> paneSubscription_;
  ref_ptr<Icon> arrowCursor_;
  ref_ptr<Icon> dropCursor_;
  ref_ptr<Icon> noDropCursor_;
  ref_ptr<BaseObject> dragged_;
  ref_ptr<PanelLeaf> dropTarget_;
  // Replies to panel commands still awaited.
  list<ref_ptr<IBase>> pendingCommands_;
  function<void(string const&)> commandFailed_;
  function<void(uint32_t, uint32_t)> commandTrace_;
  function<void()> layoutTrace_;
  ref_ptr<EventListener> passedDrag_;
  ref_ptr<EventListener> passedOpen_;
  ref_ptr<EventListener> passedShow_;
  ref_ptr<EventListener> passedCompanion_;
};

// The view registry's factory of "Panel Element": a PanelView of the collection (a `Panel`).
IPanel* createPanelElementView(Session* session, IBase* parent, ObjectList* collection);
