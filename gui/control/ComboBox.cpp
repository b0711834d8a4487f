// ComboBox: creation, following the enumeration, row drawing and size.
#include "gui/control/ComboBox.h"

#include <algorithm>
#include <utility>

#include "base/MemberListener.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"

namespace {

char const unknownText[] = "(unknown)";
constexpr uint32_t noEntry = 0xFFFFFFFF;

}  // namespace

ComboBox::ComboBox(IEnum* enumeration, bool editable, bool sorted, Font* font)
    : enum_(enumeration ? enumeration : emptyEnum()),
      sorted_(sorted),
      editable_(editable),
      font_(font ? font : getDefaultFont()) {}

void* ComboBox::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool ComboBox::create(IBase* parent, int fieldHeight, int itemHeight) {
  if (fieldHeight == -1)
    fieldHeight = 15;
  if (itemHeight == -1)
    itemHeight = fieldHeight;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS;
  // No CBS_SORT, even for a sorted box: rows are inserted at the places this class computes, so
  // the control's strings stay in the order of ids_. A control that sorted them itself would
  // show other rows than ids_ names and break the change check.
  style |= editable_ ? CBS_DROPDOWN : CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
  window_ = createWindow(parent, this, "COMBOBOX", string(), style, 0);
  if (!window_)
    return false;
  drawing_ =
      subscribe(getWindowEvents()->get(window_, WM_DRAWITEM, 0), makeListener(this, &ComboBox::onDrawItem));
  window_->sendMessage(CB_SETITEMHEIGHT, WPARAM(-1), fieldHeight);
  window_->sendMessage(CB_SETITEMHEIGHT, 0, itemHeight);
  window_->setFont(getDefaultFont());
  window_->sendMessage(CB_SETEXTENDEDUI, TRUE, 0);
  follow(enum_change::reset, noEntry, nullptr);
  following_ = enum_->subscribe(
      [this](unsigned kind, BaseObject* entry) { follow(kind, entry ? entry->getId() : noEntry, entry); });
  return true;
}

ComboBox* createComboBox(IBase* parent, IEnum* enumeration, bool editable, bool sorted, Font* font,
                         int fieldHeight, int itemHeight) {
  auto* combo = new ComboBox(enumeration, editable, sorted, font);
  if (combo->create(parent, fieldHeight, itemHeight))
    return combo;
  ref_ptr<ComboBox> drop = combo;
  return nullptr;
}

// ---- operations -------------------------------------------------------------------------------

void ComboBox::setWidth(int widthInChars) {
  widthInChars_ = widthInChars;
}

void ComboBox::setAutoWidth(bool on) {
  autoWidth_ = on;
}

void ComboBox::enable(bool on) {
  if (window_)
    window_->enable(on);
}

bool ComboBox::isEnabled() {
  return window_ && window_->isEnabled();
}

void ComboBox::setAutoSelect(bool on) {
  autoSelect_ = on;
}

bool ComboBox::isDroppedDown() {
  return window_ && window_->sendMessage(CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void ComboBox::getEditSelection(int* start, int* end) {
  DWORD first = 0, last = 0;
  if (window_)
    window_->sendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
  *start = int(first);
  *end = int(last);
}

void ComboBox::setEditSelection(int start, int end) {
  if (window_)
    window_->postMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end));
}

void ComboBox::clearEditSelection() {
  setEditSelection(-1, 0);
}

void ComboBox::setSelectedId(uint32_t id) {
  int row = rowOf(id);
  if (row >= 0) {
    if (window_)
      window_->sendMessage(CB_SETCURSEL, WPARAM(row), 0);
    hasPending_ = false;
    return;
  }
  hasPending_ = true;
  pendingId_ = id;
}

void ComboBox::selectFirst() {
  if (!ids_.empty())
    setSelectedId(ids_[0]);
}

void ComboBox::clearSelection() {
  if (window_)
    window_->sendMessage(CB_SETCURSEL, WPARAM(-1), 0);
}

bool ComboBox::getSelectedId(uint32_t* id) {
  if (!window_)
    return false;
  LRESULT row = window_->sendMessage(CB_GETCURSEL, 0, 0);
  if (row < 0 || row >= LRESULT(ids_.size()))
    return false;
  *id = ids_[unsigned(row)];
  return true;
}

string ComboBox::getText() {
  uint32_t id = 0;
  if (getSelectedId(&id)) {
    string name = enum_->getName(id);
    if (!name.empty())
      return name;
  }
  return window_ ? window_->getText() : string();
}

