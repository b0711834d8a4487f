// PanelNode: one node of a panel's layout tree, drawn on the canvas of the view that owns the
// tree. A split (PanelSplit) divides its rectangle between two children; a leaf (PanelLeaf) shows
// one panel below its title bar. Each node keeps a copy of its panel element; no node stores a
// rectangle: every operation that needs one is given the node's rectangle by its caller.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/draw/Geometry.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class DC;
class DeferredPositions;
class Font;
class IPanel;
class IWindow;
class Icon;
class PanelLeaf;
class PanelNode;
class PanelSplit;
class Session;
class ShowRequest;

// What the nodes ask of the view that owns their tree (PanelView, or a test's stand-in).
class IPanelTreeOwner {
 public:
  virtual bool isLocked() = 0;
  // Lays the tree out again and repaints the canvas.
  virtual void redraw() = 0;
  // Stores the panel's state (when a panel is given) into the element and sends the element.
  virtual void saveElement(IPanel* panel, PanelElement* element) = 0;
  virtual void onButton(PanelLeaf* leaf, int button) = 0;
  virtual void onShowRequest(ShowRequest* request) = 0;
  virtual IWindow* canvas() = 0;
  virtual Session* session() = 0;
  // The shown panel's titleBars flag.
  virtual bool titleBars() = 0;
  virtual PanelNode* root() = 0;

 protected:
  ~IPanelTreeOwner() = default;
};

// The drawing resources every node of the process shares, made with the first node and kept
// until the program ends.
struct PanelTreeResources {
  ref_ptr<Font> titleFont;
  ref_ptr<Font> emptyFont;
  ref_ptr<Icon> sizeWE;
  ref_ptr<Icon> sizeNS;
  // The images of buttons 0 to 7 (none for the gap, 6) and the menu marker.
  ref_ptr<Icon> buttons[8];
  ref_ptr<Icon> marker;
};
PanelTreeResources& panelTreeResources();

class PanelNode : public RefCounted {
 public:
  // The owner is held by a plain pointer: the view owns the tree and drops it before it goes, and
  // a counted owner would make every view and its tree a cycle.
  explicit PanelNode(IPanelTreeOwner* owner);

  IPanelTreeOwner* owner() const { return owner_; }
  PanelElement* element() const { return element_; }
  // The element receives a copy of every field of the source (id and name included).
  void copyElement(PanelElement const& source);

  virtual PanelNode* findElement(uint32_t elementId) { return nullptr; }
  virtual PanelSplit* parentOf(PanelNode* node) { return nullptr; }
  virtual PanelLeaf* findPanel(IPanel* panel) { return nullptr; }
  // Appends the leaves showing the object; -1 appends every leaf.
  virtual void collectLeaves(uint32_t objectId, vector<PanelLeaf*>& leaves) {}
  // Places the node and its windows.
  virtual bool setRect(DeferredPositions* batch, Rect const& r) { return false; }
  virtual Point getPreferredSize(int widthHint, int heightHint) { return Point{0, 0}; }
  // The leaf under the point, or null.
  virtual PanelNode* nodeAt(Rect const& r, Point p) { return this; }
  virtual void paint(DC* dc, Rect const& r) {}
  virtual bool onMouseDown(Rect const& r, Point p) { return false; }
  virtual bool onMouseUp(Rect const& r, Point p) { return false; }
  // The mouse moved with the left button down.
  virtual void onMouseDrag(Rect const& r, Point p) {}
  // The mouse moved with no button down.
  virtual void onMouseHover(Rect const& r, Point p) {}
  // A tooltip window (counted for the caller) or null.
  virtual IWindow* getTooltip(Rect const& r, Point p) { return nullptr; }

 protected:
  ~PanelNode() override = default;

  IPanelTreeOwner* owner_;
  ref_ptr<PanelElement> element_;
};
