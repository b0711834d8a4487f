// TabbedPane: tabs, the scrolled row with its "..." button, painting, mouse and saved state.
#include "gui/layout/TabbedPane.h"

#include <algorithm>

#include "base/Assert.h"
#include "base/Debug.h"
#include "base/MemberListener.h"
#include "gui/control/Menu.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/LayoutPass.h"
#include "gui/layout/Pane.h"
#include "gui/window/WindowClasses.h"

namespace {

// Keeps a list of named pages, shows the current one and draws the row of tabs above it. Mouse,
// menu, tab cycling and loading go through select, which swaps the visible page and repaints. The
// row's rectangles are a cache: changes to tabs, selection or layout empty it through dropRects,
// and tabRects fills it on demand, setting first_ and last_ at the same time. Painting and hit
// testing read that cache, so both see the same scrolled row.
constexpr int rowStart = 2;
constexpr Point tabPadding{12, 8};
char const overflowText[] = "...";
char const activeKey[] = "tab-active";
// Keys are stored with a one-byte length; the pane keeps its own below that.
constexpr unsigned longestKey = 91;

string pageKey(string const& name) {
  string key("tab-");
  key.append(name);
  return key;
}

}  // namespace

void* TabbedPane::getInterface(uint32_t id) {
  if (id == iid::window)
    return static_cast<IWindow*>(window_.get());
  if (id == ITabCycle::id)
    return static_cast<ITabCycle*>(this);
  return nullptr;
}

bool TabbedPane::create(IBase* parent) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, false, true);
  if (!window_)
    return false;
  registration_ = createPersistentDependence(static_cast<PagedPane*>(this), this);
  return true;
}

TabbedPane* createTabbedPane(IBase* parent) {
  auto* pane = new TabbedPane;
  return madeOrNull(pane, pane->create(parent));
}

IWindow* TabbedPane::pageWindow(int index) const {
  // An index of -1 gives null, so callers can pass current_ without checking it first.
  return index >= 0 && index < int(tabs_.size()) ? windowOf(tabs_[unsigned(index)].page) : nullptr;
}

void TabbedPane::repaint() {
  if (window_)
    window_->invalidate(false);
}

// ---- tabs -------------------------------------------------------------------------------------

void TabbedPane::addTab(string const& name, IBase* page) {
  IWindow* paneWindow = windowOf(page);
  ZORV_ASSERT(paneWindow);
  // Hidden first; select below shows it again if it is the only tab. That also makes the first tab
  // added after removeAllTabs the current one.
  paneWindow->show(false);
  TabEntry tab;
  tab.name = name;
  tab.page = page;
  tabs_.push_back(std::move(tab));
  if (tabs_.size() == 1)
    select(0);
  dropRects();
  repaint();
}

void TabbedPane::select(int index) {
  if (index < 0 || index >= int(tabs_.size()) || !tabs_[unsigned(index)].available)
    return;
  // The current page stays as it is: hidden and shown again, whatever watches what can be seen
  // on it was told that it went out of sight and came back, as if the person had looked away.
  if (index != current_) {
    if (IWindow* shown = pageWindow(current_))
      shown->show(false);
  }
  if (IWindow* page = pageWindow(index))
    page->show(true);
  current_ = index;
  dropRects();
  repaint();
}

void TabbedPane::selectNext(bool forward) {
  int count = int(tabs_.size());
  int at = current_;
  // Taking count steps brings the walk back to the starting tab last, so a lone shown tab stays
  // current. With three tabs, forward from 2 gives 0; from -1, forward starts at 0 and backward at
  // 2.
  for (int step = 0; step < count; ++step) {
    at = forward ? (at + 1) % count : (at <= 0 ? count - 1 : at - 1);
    if (tabs_[unsigned(at)].isShown()) {
      select(at);
      return;
    }
  }
  current_ = -1;
  dropRects();
  repaint();
}