string ComboBox::getTrimmedText() {
  uint32_t id = 0;
  if (getSelectedId(&id)) {
    string name = enum_->getName(id);
    if (!name.empty())
      return name;
  }
  return window_ ? window_->getTrimmedText() : string();
}

void ComboBox::setText(string const& text) {
  if (window_)
    window_->setText(text);
}

void ComboBox::refill() {
  follow(enum_change::reset, noEntry, nullptr);
}

IDependee* ComboBox::selectionEvent() {
  return window_ ? static_cast<IDependee*>(getWindowEvents()->get(window_, WM_COMMAND, CBN_SELENDOK))
                 : nullDependee();
}

IDependee* ComboBox::editChangeEvent() {
  return window_ ? static_cast<IDependee*>(getWindowEvents()->get(window_, WM_COMMAND, CBN_EDITCHANGE))
                 : nullDependee();
}

void ComboBox::stopFollowing() {
  following_ = nullptr;
}

Color ComboBox::getBackgroundColor() const {
  return Color(window_ && window_->isEnabled() ? COLOR_WINDOW : COLOR_BTNFACE);
}

Color ComboBox::getTextColor() const {
  return Color(window_ && window_->isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

// ---- following the enumeration ----------------------------------------------------------------

string ComboBox::entryText(BaseObject* entry) {
  return entry ? enum_->entryName(entry) : string(unknownText);
}

int ComboBox::rowOf(uint32_t id) const {
  for (unsigned i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id)
      return int(i);
  return -1;
}

unsigned ComboBox::namePosition(uint32_t id) {
  string name = enum_->getName(id);
  unsigned low = 0, high = ids_.size();
  while (low < high) {
    unsigned middle = (low + high) / 2;
    if (enum_->getName(ids_[middle]) < name)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

string ComboBox::rowText(int row) {
  LRESULT length = window_->sendMessage(CB_GETLBTEXTLEN, WPARAM(row), 0);
  if (length < 0)
    return string();
  vector<char16_t> text(unsigned(length) + 1, u'\0');
  window_->sendMessage(CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text.data()));
  return utf16ToUtf8(text.data(), int(length));
}

Point ComboBox::growTextSize(string const& text) {
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return unmeasured;
  dc->selectFont(getDefaultFont());
  Point size = dc->getTextExtent(text);
  if (size.x <= textSize_.x && size.y <= textSize_.y)
    return size;
  textSize_ = textSize_.max(size);
  textSize_.x += 5;
  window_->fitToScreen();
  return size;
}

void ComboBox::add(uint32_t id, BaseObject* entry) {
  unsigned row = sorted_ ? namePosition(id) : ids_.size();
  ids_.insert(ids_.begin() + row, id);
  string text = entryText(entry);
  names_.insert(names_.begin() + row, text);
  sizes_.insert(sizes_.begin() + row, unmeasured);
  WString wide(text);
  window_->sendMessage(CB_INSERTSTRING, row, reinterpret_cast<LPARAM>(wide.c_str()));
  if (autoWidth_)
    sizes_[row] = growTextSize(text);
}

void ComboBox::change(uint32_t id, BaseObject* entry) {
  int row = rowOf(id);
  if (row < 0)
    return;
  string text = entryText(entry);
  string old = rowText(row);
  bool wasSelected = window_->sendMessage(CB_GETCURSEL, 0, 0) == row;
  window_->sendMessage(CB_DELETESTRING, WPARAM(row), 0);
  unsigned at = unsigned(row);
  if (sorted_) {
    ids_.erase(ids_.begin() + at);
    names_.erase(names_.begin() + at);
    sizes_.erase(sizes_.begin() + at);
    at = namePosition(id);
    ids_.insert(ids_.begin() + at, id);
    names_.insert(names_.begin() + at, text);
    sizes_.insert(sizes_.begin() + at, unmeasured);
  } else {
    names_[at] = text;
    sizes_[at] = unmeasured;
  }
  WString wide(text);
  window_->sendMessage(CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(wide.c_str()));
  if (wasSelected)
    window_->sendMessage(CB_SETCURSEL, at, 0);
  if (autoWidth_ && text.size() > old.size())
    sizes_[at] = growTextSize(text);
}

void ComboBox::remove(uint32_t id) {
  int row = rowOf(id);
  if (row < 0)
    return;
  ids_.erase(ids_.begin() + unsigned(row));
  names_.erase(names_.begin() + unsigned(row));
  sizes_.erase(sizes_.begin() + unsigned(row));
  window_->sendMessage(CB_DELETESTRING, WPARAM(row), 0);
}

void ComboBox::reset() {
  hasIcons_ = false;
  // Each entry is read once, in the walk: its name for sorting and showing alike, its id and
  // whether it has an icon. The filling that follows goes through the rows in name order, which
  // is no order in memory: reading the entries again there cost a cache miss per row, more than
  // the control's own work for it.
  struct Row {
    string name;
    uint32_t id;
    // The row the entry had before, or -1.
    int oldRow;
    bool icon;
  };
  vector<Row> rows;
  rows.reserve(ids_.size());
  for (BaseObject* entry = enum_->next(nullptr); entry; entry = enum_->next(entry)) {
    rows.push_back(Row{entryText(entry), entry->getId(), -1, enum_->getIcon(entry) != 0});
    if (rows.back().icon)
      hasIcons_ = true;
  }
  // Most resets bring back the entries the box showed (a reconnect refills every list): an entry
  // under the name it had keeps its measured size, and when all of them come back, their old
  // order is checked in one pass instead of sorting again.
  // The old rows by id, open-addressed in one block (no allocation per entry): a slot holds
  // the row above bit 33, bit 32 as "used" and the id below.
  uint32_t capacity = 16;
  while (capacity < 2 * ids_.size())
    capacity *= 2;
  vector<uint64_t> slots(capacity, uint64_t(0));
  auto slotOf = [&slots, capacity](uint32_t id) {
    uint32_t at = (id * 2654435761u) & (capacity - 1);
    uint64_t key = (uint64_t(1) << 32) | id;
    while (slots[at] != 0 && (slots[at] & 0x1FFFFFFFFull) != key)
      at = (at + 1) & (capacity - 1);
    return at;
  };
  for (uint32_t i = 0; i < ids_.size(); ++i)
    slots[slotOf(ids_[i])] = (uint64_t(i) << 33) | (uint64_t(1) << 32) | ids_[i];
  uint32_t returning = 0;
  for (Row& row : rows) {
    uint64_t slot = slots[slotOf(row.id)];
    if (slot == 0)
      continue;
    auto old = uint32_t(slot >> 33);
    if (names_[old] == row.name) {
      row.oldRow = int(old);
      ++returning;
    }
  }
  // Sorting moves row numbers, not names; ties keep the enumeration's order.
  auto before = [&rows](uint32_t a, uint32_t b) {
    int order = rows[a].name.compare(rows[b].name);
    return order < 0 || (order == 0 && a < b);
  };
  vector<uint32_t> order;
  order.reserve(rows.size());
  // The rows are visited in name order, which is no order in memory: each row and its name are
  // asked for a few rows ahead, so that their cache misses overlap instead of following each
  // other.
  auto ahead = [&rows, &order](uint32_t k) {
    if (k + 8 < order.size())
      __builtin_prefetch(&rows[order[k + 8]]);
    if (k + 4 < order.size())
      __builtin_prefetch(rows[order[k + 4]].name.data() - 4);
  };
  // Every row coming back under its name at its place leaves the control's rows as they are.
  bool unchanged = returning == rows.size() && returning == ids_.size();
  if (sorted_) {
    // The rows that came back, in their old order, which is name order unless ties moved in
    // the enumeration; the others sorted among themselves and merged in: a few new names cost
    // a few searches, not a sort of every row.
    vector<uint32_t> kept(ids_.size(), uint32_t(0xFFFFFFFF));
    vector<uint32_t> fresh;
    for (uint32_t i = 0; i < rows.size(); ++i) {
      if (rows[i].oldRow >= 0)
        kept[uint32_t(rows[i].oldRow)] = i;
      else
        fresh.push_back(i);
    }
    kept.erase(std::remove(kept.begin(), kept.end(), uint32_t(0xFFFFFFFF)), kept.end());
    order.swap(kept);
    bool inOrder = true;
    for (uint32_t k = 0; inOrder && k + 1 < order.size(); ++k) {
      ahead(k);
      inOrder = !before(order[k + 1], order[k]);
    }
    if (!inOrder)
      std::sort(order.begin(), order.end(), before);
    unchanged = unchanged && inOrder;
    if (!fresh.empty()) {
      std::sort(fresh.begin(), fresh.end(), before);
      vector<uint32_t> merged(order.size() + fresh.size(), 0u);
      std::merge(order.begin(), order.end(), fresh.begin(), fresh.end(), merged.begin(), before);
      order.swap(merged);
    }
  } else {
    for (uint32_t i = 0; i < rows.size(); ++i) {
      order.push_back(i);
      unchanged = unchanged && rows[i].oldRow == int(i);
    }
  }
  if (autoWidth_)
    textSize_ = Point{};
  // The same rows again: emptying and filling the control would only give it back its rows,
  // at the cost of a copy of every text, and lose its own state (the hot row of a dropped list).
  if (unchanged) {
    if (autoWidth_)
      window_->fitToScreen();
    return;
  }
  window_->sendMessage(CB_RESETCONTENT, 0, 0);
  vector<Point> sizes;
  sizes.reserve(rows.size());
  for (uint32_t i : order)
    sizes.push_back(rows[i].oldRow >= 0 ? sizes_[uint32_t(rows[i].oldRow)] : unmeasured);
  sizes_.swap(sizes);
  ids_.clear();
  ids_.reserve(rows.size());
  names_.clear();
  names_.reserve(rows.size());
  vector<char16_t> wide;
  for (uint32_t k = 0; k < order.size(); ++k) {
    ahead(k);
    Row& row = rows[order[k]];
    ids_.push_back(row.id);
    // A UTF-16 form never has more units than the UTF-8 form has bytes.
    wide.resize(row.name.size() + 1);
    wide[0] = u'\0';
    (void)utf8ToUtf16(row.name, wide.data());
    // Straight to the control's own procedure: the box adds nothing to CB_ADDSTRING, and the
    // way through the window's message routing cost more than the control's own work.
    LRESULT added = 0;
    window_->processDefaultMsg(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.data()), &added);
    names_.push_back(std::move(row.name));
  }
  if (autoWidth_)
    window_->fitToScreen();
}

void ComboBox::fireSelection() {
  ref_ptr<ComboBox> hold = this;
  WindowEvent event(window_, WM_COMMAND, CBN_SELENDOK);
  getWindowEvents()->fire(window_, WM_COMMAND, CBN_SELENDOK, &event);
}

bool ComboBox::showsAlready(uint32_t id, BaseObject* entry) {
  int row = rowOf(id);
  return row < 0 || entryText(entry) == rowText(row);
}

void ComboBox::follow(unsigned kind, uint32_t id, BaseObject* entry) {
  if (!window_ || !window_->getHandle())
    return;
  // A change that shows nothing new stops before redrawing is even turned off: the control
  // repaints itself whenever redrawing is turned back on.
  if (kind == enum_change::changed && showsAlready(id, entry))
    return;
  window_->sendMessage(WM_SETREDRAW, FALSE, 0);
  LRESULT selected = window_->sendMessage(CB_GETCURSEL, 0, 0);
  bool hadSelection = selected >= 0 && selected < LRESULT(ids_.size());
  uint32_t selectedId = hadSelection ? ids_[unsigned(selected)] : noEntry;
  string text = window_->getText();
  LRESULT top = window_->sendMessage(CB_GETTOPINDEX, 0, 0);
  DWORD editStart = 0, editEnd = 0;
  window_->sendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&editStart),
                       reinterpret_cast<LPARAM>(&editEnd));

  switch (kind) {
    case enum_change::added:
      add(id, entry);
      break;
    case enum_change::changed:
      change(id, entry);
      break;
    case enum_change::removed:
      remove(id);
      break;
    default: {
      reset();
      int row = hadSelection ? rowOf(selectedId) : -1;
      if (row >= 0)
        window_->sendMessage(CB_SETCURSEL, WPARAM(row), 0);
      break;
    }
  }

  bool selectedNow = false;
  if (hadSelection) {
    LRESULT now = window_->sendMessage(CB_GETCURSEL, 0, 0);
    selectedNow = now >= 0 && now < LRESULT(ids_.size());
  }
  bool fire = false;
  if (editable_) {
    if (!text.empty())
      window_->setText(text);
  } else if (autoSelect_ && !selectedNow && !ids_.empty()) {
    int row = -1;
    if (hasPending_) {
      row = rowOf(pendingId_);
      if (row >= 0)
        hasPending_ = false;
    } else {
      row = rowOf(noEntry);
      if (row < 0)
        row = rowOf(0);
    }
    window_->sendMessage(CB_SETCURSEL, WPARAM(row < 0 ? 0 : row), 0);
    fire = true;
  }
  if (top >= 0)
    window_->sendMessage(CB_SETTOPINDEX, WPARAM(top), 0);
  window_->sendMessage(CB_SETEDITSEL, 0, MAKELPARAM(editStart, editEnd));
  window_->sendMessage(WM_SETREDRAW, TRUE, 0);
  window_->invalidate(true);
  if (fire)
    fireSelection();
}

