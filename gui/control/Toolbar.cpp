// Toolbar: items, geometry, painting, mouse and keyboard.
#include "gui/control/Toolbar.h"

#include <algorithm>

#include "gui/draw/BitmapDC.h"
#include "gui/draw/BitmapResource.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"

namespace {

// Keeps the bar's items in one vector, computes their rectangles when they are needed, paints them
// and turns mouse and keyboard input into item events. The first leadingCount_ entries form the
// leading group and the rest the trailing one, a split that insertion, removal, geometry and
// painting share. Text widths are measured on demand, so measureTexts has to run before itemRects
// or hitTest gives current results. The pressed, focused, default and cancel items are remembered
// by id and looked up at each use. Mouse releases and key presses both end in fire, which keeps
// the bar alive while listeners run.
constexpr int itemGap = 2;
constexpr uint32_t arrowBitmapId = 304;

// The drawing objects every toolbar shares; remade after a system colour change. Kept until the
// program ends.
struct ToolbarResources {
  ref_ptr<Icon> arrow;
  ref_ptr<Pen> light;
  ref_ptr<Pen> dark;
  ref_ptr<Pen> shadow;
};

ToolbarResources& toolbarResources() {
  // The object is never deleted, so no destructor runs for the shared icon and pens while the
  // program shuts down.
  static auto* resources = new ToolbarResources;
  return *resources;
}

}  // namespace

void* Toolbar::getInterface(uint32_t id) {
  if (id == iid::window)
    return static_cast<IWindow*>(window_.get());
  // The result travels as a void pointer, so each cast must first select the exact base that the
  // caller will cast back to.
  if (id == IDialogButtons::id)
    return static_cast<IDialogButtons*>(this);
  if (id == IFocusDelegate::id)
    return static_cast<IFocusDelegate*>(this);
  return nullptr;
}

void Toolbar::createSharedResources() {
  ToolbarResources& shared = toolbarResources();
  // Assigning drops the previous objects. paintItem fetches the shared set at each call and keeps
  // no copy, so the next paint uses the new ones.
  shared.arrow = loadIconFromBitmap(GetModuleHandleW(nullptr), arrowBitmapId);
  Color face(COLOR_BTNFACE);
  shared.light = createSolidPen(face.scaled(105));
  shared.dark = createSolidPen(face.scaled(95));
  shared.shadow = createSolidPen(Color(COLOR_BTNSHADOW).scaled(75));
}

bool Toolbar::create(IBase* parent) {
  // The light pen stands for the whole set: the first bar to find it missing creates everything.
  if (!toolbarResources().light)
    createSharedResources();
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
  return window_;
}

Toolbar* createToolbar(IBase* parent, bool vertical) {
  auto* toolbar = new Toolbar(vertical);
  if (toolbar->create(parent))
    return toolbar;
  // The destructor is protected, so a bar without a window is disposed of by taking a reference
  // and letting it go at the end of the scope.
  ref_ptr<Toolbar> drop = toolbar;
  return nullptr;
}

// ---- items ------------------------------------------------------------------------------------

int Toolbar::indexOf(int id) const {
  for (unsigned i = 0; i < items_.size(); ++i)
    if (items_[i].id == id)
      return int(i);
  return -1;
}

ToolbarItem* Toolbar::findItem(int id) {
  int i = indexOf(id);
  // The pointer leads into items_ and holds only until an item is inserted or removed.
  return i < 0 ? nullptr : &items_[unsigned(i)];
}

void Toolbar::repaint() {
  if (window_)
    window_->invalidate(false);
}

void Toolbar::setDefaultItem(int id) {
  // The id is stored without a lookup, so it can be named before its item is added.
  defaultId_ = id;
  repaint();
}

void Toolbar::setCancelItem(int id) {
  cancelId_ = id;
  repaint();
}

void Toolbar::setMargins(int left, int top, int right, int bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
}