void TabbedPane::setTabAvailable(int index, bool on) {
  if (index < 0 || index >= int(tabs_.size()) || tabs_[unsigned(index)].available == on)
    return;
  tabs_[unsigned(index)].available = on;
  dropRects();
  if (index != current_) {
    repaint();
    return;
  }
  // If index is 0 and was just turned off, this call refuses it, current_ stays 0, and the check
  // below moves on with selectNext.
  select(0);
  // The first tab may be unavailable too; the current page must not stay one the user cannot
  // reach.
  if (current_ == index && !on)
    selectNext(true);
}

void TabbedPane::setTabVisible(int index, bool on) {
  if (index < 0 || index >= int(tabs_.size()) || tabs_[unsigned(index)].visible == on)
    return;
  tabs_[unsigned(index)].visible = on;
  if (!on && index == current_)
    selectNext(true);
  dropRects();
  repaint();
}

void TabbedPane::removeAllTabs() {
  if (IWindow* shown = pageWindow(current_))
    shown->show(false);
  tabs_.clear();
  current_ = -1;
  first_ = 0;
  last_ = 0;
  pressed_ = -1;
  dropRects();
  repaint();
}

// ---- geometry ---------------------------------------------------------------------------------

vector<Rect> TabbedPane::computeTabRects() {
  vector<Rect> rects;
  ref_ptr<DC> dc = window_ ? createWindowDC(window_) : nullptr;
  if (!dc)
    return rects;
  dc->selectFont(getDefaultFont());
  int x = rowStart;
  for (unsigned i = 0; i < tabs_.size(); ++i) {
    if (!tabs_[i].isShown()) {
      // A tab that is not in the row still gets an empty rectangle, which keeps rectangle and tab
      // indexes equal.
      rects.push_back(Rect(x, rowStart, x, rowStart));
      continue;
    }
    Point size = dc->getTextExtent(tabs_[i].name);
    Rect r(Point{x, rowStart}, Point{size.x + tabPadding.x, size.y + tabPadding.y});
    // The next tab starts from the edge before growth, so the current tab overlaps its neighbours
    // instead of pushing them. With texts 40 and 30 wide, the slots are 2 to 54 and 54 to 96; a
    // current second tab spans 52 to 98.
    x = r.right;
    if (int(i) == current_)
      r.grow(Rect(2, 2, 2, 0));
    rects.push_back(r);
  }
  Point size = dc->getTextExtent(overflowText);
  rects.push_back(Rect(Point{x, rowStart}, Point{size.x + tabPadding.x, size.y + tabPadding.y}));
  return rects;
}

vector<Rect> const& TabbedPane::tabRects() {
  if (!rects_.empty() || tabs_.empty())
    return rects_;
  vector<Rect> all = computeTabRects();
  if (all.empty())
    return rects_;
  Rect button = all.back();
  all.pop_back();
  int lastTab = int(tabs_.size()) - 1;
  first_ = 0;
  last_ = lastTab;
  int width = window_->getClientRect().width();
  // When the row fits, no button rectangle is kept. Other methods recognise overflow by there
  // being more rectangles than tabs.
  if (all.back().right <= width) {
    rects_ = std::move(all);
    return rects_;
  }
  int avail = width - button.width();
  // A tab's place in the row, without the current tab's wider frame.
  auto slotLeft = [&](int i) { return all[unsigned(i)].left + (i == current_ ? 2 : 0); };
  auto slotRight = [&](int i) { return all[unsigned(i)].right - (i == current_ ? 2 : 0); };
  // The row begins one tab before the current one, and the loop starts two further on, so the
  // previous and the current tab are kept whatever their width. Take ten 50-pixel tabs, a width of
  // 230 and a 20-pixel button, so avail is 210: with current_ at 5, first_ is 4, tabs up to 7 take
  // 200, tab 8 would need 250, and last_ becomes 7.
  first_ = std::max(current_ - 1, 0);
  for (int i = first_ + 2; i <= lastTab; ++i)
    if (slotRight(i) - slotLeft(first_) > avail) {
      last_ = i - 1;
      break;
    }
  // Near the end there may be room left, so earlier tabs are pulled in. In the same row with
  // current_ at 9, first_ moves from 8 to 6, since 200 pixels fit and 250 do not.
  if (last_ == lastTab)
    while (first_ > 0 && slotRight(last_) - slotLeft(first_ - 1) <= avail)
      --first_;
  int dx = slotLeft(first_) - rowStart;
  for (Rect& r : all)
    r.offset(-dx, 0);
  // Read after the shift, because slotRight looks into the moved rectangles. Tabs outside first_
  // to last_ keep their rectangles too, so users of the cache must limit themselves to that range.
  int buttonLeft = slotRight(last_);
  button.offset(buttonLeft - button.left, 0);
  all.push_back(button);
  rects_ = std::move(all);
  return rects_;
}