// ---- drawing, size and messages ---------------------------------------------------------------

void ComboBox::onDrawItem(WindowEvent* event) {
  auto* item = static_cast<DRAWITEMSTRUCT*>(event->data);
  if (!item)
    return;
  BaseObject* entry = item->itemID < ids_.size() ? enum_->find(ids_[item->itemID]) : nullptr;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  Color text = selected ? Color(COLOR_HIGHLIGHTTEXT)
               : entry  ? enum_->getTextColor(entry)
                        : Color(COLOR_WINDOWTEXT);
  Color ground(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  Rect r(item->rcItem);
  ref_ptr<DC> dc = wrapDC(window_, item->hDC);
  if (!dc)
    return;
  ref_ptr<Brush> brush = createSolidBrush(ground);
  dc->fillRect(r, brush);
  COLORREF oldText = SetTextColor(item->hDC, text.colorRef());
  COLORREF oldGround = SetBkColor(item->hDC, ground.colorRef());
  dc->selectFont(font_);
  uintptr_t icon = entry ? enum_->getIcon(entry) : 0;
  if (icon)
    hasIcons_ = true;
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  int y = (r.top + r.bottom - int(metrics.tmHeight)) / 2;
  dc->setBkMode(TRANSPARENT);
  dc->textOut(hasIcons_ ? 20 : 4, y, entryText(entry));
  if (icon)
    DrawIconEx(item->hDC, r.left, r.top, reinterpret_cast<HICON>(icon), 0, 0, 0, nullptr, DI_NORMAL);
  if (item->itemState & ODS_FOCUS)
    dc->drawFocusRect(r);
  SetTextColor(item->hDC, oldText);
  SetBkColor(item->hDC, oldGround);
}

Point ComboBox::getPreferredSize(int widthHint, int) {
  if (!window_)
    return Point{};
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return Point{};
  dc->selectFont(getDefaultFont());
  if (textSize_ == Point{}) {
    // Only rows not measured since their text was set are measured now.
    for (uint32_t i = 0; i < ids_.size(); ++i) {
      if (sizes_[i] == unmeasured)
        sizes_[i] = dc->getTextExtent(names_[i]);
      textSize_ = textSize_.max(sizes_[i]);
    }
    if (ids_.empty())
      textSize_ = dc->getTextExtent(unknownText);
  }
  int width = textSize_.x;
  if (widthInChars_ > 0)
    width = std::max(width, widthInChars_ * dc->getTextExtent("W").x + 7);
  width = std::max(width, 30);
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  width +=
      2 * (GetSystemMetrics(SM_CXEDGE) + int(metrics.tmInternalLeading)) + GetSystemMetrics(SM_CXVSCROLL);
  int height = int(window_->sendMessage(CB_GETITEMHEIGHT, WPARAM(-1), 0)) + 6;
  return Point{std::max(width, widthHint), height};
}

bool ComboBox::onSetRect(DeferredPositions* batch, Rect const& r, UINT flags) {
  if (!window_ || !window_->getHandle())
    return false;
  // The height asked for is the field's; the platform takes the window's height as the dropped
  // list's room and keeps the window itself the size of the field.
  int height = r.height() + 400;
  if (batch && batch->getHandle()) {
    HDWP next = DeferWindowPos(batch->getHandle(), window_->getHandle(), nullptr, r.left, r.top, r.width(),
                               height, flags | SWP_NOZORDER);
    batch->setHandle(next);
    if (next)
      return true;
  }
  SetWindowPos(window_->getHandle(), nullptr, r.left, r.top, r.width(), height, flags | SWP_NOZORDER);
  return true;
}

bool ComboBox::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  if (msg != WM_GETDLGCODE)
    return false;
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  auto const* asked = reinterpret_cast<MSG const*>(lParam);
  if (asked && asked->message == WM_KEYDOWN && (asked->wParam == VK_ESCAPE || asked->wParam == VK_RETURN) &&
      isDroppedDown())
    code |= DLGC_WANTMESSAGE;
  *result = code;
  return true;
}
