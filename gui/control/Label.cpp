// Label: measuring, cutting, painting, mouse selection, copying and the tooltip of a cut text.
#include "gui/control/Label.h"

#include <cstring>

#include "base/MemberListener.h"
#include "base/Utf.h"
#include "gui/control/Menu.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"
#include "platform/WinClipboard.h"

namespace {

constexpr int labelWrapWidth = 600;
constexpr int labelWrapPadding = 3;
// The sunken frame and the gap inside it that a selectable label adds to its text.
constexpr int labelSelectableExtra = 7;

unsigned labelUtf16Count(string const& text) {
  return WString(text).length();
}

// One line of a text: its bytes, and the line end after them (none after the last line).
struct LabelLine {
  unsigned start;
  unsigned length;
  unsigned endLength;
};

bool hasLineEnd(string const& text) {
  for (char c : text) {
    if (c == '\r' || c == '\n')
      return true;
  }
  return false;
}

// The lines of a text as DrawTextW breaks them: each ends at CR LF, CR or LF, and a last line
// end opens no line of its own.
vector<LabelLine> labelLines(string const& text) {
  vector<LabelLine> lines;
  unsigned n = text.size();
  unsigned start = 0;
  do {
    unsigned end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n')
      ++end;
    unsigned endLength = end == n ? 0 : text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1;
    lines.push_back(LabelLine{start, end - start, endLength});
    start = end + endLength;
  } while (start < n);
  return lines;
}

}  // namespace

Label::Label(IBase* parent, string const& text, int widthInChars, bool selectable, bool wrap)
    : textColor_(COLOR_BTNTEXT),
      backgroundColor_(COLOR_BTNFACE),
      text_(text),
      widthInChars_(widthInChars),
      selectable_(selectable),
      wrap_(wrap) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, selectable, true);
}

Label::~Label() = default;

void* Label::getInterface(uint32_t id) {
  if (id == ILabel::id)
    return static_cast<ILabel*>(this);
  return Control::getInterface(id);
}

void Label::setText(string const& text) {
  text_ = text;
  displayed_ = string();
  displayedValid_ = false;
  preferredWidth_ = 0;
  preferredHeight_ = 0;
  if (window_)
    window_->invalidate(true);
}

void Label::setTextColor(Color color) {
  textColor_ = color;
  if (window_)
    window_->invalidate(true);
}

void Label::setBackgroundColor(Color color) {
  backgroundColor_ = color;
  if (window_)
    window_->invalidate(true);
}

Point Label::getPreferredSize(int widthHint, int) {
  if (preferredWidth_ == 0 && preferredHeight_ == 0) {
    ref_ptr<DC> dc = createMeasureDC(window_);
    if (!dc)
      return Point{};
    Point size;
    if (wrap_) {
      size = dc->measureWrappedText(text_, labelWrapWidth);
      size.x += 2 * labelWrapPadding;
      size.y += 2 * labelWrapPadding;
    } else {
      if (widthInChars_ > 0) {
        TEXTMETRICW metrics{};
        dc->getTextMetrics(&metrics);
        size = Point{widthInChars_ * dc->getCharWidth('W'), metrics.tmHeight};
      } else if (selectable_ || !hasLineEnd(text_)) {
        size = dc->getTextExtent(text_.empty() ? string("X") : text_);
      } else {
        // One row for each line, as wide as the widest; an empty line is as high as "X".
        for (LabelLine const& line : labelLines(text_)) {
          Point row = dc->getTextExtent(line.length ? text_.substr(line.start, line.length) : string("X"));
          size.x = line.length && row.x > size.x ? row.x : size.x;
          size.y += row.y;
        }
      }
      if (selectable_) {
        size.x += labelSelectableExtra;
        size.y += labelSelectableExtra;
      }
    }
    preferredWidth_ = size.x;
    preferredHeight_ = size.y;
  }
  return Point{preferredWidth_ > widthHint ? preferredWidth_ : widthHint, preferredHeight_};
}

int Label::cutWidth(int clientWidth) const {
  return selectable_ ? clientWidth - labelSelectableExtra : clientWidth;
}