int TabbedPane::rowBottom() {
  vector<Rect> const& rects = tabRects();
  for (unsigned i = 0; i < tabs_.size() && i < rects.size(); ++i)
    if (tabs_[i].isShown())
      return rects[i].bottom;
  return rowStart;
}

int TabbedPane::hitTestTab(Point p) {
  vector<Rect> const& rects = tabRects();
  if (rects.empty())
    return -1;
  auto inRange = [this](int i) { return i >= first_ && i <= last_; };
  // The current tab is tried first because it overlaps its neighbours by 2 pixels and is painted
  // on top of them.
  if (inRange(current_) && current_ < int(rects.size()) && rects[unsigned(current_)].contains(p))
    return current_;
  for (int i = first_; i <= last_ && i < int(rects.size()); ++i)
    if (rects[unsigned(i)].contains(p))
      return i;
  if (rects.size() > tabs_.size() && rects.back().contains(p))
    return int(tabs_.size());
  return -1;
}

void TabbedPane::layout() {
  if (!window_)
    return;
  // The scrolled row depends on the window's width, so it is dropped at each layout. Hidden pages
  // are sized below as well, so select only has to show one.
  dropRects();
  Rect area = Rect::fromSize(window_->getClientRect().size());
  area.top = rowBottom();
  area.shrink(Rect(2, 2, 2, 2));
  for (unsigned i = 0; i < tabs_.size(); ++i)
    if (IWindow* page = windowOf(tabs_[i].page)) {
      page->setRect(nullptr, area, 0);
      page->show(int(i) == current_);
    }
}

Point TabbedPane::getPreferredSize(int w, int h) {
  LayoutPass pass;
  Point row;
  vector<Rect> rects;
  if (!tabs_.empty()) {
    // Measured directly, since the cached row is scrolled for the present window width rather than
    // the hinted one.
    rects = computeTabRects();
    if (!rects.empty()) {
      row.x = rects.back().right;
      row.y = rowStart;
      for (unsigned i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].isShown())
          row.y = std::max(row.y, rects[i].bottom);
    }
  }
  // With no width given, or one the tabs exceed, a row of more than two tabs asks only for its
  // widest three neighbours plus the button. Five 50-pixel tabs, none current, and a 20-pixel
  // button ask for 150 + 4 + 20 = 174 instead of 272.
  if ((w == -1 || w < row.x) && rects.size() > 3 && (w <= 0 || rects[rects.size() - 2].right > w)) {
    int widest = 0;
    for (unsigned i = 0; i + 3 < rects.size(); ++i)
      widest = std::max(widest, rects[i + 2].right - rects[i].left);
    row.x = widest + 4 + rects.back().width();
  }
  // The 2-pixel margins and the row come off the hints and are added back below: a height of 300
  // with a row bottom at 26 asks the pages about 270.
  int pageW = isConcreteHint(w) ? std::max(w - 4, 0) : w;
  int pageH = isConcreteHint(h) ? std::max(h - row.y - 4, 0) : h;
  Point pages;
  for (TabEntry const& tab : tabs_)
    pages = pages.max(preferredSizeOf(windowOf(tab.page), pageW, pageH));
  pages = Point{pages.x + 4, pages.y + 4};
  return Point{std::max(pages.x, row.x), pages.y + row.y};
}