void Toolbar::insert(int id, string const& text, Icon* icon, Icon* disabledIcon, string const& tooltip,
                     bool leading) {
  ToolbarItem item;
  item.id = id;
  item.icon = icon;
  item.disabledIcon = disabledIcon;
  item.text = text;
  item.tooltip = tooltip;
  item.event = new Dependee;
  // The search stays within the item's own group. With leading ids 1 and 5 and trailing id 9, a
  // new leading 3 looks at indexes 0 to 1 and lands at 1; a new trailing 3 lands at 2, before 9.
  unsigned begin = leading ? 0 : unsigned(leadingCount_);
  unsigned end = leading ? unsigned(leadingCount_) : items_.size();
  unsigned at = begin;
  // An equal id is passed over, so a duplicate goes behind the existing item, and indexOf keeps
  // finding the earlier one.
  while (at < end && items_[at].id <= id)
    ++at;
  items_.insert(items_.begin() + at, std::move(item));
  // Without this the last leading item would be placed and painted as a trailing one.
  if (leading)
    ++leadingCount_;
  // An item without text leaves the measured widths valid, because itemWidth ignores its
  // textWidth.
  if (!text.empty())
    textWidthsValid_ = false;
  repaint();
}

void Toolbar::addItem(int id, string const& text, Icon* icon, Icon* disabledIcon, string const& tooltip) {
  insert(id, text, icon, disabledIcon, tooltip, true);
}

void Toolbar::addTrailingItem(int id, string const& text, Icon* icon, Icon* disabledIcon,
                              string const& tooltip) {
  insert(id, text, icon, disabledIcon, tooltip, false);
}

void Toolbar::addIconItem(int id, string const& tooltip, Icon* icon, Icon* disabledIcon) {
  addItem(id, string(), icon, disabledIcon, tooltip);
}

void Toolbar::addTrailingIconItem(int id, string const& tooltip, Icon* icon, Icon* disabledIcon) {
  addTrailingItem(id, string(), icon, disabledIcon, tooltip);
}

void Toolbar::addSpacer(int id) {
  addItem(id, string(), nullptr, nullptr, string());
}

void Toolbar::addTrailingSpacer(int id) {
  addTrailingItem(id, string(), nullptr, nullptr, string());
}

void Toolbar::setItemEnabled(int id, bool on) {
  setField(id, &ToolbarItem::enabled, on);
  // The focus leaves an item that can no longer be pressed, for the next one that can: kept on
  // a disabled item, it showed nothing and Tab's round through the bar started there.
  if (!on && focused_ == id) {
    int i = indexOf(id);
    // Later items are tried first, then earlier ones: of items 1, 2 and 3, disabling a focused 3
    // moves the focus back to 2, and with nothing active left the focus is cleared.
    int next = nextActive(i, true);
    if (next < 0)
      next = nextActive(i, false);
    focused_ = next < 0 ? -1 : items_[unsigned(next)].id;
    repaint();
  }
}

void Toolbar::setItemChecked(int id, bool on) {
  setField(id, &ToolbarItem::checked, on);
}

void Toolbar::removeItem(int id) {
  int i = indexOf(id);
  if (i < 0)
    return;
  // The remembered ids go with the item, so that a later item added under the same id does not
  // inherit its press or focus.
  if (pressed_ == id)
    pressed_ = -1;
  if (focused_ == id)
    focused_ = -1;
  if (i < leadingCount_)
    --leadingCount_;
  items_.erase(items_.begin() + unsigned(i));
  repaint();
}

void Toolbar::setItemVisible(int id, bool on) {
  setField(id, &ToolbarItem::visible, on);
}

void Toolbar::setItemDropDown(int id, bool on) {
  if (setField(id, &ToolbarItem::dropDown, on))
    textWidthsValid_ = false;
}

void Toolbar::setItemText(int id, string const& text) {
  // setField reports true only for a changed value, so setting the same text again causes no new
  // measuring.
  if (setField(id, &ToolbarItem::text, text))
    textWidthsValid_ = false;
}

void Toolbar::setItemIcons(int id, Icon* icon, Icon* disabledIcon) {
  ToolbarItem* item = findItem(id);
  if (!item)
    return;
  item->icon = icon;
  item->disabledIcon = disabledIcon;
  repaint();
}

void Toolbar::setItemTooltip(int id, string const& text) {
  if (ToolbarItem* item = findItem(id))
    item->tooltip = text;
}