void Label::computeDisplayed(DC* dc, int clientWidth) {
  rows_.clear();
  if (selectable_ || !hasLineEnd(text_)) {
    displayed_ = dc->ellipsize(text_, cutWidth(clientWidth), nullptr);
  } else {
    // Each line is cut on its own; the line ends stay, so that the displayed text equals the
    // full one when nothing was cut. Cut as one, the line ends showed as missing-glyph boxes on
    // a single row.
    displayed_ = string();
    for (LabelLine const& line : labelLines(text_)) {
      rows_.push_back(dc->ellipsize(text_.substr(line.start, line.length), cutWidth(clientWidth), nullptr));
      displayed_ += rows_.back();
      displayed_.append(text_, line.start + line.length, line.endLength);
    }
  }
  cutClientWidth_ = clientWidth;
  laidOutSinceCut_ = false;
  // The line's height comes with the cut, so that a paint measures nothing more.
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  textHeight_ = metrics.tmHeight;
  displayedValid_ = true;
}

void Label::layout() {
  // A new size needs a new cut. The next paint makes it with its own DC (or the first reader of
  // the displayed text with a measuring one), so that a layout and the paint after it open one
  // DC between them instead of two. The same width cuts the same text with the same font the
  // same way: the cut held is kept then, which spares every label a measuring of its text on
  // each layout of its window.
  laidOutSinceCut_ = true;
}

bool Label::cutHolds(int clientWidth) {
  if (!displayedValid_ || (laidOutSinceCut_ && clientWidth != cutClientWidth_))
    return false;
  laidOutSinceCut_ = false;
  return true;
}

string const& Label::getDisplayedText() {
  if ((!displayedValid_ || laidOutSinceCut_) && window_) {
    int width = window_->getClientRect().width();
    if (!cutHolds(width)) {
      ref_ptr<DC> dc = createMeasureDC(window_);
      if (dc)
        computeDisplayed(dc, width);
    }
  }
  return displayed_;
}

void Label::selectionBounds(unsigned count, unsigned* lo, unsigned* hi) const {
  unsigned a = selectionStart_ < selectionEnd_ ? selectionStart_ : selectionEnd_;
  unsigned b = selectionStart_ < selectionEnd_ ? selectionEnd_ : selectionStart_;
  *lo = a < count ? a : count;
  *hi = b < count ? b : count;
}

void Label::paint(DC* dc, Rect const& client) {
  dc->selectFont(getDefaultFont());
  dc->setBkMode(TRANSPARENT);
  dc->setTextColor(textColor_);
  background_.fill(dc, client, backgroundColor_);
  if (wrap_) {
    Rect inner = client;
    inner.shrink(Rect(labelWrapPadding, labelWrapPadding, labelWrapPadding, labelWrapPadding));
    dc->drawText(inner, text_, DT_WORDBREAK | DT_NOPREFIX);
    return;
  }
  if (!cutHolds(client.width()))
    computeDisplayed(dc, client.width());
  if (selectable_)
    drawSunkenFrame(dc, client);
  int x = selectable_ ? 3 : 0;
  // A leading "W" overhangs its cell on the left: one pixel keeps it off the frame.
  if (!displayed_.empty() && !text_.empty() && text_[0] == 'W')
    x += 1;
  // The rows as one block, centred in the height.
  int y = (client.height() - int(rows_.empty() ? 1 : rows_.size()) * textHeight_) / 2;
  if (rows_.empty())
    dc->textOut(x, y, displayed_);
  for (unsigned i = 0; i < rows_.size(); ++i)
    dc->textOut(x, y + int(i) * textHeight_, rows_[i]);
  if (selectionStart_ == selectionEnd_)
    return;
  vector<int> extents;
  dc->getTextExtents(displayed_, extents);
  unsigned lo = 0;
  unsigned hi = 0;
  selectionBounds(extents.size(), &lo, &hi);
  if (lo >= hi)
    return;
  WString units(displayed_);
  dc->setBkMode(OPAQUE);
  dc->setTextColor(Color(COLOR_HIGHLIGHTTEXT));
  dc->setBkColor(Color(COLOR_HIGHLIGHT));
  int before = lo == 0 ? 0 : extents[lo - 1];
  dc->textOut(x + before, y, utf16ToUtf8(units.c_str() + lo, int(hi - lo)));
}