// ---- saved state ------------------------------------------------------------------------------

void TabbedPane::save(OldMessage& message) {
  message.setString(activeKey, current_ >= 0 ? tabs_[unsigned(current_)].name : string());
  for (TabEntry const& tab : tabs_) {
    IPersistent* persistent = getPersistent(tab.page);
    if (!persistent)
      continue;
    string key = pageKey(tab.name);
    // Stored keys carry their length in one byte and the views file keeps them short: a page
    // under a longer name keeps its state unsaved rather than breaking the file.
    if (key.size() > longestKey) {
      if (!reportedLongName_)
        debugLog("tab name too long to save its page: " + tab.name);
      reportedLongName_ = true;
      continue;
    }
    OldMessage state;
    persistent->save(state);
    message.setCompactMessage(key.c_str(), state);
  }
}

void TabbedPane::load(OldMessage const& message) {
  string active = message.getString(activeKey);
  // Matched by name, so the tabs must be added beforehand but may stand in another order. An
  // unavailable tab is refused by select.
  if (!active.empty())
    for (unsigned i = 0; i < tabs_.size(); ++i)
      if (tabs_[i].name == active && int(i) != current_) {
        select(int(i));
        break;
      }
  for (TabEntry const& tab : tabs_) {
    IPersistent* persistent = getPersistent(tab.page);
    string key = pageKey(tab.name);
    if (!persistent || key.size() > longestKey)
      continue;
    OldMessage state = message.getCompactMessage(key.c_str());
    if (!state.empty())
      persistent->load(state);
  }
}

// ---- painting and input -----------------------------------------------------------------------

void TabbedPane::onPaint() {
  ref_ptr<DC> paint = createPaintDC(window_);
  if (!paint)
    return;
  Rect client = Rect::fromSize(window_->getClientRect().size());
  ref_ptr<DC> dc = createBitmapDC(paint, client);
  if (!dc)
    return;
  Color face(COLOR_BTNFACE);
  ref_ptr<Brush> faceBrush = createSolidBrush(face);
  dc->fillRect(client, faceBrush);
  if (tabs_.empty())
    return;
  dc->selectFont(getDefaultFont());
  dc->setBkMode(TRANSPARENT);
  dc->setTextColor(Color(COLOR_BTNTEXT));
  ref_ptr<Pen> highlight = createSolidPen(Color(COLOR_BTNHIGHLIGHT));
  ref_ptr<Pen> shadow = createSolidPen(Color(COLOR_BTNSHADOW));
  ref_ptr<Pen> light = createSolidPen(face.scaled(120));
  ref_ptr<Pen> dark = createSolidPen(face.scaled(80));
  ref_ptr<Brush> inactive = createSolidBrush(face.scaled(90));
  vector<Rect> rects = tabRects();
  Rect frame = client;
  // The frame's top line lies in the last pixel row of the tabs. Inactive tabs fill one row less
  // and leave it; the current tab fills its whole rectangle and so opens into the page.
  frame.top = rowBottom() - 1;
  if (highlight && dc->selectPen(highlight))
    dc->drawTopLeftLines(frame);
  if (shadow && dc->selectPen(shadow))
    dc->drawBottomRightLines(frame);
  auto drawBack = [&](Rect const& r, string const& text) {
    dc->fillRect(Rect(r.left, r.top, r.right, r.bottom - 1), inactive);
    if (light && dc->selectPen(light))
      dc->drawTopLeftLines(r);
    if (dark && dc->selectPen(dark))
      dc->line(r.right - 1, r.top, r.right - 1, r.bottom);
    dc->textOut(r.left + 6, r.top + 4, text);
  };
  if (rects.size() > tabs_.size())
    drawBack(rects.back(), overflowText);
  for (int i = std::min(last_, int(tabs_.size()) - 1); i >= first_; --i)
    if (i != current_ && !rects[unsigned(i)].isEmpty())
      drawBack(rects[unsigned(i)], tabs_[unsigned(i)].name);
  if (current_ >= first_ && current_ <= last_ && !rects[unsigned(current_)].isEmpty()) {
    Rect r = rects[unsigned(current_)];
    dc->fillRect(r, faceBrush);
    if (highlight && dc->selectPen(highlight))
      dc->drawTopLeftLines(r);
    if (shadow && dc->selectPen(shadow))
      dc->line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
    // 8 from the widened frame equals 6 from the slot, so the text keeps its x when the tab
    // becomes current and only rises by 2.
    dc->textOut(r.left + 8, r.top + 4, tabs_[unsigned(current_)].name);
  }
}