void Toolbar::setItemExtent(int id, int extent) {
  if (ToolbarItem* item = findItem(id))
    item->extent = extent;
}

IDependee* Toolbar::itemEvent(int id) {
  ToolbarItem* item = findItem(id);
  return item ? static_cast<IDependee*>(item->event.get()) : nullDependee();
}

// ---- geometry ---------------------------------------------------------------------------------

int Toolbar::itemWidth(ToolbarItem const& item) {
  if (!item.visible)
    return 0;
  if (item.isSpacer())
    return 4;
  // An icon with a drop-down arrow has a base of 24 + 8 = 32, and a text of 50 makes the item 50 +
  // 32 + 12 + 2 = 96 wide. A text of 20 alone comes to 20 + 8 + 12 = 40 and is raised to 60.
  int base = (item.icon ? 24 : 8) + (item.dropDown ? 8 : 0);
  if (!item.text.empty() && item.textWidth != 0)
    return std::max(item.textWidth + base + 12 + (item.dropDown ? 2 : 0), 60);
  return base;
}

int Toolbar::itemExtent(ToolbarItem const& item) {
  if (!item.visible)
    return 0;
  // A set extent wins over both defaults, also for a spacer.
  if (item.extent != 0)
    return item.extent;
  return item.isSpacer() ? 4 : 24;
}

void Toolbar::measureTexts() {
  // When there is no window or no DC the flag stays false, so a later call tries again.
  if (textWidthsValid_ || !window_)
    return;
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return;
  dc->selectFont(getDefaultFont());
  int widest = 0;
  for (ToolbarItem& item : items_) {
    item.textWidth = item.text.empty() ? 0 : dc->getTextExtent(item.text).x;
    widest = std::max(widest, item.textWidth);
  }
  // In a vertical bar the texts share the widest width, so the widest one decides how wide the bar
  // wants to be.
  if (vertical_)
    for (ToolbarItem& item : items_)
      item.textWidth = widest;
  textWidthsValid_ = true;
}

Rect Toolbar::innerRect() const {
  Rect inner = window_ ? Rect::fromSize(window_->getClientRect().size()) : Rect();
  inner.shrink(Rect(marginLeft_, marginTop_, marginRight_, marginBottom_));
  return inner;
}

vector<Rect> Toolbar::itemRects() const {
  Rect inner = innerRect();
  vector<Rect> rects(items_.size(), Rect());
  auto lengthOf = [this](ToolbarItem const& item) { return vertical_ ? itemExtent(item) : itemWidth(item); };
  // Items run along the bar and fill the inner rectangle across it. With inner.left at 2, leading
  // widths of 60 and 24 give 2 to 62 and 64 to 88. With inner.right at 300, a last trailing item
  // of 24 takes 276 to 300 and the one before it ends at 274. Nothing stops the groups from
  // overlapping in a short bar.
  auto place = [&](unsigned i, int start) {
    int length = lengthOf(items_[i]);
    rects[i] = vertical_ ? Rect(inner.left, start, inner.right, start + length)
                         : Rect(start, inner.top, start + length, inner.bottom);
  };
  int pos = vertical_ ? inner.top : inner.left;
  for (unsigned i = 0; i < unsigned(leadingCount_); ++i)
    if (items_[i].visible) {
      place(i, pos);
      pos += lengthOf(items_[i]) + itemGap;
    }
  pos = vertical_ ? inner.bottom : inner.right;
  // The index is compared before it is decremented, so the loop covers the last item down to
  // leadingCount_ and is skipped when the trailing group is empty.
  for (unsigned i = items_.size(); i-- > unsigned(leadingCount_);)
    if (items_[i].visible) {
      pos -= lengthOf(items_[i]);
      place(i, pos);
      pos -= itemGap;
    }
  return rects;
}

Rect Toolbar::itemRect(int id) {
  measureTexts();
  int i = indexOf(id);
  if (i < 0 || !items_[unsigned(i)].visible)
    return Rect();
  return itemRects()[unsigned(i)];
}

