// PanelLeaf: a node that shows one panel (or "Empty") below a title bar. The title names the
// panel and opens the menu of everything a leaf can show; the buttons at its right insert, split
// and close elements through the owning view. A leaf measures its title only after a layout or a
// preview change and reuses the result for painting and the mouse.
#pragma once

#include "base/EventListener.h"
#include "base/Subscription.h"
#include "client/panel/PanelGeometry.h"
#include "client/panel/PanelNode.h"

class MenuEvent;
class PopupRequest;

class PanelLeaf final : public PanelNode {
 public:
  PanelLeaf(IPanelTreeOwner* owner, IPanel* panel);

  // Destroys the previous panel's window and lets the panel go; shows the new one's window and
  // hears its state changes.
  void setPanel(IPanel* panel);
  IPanel* panel() const { return panel_; }
  IWindow* panelWindow() const { return window_; }
  // Shown instead of the title while a collection is dragged over the leaf; empty for none.
  void setPreviewText(string const& text);
  string const& previewText() const { return preview_; }
  // The panel's state hook: its element is saved (once the element has a server id).
  void onPanelStateChanged(IEvent* event);
  // The panel's window went without the leaf letting it go: the leaf empties.
  void onPanelWindowDestroyed(IEvent* event);
  // The choice of the object menu: the chosen object is shown here (0, a dismissed menu, nothing).
  void onMenuChoice(MenuEvent* event);
  // Offers or withdraws one button, then takes away what the owner's lock, the panel's hidden
  // set and the root's place forbid.
  void setButton(int button, bool on);
  // The buttons the leaf's place allows (after setButton), and those its title left room for.
  uint32_t offeredButtons() const { return shown_; }
  uint32_t shownButtons();
  int pressedButton() const { return pressed_; }
  bool titleHot() const { return titleHot_; }
  // The title rectangle in the leaf's rectangle, measured once per layout or preview change.
  Rect titleRect(Rect const& r);
  // The title layout (title and buttons) in the leaf's rectangle.
  paneltree::TitleLayout const& titleLayout(Rect const& r);
  // What the title says: the preview, else the panel's title, else "(unknown)".
  string titleText() const;
  // The rectangle of the last layout (for tests and the sampler's trace).
  Rect const& lastRect() const { return lastRect_; }

  PanelNode* findElement(uint32_t elementId) override;
  PanelLeaf* findPanel(IPanel* panel) override;
  void collectLeaves(uint32_t objectId, vector<PanelLeaf*>& leaves) override;
  bool setRect(DeferredPositions* batch, Rect const& r) override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  void paint(DC* dc, Rect const& r) override;
  bool onMouseDown(Rect const& r, Point p) override;
  bool onMouseUp(Rect const& r, Point p) override;
  void onMouseDrag(Rect const& r, Point p) override;
  void onMouseHover(Rect const& r, Point p) override;
  IWindow* getTooltip(Rect const& r, Point p) override;

 private:
  ~PanelLeaf() override;
  void dropTitle() {
    titleValid_ = false;
    bandHeight_ = 0;
  }
  // The hidden buttons of the shown panel, those of an empty leaf without one.
  uint32_t hiddenButtons() const;
  // The title text's size in the title font.
  Point measureTitle();
  void invalidate(Rect const& r);
  // Title hot follows the point; answers whether it changed.
  bool trackHot(Rect const& r, Point p);
  void paintTitle(DC* dc, Rect const& r, paneltree::TitleLayout const& layout);
  // Places the panel's window below the title.
  void placeWindow(DeferredPositions* batch, Rect const& r);

  ref_ptr<IPanel> panel_;
  ref_ptr<IWindow> window_;
  paneltree::TitleLayout title_;
  bool titleValid_ = false;
  // Whether the leaf was laid out: the title and buttons are then laid out in lastRect_ when
  // asked for.
  bool laidOut_ = false;
  // The title band's height, known since the last layout or title layout; 0 after a drop.
  int bandHeight_ = 0;
  Rect titleFor_;
  int textWidth_ = 0;
  bool measured_ = false;
  string measuredText_;
  Point measuredSize_;
  uint32_t shown_ = 0;
  int pressed_ = -1;
  string preview_;
  bool titleHot_ = false;
  bool titlePressed_ = false;
  ref_ptr<PopupRequest> menuRequest_;
  ref_ptr<EventListener> stateListener_;
  ref_ptr<Subscription> windowGone_;
  Rect lastRect_;
  // The rectangle the leaf last gave the panel's window, while that placement is known to stand.
  bool placed_ = false;
  Rect placedRect_;
};