vector<TabbedPane::MenuEntry> TabbedPane::tabMenuEntries() const {
  vector<MenuEntry> entries;
  // Ids count every tab, shown or not: with tabs 0 and 2 shown they are 1 and 3, which onTabMenu
  // maps back.
  for (unsigned i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].isShown())
      entries.push_back(MenuEntry{int(i) + 1, tabs_[i].name, int(i) == current_});
  return entries;
}

void TabbedPane::onTabMenu(int itemId) {
  // 0 is a dismissed menu; a tab that went or was hidden while the menu was open is no choice.
  int index = itemId - 1;
  if (index < 0 || index >= int(tabs_.size()) || !tabs_[unsigned(index)].isShown())
    return;
  // A listener may drop the last outside reference to the pane; hold keeps it alive until the
  // event has been fired.
  ref_ptr<TabbedPane> hold = this;
  select(index);
  changed_->fire(nullptr);
}

void TabbedPane::onButtonDown(Point p) {
  int hit = hitTestTab(p);
  if (hit < 0)
    return;
  if (hit == int(tabs_.size())) {
    openTabMenu();
    return;
  }
  pressed_ = hit;
  window_->setCapture();
}

void TabbedPane::openTabMenu() {
  vector<Rect> const& rects = tabRects();
  if (rects.size() <= tabs_.size())
    return;
  ref_ptr<Menu> menu = createPopupMenu();
  for (MenuEntry const& entry : tabMenuEntries())
    menu->addItem(unsigned(entry.itemId), entry.text, entry.checked);
  // The button takes no capture: the menu holds it, and the release lands in the menu's loop.
  Rect button = rects.back();
  Point at = window_->clientToScreen(Point{button.left, button.bottom});
  menuRequest_ = showPopupMenu(menu, makeListener(this, &TabbedPane::onMenuEvent), at, 0);
}

void TabbedPane::onMenuEvent(MenuEvent* event) {
  onTabMenu(int(event->getItemId()));
}

void TabbedPane::onButtonUp(Point p) {
  if (pressed_ == -1)
    return;
  window_->releaseCapture();
  // Cleared before select and the event, so code they call finds no press pending.
  int pressed = pressed_;
  pressed_ = -1;
  if (pressed < int(tabs_.size()) && hitTestTab(p) == pressed) {
    ref_ptr<TabbedPane> hold = this;
    select(pressed);
    changed_->fire(nullptr);
  }
}

bool TabbedPane::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  switch (msg) {
    case WM_SETFOCUS:
      if (IWindow* page = pageWindow(current_))
        page->setFocus();
      return false;
    case WM_PAINT:
      onPaint();
      *result = 0;
      return true;
    case WM_LBUTTONDOWN:
      onButtonDown(Point::fromLParam(lParam));
      *result = 0;
      return true;
    case WM_LBUTTONUP:
      onButtonUp(Point::fromLParam(lParam));
      *result = 0;
      return true;
    default:
      return false;
  }
}
