// PanelSplit: a node that divides its rectangle between two children, left and right or top and
// bottom, in the share its element gives, with a 3-pixel divider the user drags (unless the owner
// is locked). The end of a drag sends the element with its new share.
#pragma once

#include "client/panel/PanelGeometry.h"
#include "client/panel/PanelNode.h"

class PanelSplit final : public PanelNode {
 public:
  explicit PanelSplit(IPanelTreeOwner* owner) : PanelNode(owner) {}

  // Either may be null while the tree is being built.
  PanelNode* first() const { return first_; }
  PanelNode* second() const { return second_; }
  void setFirst(PanelNode* node) { first_ = node; }
  void setSecond(PanelNode* node) { second_ = node; }

  [[nodiscard]] paneltree::SplitRects splitRect(Rect const& r) const;
  // The other child; null when the argument is neither.
  PanelNode* otherChild(PanelNode* child) const;
  // Replaces a child and names the new one's element in firstID or secondID; nothing when old is
  // neither child.
  void replaceChild(PanelNode* old, PanelNode* replacement);
  bool dragging() const { return dragging_; }

  PanelNode* findElement(uint32_t elementId) override;
  PanelSplit* parentOf(PanelNode* node) override;
  PanelLeaf* findPanel(IPanel* panel) override;
  void collectLeaves(uint32_t objectId, vector<PanelLeaf*>& leaves) override;
  bool setRect(DeferredPositions* batch, Rect const& r) override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  PanelNode* nodeAt(Rect const& r, Point p) override;
  void paint(DC* dc, Rect const& r) override;
  bool onMouseDown(Rect const& r, Point p) override;
  bool onMouseUp(Rect const& r, Point p) override;
  void onMouseDrag(Rect const& r, Point p) override;
  void onMouseHover(Rect const& r, Point p) override;
  IWindow* getTooltip(Rect const& r, Point p) override;

 private:
  ~PanelSplit() override = default;
  void setSizeCursor();

  ref_ptr<PanelNode> first_;
  ref_ptr<PanelNode> second_;
  // Where along the split the divider drag stands. A captured mouse may stand left of or above the
  // split, so a negative position is a real one and the drag has its own flag.
  bool dragging_ = false;
  int dragPos_ = -1;
};