int Toolbar::hitTest(Point p) const {
  if (!innerRect().contains(p))
    return -1;
  vector<Rect> rects = itemRects();
  // The scan starts at the front, so where the groups overlap the leading item wins, matching the
  // order in which onPaint draws them.
  for (unsigned i = 0; i < items_.size(); ++i)
    if (items_[i].visible && rects[i].contains(p))
      return int(i);
  return -1;
}

int Toolbar::itemIdAt(Point clientPoint) {
  measureTexts();
  int i = hitTest(clientPoint);
  return i < 0 ? -1 : items_[unsigned(i)].id;
}

Point Toolbar::popupPoint(int id, Point p) {
  Rect r = itemRect(id);
  // For an item starting at 10, a press at 150 opens the menu at 130, near the mouse, while a
  // press at 60 opens it at the item's left edge, 10.
  Point at{p.x > r.left + 100 ? p.x - 20 : r.left, r.bottom};
  return window_ ? window_->clientToScreen(at) : at;
}

Point Toolbar::getPreferredSize(int w, int h) {
  measureTexts();
  // Starting at minus one gap cancels the gap added after the last item: visible widths of 60 and
  // 24 give -2 + 62 + 26 = 86.
  int lengths = -itemGap;
  int largest = 0;
  for (ToolbarItem const& item : items_) {
    lengths += (vertical_ ? itemExtent(item) : itemWidth(item)) + itemGap;
    largest = std::max(largest, vertical_ ? itemWidth(item) : itemExtent(item));
  }
  if (!vertical_) {
    // A hint of -1 asks for unboundedSize; otherwise the hint is a minimum. A length of 86 with
    // margins of 2 needs 90, so a hint of 50 gives 90 and a hint of 200 gives 200.
    int width = w == -1 ? unboundedSize : std::max(lengths + marginLeft_ + marginRight_, w);
    // Across a horizontal bar the hint is a limit instead, though never below 24 plus the margins.
    // An extent of 40 with margins of 2 needs 44, but a hint of 30 cuts it to 30 and a hint of 10
    // to 28.
    int hq = h == -1 ? unboundedSize : std::max(marginTop_ + marginBottom_ + 24, h);
    return Point{width, std::min(largest + marginTop_ + marginBottom_, hq)};
  }
  int width = w == -1 ? unboundedSize : std::max(largest + marginLeft_ + marginRight_, w);
  int height = h == -1 ? unboundedSize : std::max(lengths + marginTop_ + marginBottom_, h);
  return Point{width, height};
}

// ---- painting ---------------------------------------------------------------------------------

int Toolbar::itemState(ToolbarItem const& item) const {
  // The order sets the precedence: a checked or pressed item looks sunken (2) even when it is the
  // default. State 3 adds a black frame, 1 a shadow-coloured frame for vertical bars, and 0 no
  // frame.
  if (item.checked || item.id == pressed_)
    return 2;
  if (item.id == defaultId_)
    return 3;
  return vertical_ ? 1 : 0;
}