unsigned Label::charIndexAt(int x) {
  string const& shown = getDisplayedText();
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return 0;
  vector<int> extents;
  dc->getTextExtents(shown, extents);
  int offset = !shown.empty() && shown[0] == 'W' ? 4 : 3;
  unsigned length = extents.size();
  for (unsigned i = length; i-- > 0;) {
    if (x >= extents[i] + offset) {
      // A point on the "..." of a cut text selects to the end, so that the copy takes the rest
      // of the full text.
      if (shown != text_ && i + 1 + 3 >= length)
        return length;
      return i + 1;
    }
  }
  return 0;
}

void Label::copySelection() {
  HWND hwnd = getHandle();
  if (!OpenClipboard(hwnd))
    return;
  EmptyClipboard();
  unsigned shownLength = labelUtf16Count(getDisplayedText());
  unsigned lo = 0;
  unsigned hi = 0;
  selectionBounds(shownLength, &lo, &hi);
  WString full(text_);
  unsigned end = hi == shownLength ? full.length() : hi;
  if (end > full.length())
    end = full.length();
  string copied = lo < end ? utf16ToUtf8(full.c_str() + lo, int(end - lo)) : string();
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, copied.size() + 1);
  if (block) {
    if (void* bytes = GlobalLock(block)) {
      std::memcpy(bytes, copied.c_str(), copied.size() + 1);
      GlobalUnlock(block);
      if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

IWindow* Label::getTooltip(Point) {
  if (getDisplayedText() == text_)
    return nullptr;
  return createTooltipWindow(text_);
}

bool Label::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  int x = GET_X_LPARAM(lParam);
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (!selectable_)
        return false;
      dragging_ = true;
      window_->setCapture();
      selectionStart_ = selectionEnd_ = charIndexAt(x);
      window_->invalidate(false);
      break;
    case WM_MOUSEMOVE:
      if (!dragging_)
        return false;
      selectionEnd_ = charIndexAt(x);
      window_->invalidate(false);
      break;
    case WM_LBUTTONUP:
      if (!selectable_)
        return false;
      dragging_ = false;
      window_->releaseCapture();
      break;
    case WM_LBUTTONDBLCLK:
      selectionStart_ = 0;
      selectionEnd_ = labelUtf16Count(getDisplayedText());
      window_->invalidate(false);
      copySelection();
      break;
    case WM_CONTEXTMENU:
      openContextMenu();
      break;
    case WM_PAINT:
      paintBuffered(window_, [this](DC* dc, Rect const& client) { paint(dc, client); });
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

void Label::openContextMenu() {
  ref_ptr<Menu> menu = createPopupMenu();
  menu->addItem(1, "Copy", false);
  menu->addItem(2, "Copy All", false);
  if (selectionStart_ == selectionEnd_)
    menu->enableItem(1, false);
  popup_ = showPopupMenu(menu, makeListener(this, &Label::onMenuEvent), Point{}, 0);
}

void Label::onMenuEvent(MenuEvent* event) {
  unsigned item = event->getItemId();
  // A dismissed menu reports item 0: nothing was chosen.
  if (item == 0)
    return;
  if (item == 1) {
    copySelection();
  } else if (item == 2) {
    selectionStart_ = 0;
    selectionEnd_ = labelUtf16Count(getDisplayedText());
    copySelection();
  }
  selectionStart_ = selectionEnd_ = 0;
  if (window_)
    window_->invalidate(false);
}

Label* createLabel(IBase* parent, string const& text, bool wrap) {
  return controlOrNull(new Label(parent, text, 0, false, wrap));
}

Label* createSelectableLabel(IBase* parent, string const& text, int widthInChars) {
  return controlOrNull(new Label(parent, text, widthInChars, true, false));
}
