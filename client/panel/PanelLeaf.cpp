// PanelLeaf: the shown panel, the title bar with its buttons and object menu, and "Empty".
#include "client/panel/PanelLeaf.h"

#include "base/MemberListener.h"
#include "client/panel/AllObjects.h"
#include "client/panel/IPanel.h"
#include "common/object/IEnum.h"
#include "gui/control/Menu.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/Brush.h"
#include "gui/draw/DC.h"
#include "gui/draw/Font.h"
#include "gui/draw/GdiObjects.h"
#include "gui/view/EnumMenu.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/IWindow.h"
#include "gui/window/Tooltip.h"

using namespace paneltree;

namespace {

char const* const buttonTooltips[buttonCount] = {
    "Insert On Left",    "Insert On Right",  "Insert Above", "Insert Below",
    "Split Horizontaly", "Split Vertically", nullptr,        "Close",
};
char const unknownTitle[] = "(unknown)";
char const emptyText[] = "Empty";

// The object menu's listener: it may be told after its leaf has gone (a menu that was showing
// while the tree was rebuilt), so the leaf clears it when it goes.
class LeafMenuListener final : public RefCountedAs<EventListener> {
 public:
  explicit LeafMenuListener(PanelLeaf* leaf) : leaf(leaf) {}
  void onEvent(IEvent* event) override {
    if (leaf)
      leaf->onMenuChoice(static_cast<MenuEvent*>(event));
  }
  PanelLeaf* leaf;
};

void fillWith(DC* dc, Rect const& r, Color color) {
  ref_ptr<Brush> brush = createSolidBrush(color);
  if (brush)
    dc->fillRect(r, brush);
}

// One-pixel lines: top and left in the first colour, bottom and right in the second.
void edgeLines(DC* dc, Rect const& r, Color topLeft, Color bottomRight) {
  fillWith(dc, Rect(r.left, r.top, r.right, r.top + 1), topLeft);
  fillWith(dc, Rect(r.left, r.top, r.left + 1, r.bottom), topLeft);
  fillWith(dc, Rect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
  fillWith(dc, Rect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
}

void frame(DC* dc, Rect const& r, bool sunken) {
  Color face(COLOR_BTNFACE);
  Color dark = face.scaled(49);
  Color light = face.scaled(105);
  if (sunken) {
    edgeLines(dc, r, dark, light);
    return;
  }
  Rect moved = r;
  moved.offset(1, 1);
  edgeLines(dc, moved, light, light);
  edgeLines(dc, r, dark, dark);
}

}  // namespace

PanelLeaf::PanelLeaf(IPanelTreeOwner* owner, IPanel* panel) : PanelNode(owner) {
  setPanel(panel);
}

PanelLeaf::~PanelLeaf() {
  if (menuRequest_) {
    if (auto* listener = dynamic_cast<LeafMenuListener*>(menuRequest_->listener()))
      listener->leaf = nullptr;
  }
  menuRequest_ = nullptr;
  setPanel(nullptr);
}

void PanelLeaf::setPanel(IPanel* panel) {
  ref_ptr<IPanel> keep = panel;
  windowGone_ = nullptr;
  if (window_) {
    window_->destroy();
    window_ = nullptr;
  }
  placed_ = false;
  if (panel_ && panel_ != panel)
    panel_->setStateHook(nullptr);
  panel_ = panel;
  stateListener_ = nullptr;
  if (panel_) {
    window_ = static_cast<IWindow*>(panel_->getInterface(iid::window));
    if (window_) {
      window_->show(true);
      windowGone_ =
          subscribe(window_->destroyEvent(), makeListener(this, &PanelLeaf::onPanelWindowDestroyed));
    }
    stateListener_ = makeListener(this, &PanelLeaf::onPanelStateChanged);
    panel_->setStateHook(stateListener_);
  }
  dropTitle();
}

// A panel may close its own window: a map's overview goes with its map when the map's place shows
// a list. Holding on to it, the leaf left its place unpainted, showing the last picture of the
// overview for as long as the workspace lasted.
void PanelLeaf::onPanelWindowDestroyed(IEvent*) {
  ref_ptr<PanelLeaf> hold = this;
  windowGone_ = nullptr;
  window_ = nullptr;
  setPanel(nullptr);
  if (owner())
    owner()->redraw();
}

void PanelLeaf::setPreviewText(string const& text) {
  preview_ = text;
  dropTitle();
}

void PanelLeaf::onPanelStateChanged(IEvent*) {
  if (element_->getId() != BaseObject::noId)
    owner_->saveElement(panel_, element_);
}

void PanelLeaf::onMenuChoice(MenuEvent* event) {
  // A dismissed menu reports item 0, which names no object.
  if (!event || event->getItemId() == 0)
    return;
  ref_ptr<IEnum> objects = createAllObjectsEnum(owner_->session());
  if (BaseObject* object = objects->find(event->getItemId())) {
    ShowRequest request(object, element_->getId(), nullptr);
    owner_->onShowRequest(&request);
  }
  if (laidOut_)
    invalidate(titleLayout(lastRect_).title);
}

uint32_t PanelLeaf::hiddenButtons() const {
  return panel_ ? panel_->getHiddenButtons() : emptyLeafHidden;
}

void PanelLeaf::setButton(int button, bool on) {
  if (button < 0 || button >= buttonCount)
    return;
  if (on)
    shown_ |= buttonBit(button);
  else
    shown_ &= ~buttonBit(button);
  if (owner_->isLocked()) {
    shown_ = 0;
    return;
  }
  shown_ &= ~hiddenButtons();
  if (owner_->root() == this)
    shown_ &= ~rootHidden;
}

string PanelLeaf::titleText() const {
  if (!preview_.empty())
    return preview_;
  string title = panel_ ? panel_->getTitle() : string();
  return title.empty() ? string(unknownTitle) : title;
}

Point PanelLeaf::measureTitle() {
  // A layout drops the title's rectangle, not what its text measures: the text is measured again
  // only when it changed.
  string text = titleText();
  if (measured_ && text == measuredText_)
    return measuredSize_;
  IWindow* canvas = owner_->canvas();
  ref_ptr<DC> dc = canvas ? createWindowDC(canvas) : nullptr;
  if (!dc)
    return Point{0, 0};
  dc->selectFont(panelTreeResources().titleFont);
  measuredSize_ = dc->getTextExtent(text);
  dc->restoreObjects();
  measuredText_ = text;
  measured_ = true;
  return measuredSize_;
}

TitleLayout const& PanelLeaf::titleLayout(Rect const& r) {
  if (!titleValid_ || titleFor_ != r) {
    bool bars = owner_->titleBars();
    Point text = bars ? measureTitle() : Point{0, 0};
    textWidth_ = text.x;
    title_ = layoutTitle(r, text.x, text.y, shown_, owner_->isLocked(), bars);
    bandHeight_ = title_.title.height();
    titleFor_ = r;
    titleValid_ = true;
  }
  return title_;
}

Rect PanelLeaf::titleRect(Rect const& r) {
  return titleLayout(r).title;
}

PanelNode* PanelLeaf::findElement(uint32_t elementId) {
  return element_->getId() == elementId ? this : nullptr;
}

PanelLeaf* PanelLeaf::findPanel(IPanel* panel) {
  return panel && panel == panel_.get() ? this : nullptr;
}

void PanelLeaf::collectLeaves(uint32_t objectId, vector<PanelLeaf*>& leaves) {
  if (objectId == BaseObject::noId || objectId == element_->objID)
    leaves.push_back(this);
}

uint32_t PanelLeaf::shownButtons() {
  return laidOut_ ? titleLayout(lastRect_).shown : shown_;
}

bool PanelLeaf::setRect(DeferredPositions* batch, Rect const& r) {
  lastRect_ = r;
  laidOut_ = true;
  // What setButton gives for each of the eight buttons in turn, in one step.
  shown_ = paneltree::offeredButtons(r.width(), r.height(), hiddenButtons(), owner_->isLocked(),
                                     owner_->root() == this);
  dropTitle();
  // The window needs only the title band's height; the title and its buttons are laid out when
  // first painted or pointed at.
  bool bars = owner_->titleBars();
  bandHeight_ = paneltree::titleBandHeight(bars ? measureTitle().y : 0, bars);
  if (window_)
    placeWindow(batch, Rect(r.left, r.top + bandHeight_, r.right, r.bottom));
  return true;
}

void PanelLeaf::placeWindow(DeferredPositions* batch, Rect const& r) {
  // Only the leaf places its panel's window, so while its last placement stands the leaf knows
  // where the window is, and a move joins the batch without asking the window first: asking
  // (two lookups and two walks up the parents per window) was a third of a tree's layout. A
  // moved window lays its children out when it hears of the move. The first placement, a
  // layout without a batch and a rectangle equal to the last go through the window's own
  // placement, which asks where the window stands, leaves one already in place alone and lays
  // out its children all the same.
  HWND handle = window_->getHandle();
  if (!placed_ || r == placedRect_ || !batch || !batch->getHandle() || !handle) {
    placed_ = window_->setRect(batch, r, 0);
    placedRect_ = r;
    return;
  }
  HDWP next =
      DeferWindowPos(batch->getHandle(), handle, nullptr, r.left, r.top, r.width(), r.height(), SWP_NOZORDER);
  // A failed batch is gone: the rest of the layout then moves each window at once, and this
  // window is asked where it stands next time.
  batch->setHandle(next);
  placed_ = next != nullptr;
  placedRect_ = r;
}

Point PanelLeaf::getPreferredSize(int widthHint, int heightHint) {
  Point inner = window_ ? window_->getPreferredSize(widthHint, heightHint) : Point{0, 0};
  return Point{inner.x, inner.y + bandHeight_};
}

void PanelLeaf::invalidate(Rect const& r) {
  if (IWindow* canvas = owner_->canvas())
    canvas->invalidateRect(r, false);
}

void PanelLeaf::paint(DC* dc, Rect const& r) {
  TitleLayout const& layout = titleLayout(r);
  Rect band(r.left, r.top, r.right, layout.title.bottom);
  // A leaf with a window repaints only its title band: the panel's window paints itself.
  Rect area = window_ ? band : r;
  if (area.isEmpty())
    return;
  ref_ptr<DC> buffer = createBitmapDC(dc, area);
  DC* target = buffer ? buffer.get() : dc;
  target->selectFont(panelTreeResources().titleFont);
  target->setBkMode(TRANSPARENT);
  target->setTextColor(Color(COLOR_WINDOW));
  if (owner_->titleBars())
    paintTitle(target, r, layout);
  if (!panel_) {
    Rect below(r.left, layout.title.bottom, r.right, r.bottom);
    fillWith(target, below, Color(COLOR_BTNFACE));
    target->selectFont(panelTreeResources().emptyFont);
    Point size = target->getTextExtent(emptyText);
    int x = below.left + (below.width() - size.x) / 2;
    int y = below.top + (below.height() - size.y) / 2;
    if (x > r.left && y > below.top)
      target->textOut(x, y, emptyText);
  }
  target->restoreObjects();
}

void PanelLeaf::paintTitle(DC* dc, Rect const& r, TitleLayout const& layout) {
  Color face(COLOR_BTNFACE);
  Rect band(r.left, r.top, r.right, layout.title.bottom);
  fillWith(dc, band, !preview_.empty() ? face.scaled(50) : !panel_ ? face : face.scaled(78));
  Rect const& title = layout.title;
  bool locked = owner_->isLocked();
  if (title.width() > 0) {
    if (locked) {
      dc->textOutEllipsized(title.left + 5, title.top + 2, titleText(), title.width() - 6);
    } else {
      dc->textOutEllipsized(title.left + 19, title.top + 2, titleText(), title.width() - 6);
      if (Icon* marker = panelTreeResources().marker)
        dc->drawIcon(title.left + 2, title.top + 2, marker, 16);
    }
    if (titleHot_)
      frame(dc, title, titlePressed_);
  }
  for (int b = 0; b < buttonCount; ++b) {
    Icon* image = panelTreeResources().buttons[b];
    if (!(layout.shown & buttonBit(b)) || !image)
      continue;
    Rect const& button = layout.buttons[b];
    frame(dc, button, b == pressed_);
    dc->drawIcon(button.left - 2, button.top - 2, image, 16);
  }
}

bool PanelLeaf::onMouseDown(Rect const& r, Point p) {
  TitleLayout const& layout = titleLayout(r);
  int button = buttonAt(layout, p.x, p.y);
  if (button >= 0) {
    pressed_ = button;
    invalidate(layout.buttons[button]);
    if (IWindow* canvas = owner_->canvas())
      canvas->setCapture();
    return true;
  }
  if (!owner_->isLocked() && layout.title.contains(p)) {
    titleHot_ = true;
    titlePressed_ = true;
    invalidate(layout.title);
    return true;
  }
  return false;
}

bool PanelLeaf::onMouseUp(Rect const& r, Point p) {
  TitleLayout const& layout = titleLayout(r);
  if (pressed_ >= 0) {
    int button = pressed_;
    pressed_ = -1;
    invalidate(layout.buttons[button]);
    if (IWindow* canvas = owner_->canvas())
      canvas->releaseCapture();
    if (buttonAt(layout, p.x, p.y) == button)
      owner_->onButton(this, button);
    return true;
  }
  bool wasPressed = titlePressed_;
  titlePressed_ = false;
  if (owner_->isLocked() || !wasPressed || !layout.title.contains(p))
    return false;
  titleHot_ = false;
  invalidate(layout.title);
  // The capture the hover took to see the pointer leave the title goes before the menu: kept,
  // every click after the menu came back to the canvas, and the panel under the pointer heard
  // none until the pointer crossed the title again.
  if (IWindow* canvas = owner_->canvas())
    canvas->releaseCapture();
  ref_ptr<IEnum> objects = createAllObjectsEnum(owner_->session());
  ref_ptr<IMenu> menu = createTreeEnumMenu(objects, false);
  if (menuRequest_) {
    if (auto* listener = dynamic_cast<LeafMenuListener*>(menuRequest_->listener()))
      listener->leaf = nullptr;
  }
  ref_ptr<EventListener> listener = new LeafMenuListener(this);
  menuRequest_ = showPopupMenu(menu, listener, Point{0, 0}, 0);
  return true;
}

bool PanelLeaf::trackHot(Rect const& r, Point p) {
  TitleLayout const& layout = titleLayout(r);
  bool hot = layout.title.contains(p);
  if (hot == titleHot_)
    return false;
  titleHot_ = hot;
  invalidate(layout.title);
  return true;
}

void PanelLeaf::onMouseDrag(Rect const& r, Point p) {
  if (!owner_->isLocked())
    trackHot(r, p);
}

void PanelLeaf::onMouseHover(Rect const& r, Point p) {
  if (owner_->isLocked() || !trackHot(r, p))
    return;
  // The capture tells the leaf when the mouse leaves the title, even off the canvas.
  if (IWindow* canvas = owner_->canvas()) {
    if (titleHot_)
      canvas->setCapture();
    else
      canvas->releaseCapture();
  }
}

IWindow* PanelLeaf::getTooltip(Rect const& r, Point p) {
  TitleLayout const& layout = titleLayout(r);
  int button = buttonAt(layout, p.x, p.y);
  if (button >= 0 && buttonTooltips[button])
    return createTooltipWindow(buttonTooltips[button]);
  if (layout.title.contains(p) && textWidth_ >= layout.title.width() - 5)
    return createTooltipWindow(titleText());
  return nullptr;
}