void Toolbar::paintItem(DC* dc, Rect const& r, ToolbarItem const& item, int state, bool focused) {
  if (item.isSpacer() || !item.visible)
    return;
  ToolbarResources& shared = toolbarResources();
  Rect framed(r.left, r.top, r.right - 1, r.bottom - 1);
  if (state == 2) {
    dc->drawEdge(r, BDR_SUNKENOUTER, BF_RECT);
  } else {
    dc->drawEdge(r, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
    if (state == 3) {
      ref_ptr<Pen> black = createSolidPen(Color::rgb(0, 0, 0));
      if (black && dc->selectPen(black))
        dc->drawRectLines(framed);
    } else if (state == 1 && shared.shadow && dc->selectPen(shared.shadow)) {
      dc->drawRectLines(framed);
    }
  }
  Rect bevel(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  if (shared.light && dc->selectPen(shared.light))
    dc->drawTopLeftLines(bevel);
  if (shared.dark && dc->selectPen(shared.dark))
    dc->drawBottomRightLines(bevel);
  int x = r.left;
  if (item.icon) {
    // A disabled item prefers its own disabled icon; without one, the normal icon is drawn in a
    // disabled style.
    if (item.enabled)
      dc->drawIcon(r.left + 4, r.top + 4, item.icon, 16);
    else if (item.disabledIcon)
      dc->drawIcon(r.left + 4, r.top + 4, item.disabledIcon, 16);
    else
      dc->drawDisabledIcon(r.left + 4, r.top + 4, item.icon, 16);
    x = r.left + (item.dropDown ? 19 : 16);
  }
  if (!item.text.empty()) {
    dc->selectFont(getDefaultFont());
    dc->setTextColor(Color(item.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    Point size = dc->getTextExtent(item.text);
    int w = size.x + (item.dropDown ? 12 : 0);
    // Centres arrow and text together in the space after the icon. In an item from 0 to 96 with
    // icon, arrow and a text of 50, x is 19 and w is 62, so x moves by (96 - 19 - 1 - 62) / 2 = 7
    // to 26: the arrow goes there and the text at 36.
    x += (r.right - x - 1 - w) / 2;
    dc->textOut(x + (item.dropDown ? 10 : 0), r.top + (r.height() - size.y + 1) / 2, item.text);
  }
  if (item.dropDown && shared.arrow) {
    // The arrow's artwork is smaller than its 16 by 16 place: it sits at the place's left edge,
    // centred from top to bottom.
    ICONINFO info{};
    BITMAP bits{};
    // The full 16 remains if the bitmap cannot be read. Artwork 8 high is drawn at r.top + 3 + 4.
    int height = 16;
    if (GetIconInfo(shared.arrow->getHandle(), &info) && info.hbmColor &&
        GetObjectW(info.hbmColor, sizeof bits, &bits))
      height = std::min(16, int(bits.bmHeight));
    // GetIconInfo creates copies of both bitmaps that the caller must delete, or each paint of an
    // arrow would leak them. The zeroed info makes both tests fail when the call did.
    if (info.hbmColor)
      DeleteObject(info.hbmColor);
    if (info.hbmMask)
      DeleteObject(info.hbmMask);
    dc->drawIcon(x, r.top + 3 + (16 - height) / 2, shared.arrow, 0);
  }
  if (focused)
    dc->drawFocusRect(Rect(r.left + 2, r.top + 2, r.right - 3, r.bottom - 3));
}

void Toolbar::onPaint() {
  ref_ptr<DC> paint = createPaintDC(window_);
  if (!paint)
    return;
  measureTexts();
  ref_ptr<DC> dc = createBitmapDC(paint, Rect::fromSize(window_->getClientRect().size()));
  if (!dc)
    return;
  ref_ptr<Brush> face = createSolidBrush(Color(COLOR_BTNFACE));
  dc->fillRect(Rect::fromSize(window_->getClientRect().size()), face);
  dc->setBkMode(TRANSPARENT);
  vector<Rect> rects = itemRects();
  auto paintAt = [&](unsigned i) {
    ToolbarItem const& item = items_[i];
    paintItem(dc, rects[i], item, itemState(item), item.id == focused_);
  };
  // The trailing group is painted first, so leading items end up on top where a short bar makes
  // the groups overlap.
  for (unsigned i = items_.size(); i-- > unsigned(leadingCount_);)
    paintAt(i);
  for (unsigned i = 0; i < unsigned(leadingCount_); ++i)
    paintAt(i);
}

// ---- input ------------------------------------------------------------------------------------

void Toolbar::fire(int id, Point screenPoint) {
  ToolbarItem* item = findItem(id);
  if (!item)
    return;
  // A listener may destroy the bar (a dialog closing on its button).
  ref_ptr<Toolbar> hold = this;
  // A listener may also remove the item or add others, which makes the item pointer invalid; the
  // event therefore gets its own reference, and item is not used after this.
  ref_ptr<Dependee> event = item->event;
  ToolbarEvent fired(this, id, screenPoint);
  event->fire(&fired);
}

void Toolbar::click(int id) {
  ToolbarItem* item = findItem(id);
  if (!item || !item->enabled)
    return;
  // A point at the client origin makes popupPoint choose the item's left edge, as no mouse
  // position is involved.
  fire(id, popupPoint(id, Point{0, 0}));
}

int Toolbar::nextActive(int from, bool forward) const {
  int count = int(items_.size());
  if (forward) {
    for (int i = from + 1; i < count; ++i)
      if (items_[unsigned(i)].isActive())
        return i;
  } else {
    // A from of -1 means no starting item: forward begins at index 0 and backward at the last
    // item. From index 0 backward finds nothing, since the search does not wrap.
    for (int i = (from < 0 ? count : from) - 1; i >= 0; --i)
      if (items_[unsigned(i)].isActive())
        return i;
  }
  return -1;
}

bool Toolbar::moveFocus(bool forward) {
  int next = nextActive(indexOf(focused_), forward);
  focused_ = next < 0 ? -1 : items_[unsigned(next)].id;
  repaint();
  // focused_ is set before the window takes the focus, so WM_SETFOCUS finds an item marked and
  // does not replace it with the first one.
  if (focused_ != -1 && window_ && !window_->hasFocus())
    window_->setFocus();
  return focused_ != -1;
}

IWindow* Toolbar::getTooltip(Point clientPoint) {
  measureTexts();
  int i = hitTest(clientPoint);
  // The item need not be active, so a disabled one still shows its tooltip.
  if (i < 0 || items_[unsigned(i)].tooltip.empty())
    return nullptr;
  return createTooltipWindow(items_[unsigned(i)].tooltip);
}

bool Toolbar::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  switch (msg) {
    case WM_PAINT:
      onPaint();
      *result = 0;
      return true;
    case WM_LBUTTONDOWN: {
      measureTexts();
      int i = hitTest(Point::fromLParam(lParam));
      if (i >= 0 && items_[unsigned(i)].isActive()) {
        // The press only marks the item; the event waits for a release over the same item, and the
        // capture brings that release here from outside the window too.
        pressed_ = items_[unsigned(i)].id;
        window_->invalidateRect(itemRect(pressed_), false);
        window_->setCapture();
      }
      *result = 0;
      return true;
    }
    case WM_LBUTTONUP: {
      *result = 0;
      if (pressed_ == -1)
        return true;
      int id = pressed_;
      window_->invalidateRect(itemRect(id), false);
      window_->releaseCapture();
      Point p = Point::fromLParam(lParam);
      // Cleared before fire, because a listener may destroy the bar or run its own message loop.
      // The invalidated item is then painted unpressed, and a release elsewhere ends the press
      // without an event.
      pressed_ = -1;
      if (itemIdAt(p) == id)
        fire(id, popupPoint(id, p));
      return true;
    }
    case WM_GETDLGCODE: {
      // lParam points to the message being asked about, or is null for a general query. Enter and
      // Escape are claimed only when the bar has an item for them; otherwise the dialog's own key
      // handling keeps them.
      auto const* asked = reinterpret_cast<MSG const*>(lParam);
      *result = 0;
      if (asked && (asked->message == WM_KEYDOWN || asked->message == WM_KEYUP)) {
        if ((asked->wParam == VK_RETURN && hasDefault()) || (asked->wParam == VK_ESCAPE && hasCancel()))
          *result = DLGC_WANTALLKEYS;
      }
      return true;
    }
    case WM_KEYDOWN: {
      *result = 0;
      // Enter presses the focused item ahead of the default one, and Space does the same; the
      // default is used only when no item is focused.
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        if (focused_ != -1)
          click(focused_);
        else
          pressDefault();
      } else if (wParam == VK_ESCAPE && hasCancel()) {
        pressCancel();
      }
      return true;
    }
    case WM_SETFOCUS:
      // A focus given straight to the bar (the frame giving it back, a click) lands on its first
      // item that can be pressed: with none marked, Enter and Space did nothing and Tab's next
      // step skipped the bar's items.
      if (focused_ == -1) {
        int first = nextActive(-1, true);
        focused_ = first < 0 ? -1 : items_[unsigned(first)].id;
        repaint();
      }
      return false;
    case WM_KILLFOCUS:
      // Forgetting the item means that focus returning to the bar starts again at its first active
      // item, unless moveFocus has chosen one.
      focused_ = -1;
      repaint();
      return false;
    default:
      return false;
  }
}
