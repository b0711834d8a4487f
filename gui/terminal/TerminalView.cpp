// TerminalView: layout, painting in runs, scroll-back, selection, clipboard, keys and the bell.
#include "gui/terminal/TerminalView.h"

#include <algorithm>
#include <string>

#include "base/MemberListener.h"
#include "gui/control/Menu.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/WindowClasses.h"
#include "platform/WinSound.h"
#include "runtime/Ostream.h"

namespace {

constexpr int fontHeight = 11;
// Lies between the colours 0 to 7 that a stream can set and the default 15, so no cell carries it
// by itself; paintRow puts it into a copy of the cursor's cell.
constexpr int cursorBackground = 14;
constexpr int defaultColumns = 80;
constexpr int defaultRows = 24;
constexpr int smallestSide = 64;

// Keys whose bytes do not depend on the modes.
struct KeyBytes {
  int key;
  const char* bytes;
};
constexpr KeyBytes fixedKeys[] = {
    {VK_PRIOR, "\033[5~"},  {VK_NEXT, "\033[6~"},  {VK_END, "\033[4~"},     {VK_HOME, "\033[1~"},
    {VK_DELETE, "\033[3~"}, {VK_F1, "\033OP"},     {VK_F1 + 1, "\033OQ"},   {VK_F1 + 2, "\033OR"},
    {VK_F1 + 3, "\033OS"},  {VK_F1 + 4, "\033Ot"}, {VK_F1 + 5, "\033[17~"}, {VK_F1 + 6, "\033Ov"},
    {VK_F1 + 7, "\033Ol"},  {VK_F1 + 8, "\033Ow"},
};

}  // namespace

// Entries 8 to 15 are the bright partners of 0 to 7, which is why painting adds 8 to brighten a
// foreground. An index outside the table gives black.
Color terminalColor(int index) {
  static constexpr uint8_t palette[16][3] = {
      {0, 0, 0},     {155, 0, 0},     {0, 155, 0},    {155, 155, 0},   {0, 0, 155},   {155, 0, 155},
      {0, 155, 155}, {155, 155, 155}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
      {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
  };
  if (index < 0 || index > 15)
    return Color::rgb(0, 0, 0);
  return Color::rgb(palette[index][0], palette[index][1], palette[index][2]);
}

Color terminalBackground(int index) {
  if (index >= 0 && index <= 7)
    return terminalColor(index);
  if (index == cursorBackground)
    return Color::rgb(255, 130, 198);
  // The default background follows the system's window colour instead of the palette's white.
  if (index == terminalDefaultBackground)
    return Color(COLOR_WINDOW);
  cout << "ERROR: getting bg color " << index << endl;
  return Color::rgb(0, 0, 0);
}

TerminalView::TerminalView(IWindow* parent) {
  screen_ = new TerminalScreen;
  changeListener_ = makeListener(this, &TerminalView::onScreenChanged);
  screen_->setChangeListener(changeListener_);
  // The screen calls this once per BEL byte; the bell itself waits for the posted message.
  screen_->setBellHandler([this] { onBell(); });
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, false, true);
  if (window_)
    window_->setVScrollRange(-1, -1, false);
}

// The screen is reference counted and may outlive the view, while its bell handler and change
// listener lead back here. They are detached so that later bytes cannot call into a destroyed
// view.
TerminalView::~TerminalView() {
  if (screen_) {
    screen_->setChangeListener(nullptr);
    screen_->setOutputListener(nullptr);
    screen_->setBellHandler(nullptr);
  }
}

void* TerminalView::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

void TerminalView::setOutputListener(EventListener* listener) {
  screen_->setOutputListener(listener);
}

void TerminalView::setResizeListener(EventListener* listener) {
  resizeListener_ = listener;
}

int TerminalView::getColumns() const {
  return screen_->columns();
}

int TerminalView::getRows() const {
  return screen_->rows();
}

// The position is the absolute row shown at the top of the view. Without history the scroll range
// is set to -1, so the value is raised to 0.
int TerminalView::scrollPosition() const {
  return window_ ? std::max(0, window_->getVScrollPos()) : 0;
}

void TerminalView::write(string const& bytes) {
  // The scroll bar follows the screen once per write, not once per line it scrolled.
  writing_ = true;
  scrolledInWrite_ = false;
  Rect changed = screen_->feed(bytes);
  writing_ = false;
  if (scrolledInWrite_)
    onScreenChanged(nullptr);
  if (!window_ || changed.isEmpty())
    return;
  Rect pixels = changed.scaled(Point{cellWidth_, cellHeight_});
  // The feed answers screen rows, which follow the history. With 100 history lines and the view at
  // 100 the shift is 0; with the view scrolled back to 90 the same cells lie 10 rows lower. The
  // scroll bar has already been brought up to date above, so the position is the current one.
  pixels.offset(0, (int(screen_->history()) - scrollPosition()) * cellHeight_);
  window_->invalidateRect(pixels, false);
  // One update per write, however many lines it held.
  window_->update();
}

// Fonts are created on first use and kept. Underlined text uses the plain font, as paintRow draws
// the line itself. A failed bold falls back to plain and a failed plain to the stock fixed font,
// and the substitute is kept too, so creation is not tried on every paint.
Font* TerminalView::fontFor(int rendition) {
  if (rendition == termstyle::underline)
    rendition = termstyle::plain;
  if (!fonts_[rendition]) {
    if (rendition == termstyle::bold) {
      fonts_[rendition] = createFont(fontHeight, true, true, DEFAULT_CHARSET);
      if (!fonts_[rendition])
        fonts_[rendition] = fontFor(termstyle::plain);
    } else {
      fonts_[rendition] = createFont(fontHeight, false, true, DEFAULT_CHARSET);
      if (!fonts_[rendition])
        fonts_[rendition] = getFixedFont();
    }
  }
  return fonts_[rendition];
}

Brush* TerminalView::brushFor(int index) {
  // The mask keeps the index inside the 16 cached brushes.
  index &= 15;
  if (!brushes_[index])
    brushes_[index] = createSolidBrush(terminalBackground(index));
  return brushes_[index];
}

// The outputs are written only on success, so callers may pass in values that should stay when the
// device context or font fails. Metrics of zero or less are refused because the cell size is used
// as a divisor.
bool TerminalView::measure(DC* dc, int* width, int* height) {
  if (!dc || !dc->selectFont(fontFor(termstyle::plain)))
    return false;
  TEXTMETRICW metrics{};
  if (!dc->getTextMetrics(&metrics) || metrics.tmAveCharWidth <= 0 || metrics.tmHeight <= 0)
    return false;
  *width = metrics.tmAveCharWidth;
  *height = metrics.tmHeight;
  return true;
}

// Fits the grid to the window. The order matters: the cell size is measured first, then the screen
// is resized, then the resize listener runs, so that it reads the new columns and rows, and
// finally the scroll bar is set from the new counts.
void TerminalView::layout() {
  if (!window_)
    return;
  Rect r = window_->getRect();
  int width = r.width();
  int height = r.height();
  if (width == 0 && height == 0)
    return;
  // Room for the scroll bar is always set aside, so the column count does not change when the bar
  // appears with the first history line.
  width -= GetSystemMetrics(SM_CXVSCROLL);
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc || !measure(dc, &cellWidth_, &cellHeight_))
    return;
  // Division drops a partly visible cell: 400 pixels at 13 per row give 30 rows with 10 pixels
  // left over. A window smaller than one cell still gets one row.
  screen_->setRows(std::max(1, height / cellHeight_));
  screen_->setColumns(std::max(1, width / cellWidth_));
  window_->invalidate(false);
  if (resizeListener_)
    resizeListener_->onEvent(nullptr);
  // The range has to be set before the position, because Windows cuts a position into the range in
  // force.
  updateScrollBar();
  scrollToEnd();
}

// A hint of -1 asks for room for 80 columns or 24 rows; other hints are kept apart from the lower
// limit. With cells 8 pixels wide the default width is 640 plus the scroll bar.
Point TerminalView::getPreferredSize(int widthHint, int heightHint) {
  if (widthHint == -1 || heightHint == -1) {
    int width = cellWidth_;
    int height = cellHeight_;
    ref_ptr<DC> dc = window_ ? createWindowDC(window_) : nullptr;
    // Before the window can give a device context, the screen's own serves to measure the font.
    if (!dc)
      dc = createScreenDC();
    measure(dc, &width, &height);
    if (widthHint == -1)
      widthHint = width * defaultColumns + GetSystemMetrics(SM_CXVSCROLL);
    if (heightHint == -1)
      heightHint = height * defaultRows;
  }
  return Point{std::max(widthHint, smallestSide), std::max(heightHint, smallestSide)};
}

void TerminalView::updateScrollBar() {
  if (!window_)
    return;
  int history = int(screen_->history());
  if (history == 0 || screen_->rows() == 0) {
    window_->setVScrollRange(-1, -1, false);
    return;
  }
  // Windows limits the position to the maximum less the page plus one. With 100 history lines and
  // 24 rows the maximum is 123, so the last position is 123 - 24 + 1 = 100, exactly the live
  // screen.
  window_->setVScrollRange(0, history + screen_->rows() - 1, false);
  window_->setVScrollPage(unsigned(screen_->rows()), true);
}

void TerminalView::scrollToEnd() {
  if (!window_ || screen_->history() == 0)
    return;
  window_->invalidate(false);
  window_->setVScrollPos(int(screen_->history()), true);
}

void TerminalView::onScreenChanged(IEvent*) {
  // During a write this only notes that something scrolled; write calls again once the whole feed
  // is done.
  if (writing_) {
    scrolledInWrite_ = true;
    return;
  }
  updateScrollBar();
  // While the user holds the view on older lines, new output updates the range but does not pull
  // the view to the end.
  if (!scrollHold_)
    scrollToEnd();
}

void TerminalView::scrollBy(int n) {
  if (!window_)
    return;
  int position = scrollPosition();
  // Cuts the target into the history and turns it back into a distance. From position 3 a step of
  // -10 becomes -3, and a step that goes nowhere becomes 0 and ends here.
  n = std::clamp(position + n, 0, int(screen_->history())) - position;
  if (n == 0)
    return;
  if (2 * std::abs(n) < screen_->rows()) {
    // The pixels move and only the rows that came into view are painted.
    window_->scrollVertically(-n * cellHeight_, nullptr, SW_INVALIDATE);
  } else {
    window_->invalidate(false);
  }
  // The new position must be stored before the update, since painting derives the rows to draw
  // from it.
  window_->setVScrollPos(position + n, true);
  window_->update();
}

void TerminalView::onVScroll(int code) {
  int position = scrollPosition();
  int n = 0;
  switch (code) {
    case SB_LINEUP:
      n = -1;
      break;
    case SB_LINEDOWN:
      n = 1;
      break;
    case SB_PAGEUP:
      n = -screen_->rows();
      break;
    case SB_PAGEDOWN:
      n = screen_->rows();
      break;
    case SB_THUMBPOSITION:
      // The tracking messages have already moved the view, so letting go of the thumb only ends
      // the hold and lets new output scroll the view again.
      scrollHold_ = false;
      break;
    case SB_THUMBTRACK:
      // The message carries only 16 bits of the thumb position, so the full value is asked of the
      // window.
      n = window_->getVScrollTrackPos() - position;
      scrollHold_ = true;
      break;
    case SB_TOP:
      n = -position;
      break;
    case SB_BOTTOM:
      n = int(screen_->history()) - position;
      break;
    default:
      break;
  }
  scrollBy(n);
}

void TerminalView::onMouseWheel(int delta) {
  // Fine wheels send less than one notch at a time, so the remainder is carried over. Three deltas
  // of 50 add up to 150, which with a notch of 120 scrolls one line and leaves 30. A positive
  // delta goes back in the history, hence the minus sign.
  wheelDelta_ += delta;
  int lines = wheelDelta_ / WHEEL_DELTA;
  wheelDelta_ -= lines * WHEEL_DELTA;
  scrollBy(-lines);
}

// Rows are absolute, as lineAt counts them, so a selection stays with its text while the view
// scrolls.
Point TerminalView::cellAt(Point p) const {
  return Point{p.x / cellWidth_, p.y / cellHeight_ + scrollPosition()};
}

void TerminalView::invalidateSelectionRows(Point a, Point b) {
  if (!window_)
    return;
  // Turns absolute rows back into view rows. The bottom is exclusive, so a range within one row
  // still covers that row.
  int top = std::min(a.y, b.y) - scrollPosition();
  int bottom = std::max(a.y, b.y) - scrollPosition() + 1;
  window_->invalidateRect(Rect(0, top * cellHeight_, window_->getClientRect().width(), bottom * cellHeight_),
                          false);
}

void TerminalView::onLButtonDown(Point p) {
  selecting_ = true;
  window_->setFocus();
  // The old selection is marked for repainting before its end points are overwritten below.
  if (selStart_ != selEnd_)
    invalidateSelectionRows(anchor_, dragPoint_);
  Point cell = cellAt(p);
  // Equal start and end mean that nothing is selected until the mouse moves to another cell.
  anchor_ = dragPoint_ = selStart_ = selEnd_ = cell;
}

void TerminalView::onMouseMove(Point p, WPARAM keys) {
  if (!selecting_ || !(keys & MK_LBUTTON))
    return;
  Point cell = cellAt(p);
  if (cell == dragPoint_)
    return;
  // Only rows between the previous and the new drag point can change their look, so the rest of
  // the selection is not repainted.
  invalidateSelectionRows(dragPoint_, cell);
  dragPoint_ = cell;
  // The anchor stays where the button went down. The two ends are sorted on every move, so
  // dragging backwards works the same way.
  selStart_ = std::min(anchor_, dragPoint_);
  selEnd_ = std::max(anchor_, dragPoint_);
}

// Copies from start up to but not including end, with absolute rows. The clipboard has to be
// closed on every path once it was opened, or other programs could not use it.
void TerminalView::copyRange(Point start, Point end) {
  if (!window_ || !OpenClipboard(window_->getHandle()))
    return;
  if (!EmptyClipboard()) {
    CloseClipboard();
    return;
  }
  // The cells go as their own characters: line drawing stays line drawing in other programs.
  std::u16string text;
  for (int row = start.y; row <= end.y; ++row) {
    TerminalLine const& line = screen_->lineAt(row);
    int length = int(line.size());
    int first = row == start.y ? std::max(0, start.x) : 0;
    int last = row == end.y ? std::min(length, end.x) : length;
    for (int column = first; column < last; ++column)
      text += line[column].character;
    // Full rows end with a line break; the last row gets one only when the range reaches past its
    // text. From column 3 of one row to column 4 of the next, the first part has a break and the
    // second is four cells without one. A start beyond the line's end adds nothing.
    if (first <= length && (row != end.y || end.x > length))
      text += u"\r\n";
  }
  size_t bytes = (text.size() + 1) * sizeof(char16_t);
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* p = GlobalLock(block)) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char16_t*>(p));
      GlobalUnlock(block);
      // After a successful call the system owns the block and it must not be freed here; only a
      // refused block is still ours.
      if (!SetClipboardData(CF_UNICODETEXT, block))
        GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

void TerminalView::onContextMenu(Point p) {
  // A right button released outside the client area opens no menu.
  if (!window_->getClientRect().contains(p))
    return;
  ref_ptr<Menu> menu = createPopupMenu();
  menu->addItem(copySelectionId, "Copy", false);
  menu->addItem(copyScreenId, "Copy Screen", false);
  menu->addItem(copyAllId, "Copy All", false);
  menu->addSeparator(separatorId);
  menu->addItem(pasteId, "Paste", false);
  menu->enableItem(copySelectionId, canCopy());
  menu->enableItem(pasteId, canPaste());
  // At the cursor; a popup of an earlier click that has not shown yet is replaced.
  popup_ = showPopupMenu(menu, makeListener(this, &TerminalView::onMenuChoice), Point{}, 0);
}

// The view holds a reference to itself while the command runs, because a paste calls the asker and
// the output listener, and either may let go of the view.
void TerminalView::onMenuChoice(MenuEvent* event) {
  // A dismissed menu tells item 0, which onMenuCommand passes over.
  ref_ptr<TerminalView> hold = this;
  onMenuCommand(int(event->getItemId()));
}

void TerminalView::onMenuCommand(int id) {
  switch (id) {
    case copySelectionId:
      copyRange(selStart_, selEnd_);
      break;
    case copyScreenId: {
      Rect r = window_ ? window_->getRect() : Rect();
      copyRange(cellAt(Point{0, 0}), cellAt(Point{r.width() - cellWidth_, r.height() - cellHeight_}));
      break;
    }
    case copyAllId:
      // The end is one row past the last screen row. lineAt answers an empty line for it, so every
      // row before it is copied in full with its line break.
      copyRange(Point{0, 0}, Point{0, int(screen_->history()) + screen_->rows()});
      break;
    case pasteId:
      paste();
      break;
    default:
      break;
  }
}

bool TerminalView::canPaste() const {
  // Windows converts between its clipboard text formats, so Unicode text such as copyRange stores
  // is offered as CF_TEXT too.
  return IsClipboardFormatAvailable(CF_TEXT);
}

void TerminalView::paste() {
  if (!window_ || !OpenClipboard(window_->getHandle()))
    return;
  string text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(block))) {
      size_t size = GlobalSize(block);
      size_t length = 0;
      // The block may be larger than its text or lack the final null, so the scan stops at
      // whichever comes first, the null or the block's size.
      while (length < size && p[length] != '\0')
        ++length;
      text.assign(p, length);
      GlobalUnlock(block);
    }
  }
  // The clipboard is closed before the question is asked, so other programs are not locked out
  // while the user decides.
  CloseClipboard();
  if (text.empty())
    return;
  bool multiLine =
      std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }) != text.end();
  // Text with a line break can start commands on the host, so it needs a yes from the asker. When
  // confirmation is on and no asker is set, the paste is dropped.
  if (multiLine && confirmMultiLinePaste_ && !(pasteAsker_ && pasteAsker_(text)))
    return;
  screen_->send(text);
}

void TerminalView::onBell() {
  // One posted ring at a time; the interval is checked when it rings.
  if (bellPosted_ || !window_)
    return;
  // The unsigned difference stays right when the tick counter wraps to zero. The first ring is let
  // through by rangOnce_, as there is no earlier time to compare with.
  if (rangOnce_ && GetTickCount() - lastBell_ < bellIntervalMs)
    return;
  // Takes the result of the post, so after a failed one the next BEL byte can try again.
  bellPosted_ = window_->postMessage(bellMessage, 0, 0);
}

void TerminalView::ringBell() {
  bellPosted_ = false;
  uint32_t now = GetTickCount();
  // The message may have waited in the queue, so the interval is measured again at the moment of
  // ringing.
  if (rangOnce_ && now - lastBell_ < bellIntervalMs)
    return;
  rangOnce_ = true;
  lastBell_ = now;
  MessageBeep(0);
}

void TerminalView::backToLive() {
  scrollHold_ = false;
  scrollToEnd();
}

// Keys go one of two ways: with Shift the paging, Home, End, Up and Down keys scroll the view and
// send nothing, while other keys return to the live screen and may send bytes. Keys that type
// characters send nothing here; their bytes go out through onChar.
bool TerminalView::onKeyDown(int key) {
  // A modifier alone is no key for the host: were it one, pressing Shift again for a second
  // Shift+PageUp would first jump back to the live screen, and no one could page back twice.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
      (key >= VK_LSHIFT && key <= VK_RCONTROL))
    return true;
  if (GetKeyState(VK_SHIFT) < 0) {
    int code = -1;
    switch (key) {
      case VK_PRIOR:
        code = SB_PAGEUP;
        break;
      case VK_NEXT:
        code = SB_PAGEDOWN;
        break;
      case VK_HOME:
        code = SB_TOP;
        break;
      case VK_END:
        code = SB_BOTTOM;
        break;
      case VK_UP:
        code = SB_LINEUP;
        break;
      case VK_DOWN:
        code = SB_LINEDOWN;
        break;
      default:
        break;
    }
    if (code >= 0) {
      onVScroll(code);
      // Keeps the view where the user put it while output goes on; the next ordinary key ends the
      // hold through backToLive.
      scrollHold_ = true;
      return true;
    }
  }
  backToLive();
  if (key >= VK_LEFT && key <= VK_DOWN) {
    // Follows the order of the virtual key codes: left, up, right, down. Up sends ESC [ A normally
    // and ESC O A in application mode.
    static constexpr char finals[] = {'D', 'A', 'C', 'B'};
    string bytes = screen_->cursorKeysApplication() ? "\033O" : "\033[";
    bytes += finals[key - VK_LEFT];
    screen_->send(bytes);
    return true;
  }
  for (KeyBytes const& k : fixedKeys)
    if (k.key == key) {
      screen_->send(k.bytes);
      break;
    }
  return true;
}

bool TerminalView::onSysKeyDown(int key) {
  backToLive();
  // Windows delivers F10 as a system key. Other system keys are reported as not handled, so that
  // combinations such as Alt+F4 keep their usual effect.
  if (key != VK_F10)
    return false;
  screen_->send("\033Ox");
  return true;
}

void TerminalView::onChar(WPARAM code, LPARAM lParam) {
  backToLive();
  // Bit 31 is set when the key is being released, and such a message sends nothing.
  if (uint32_t(lParam) & 0x80000000u)
    return;
  screen_->send(string(1, char(code & 0xFF)));
}

LRESULT TerminalView::onGetDlgCode(MSG const* msg) const {
  // The message pointer is null when the dialog asks in general and not about a certain key.
  if (!msg || msg->message != WM_KEYDOWN)
    return 0;
  if (msg->wParam == WPARAM(VK_RETURN) || msg->wParam == WPARAM(VK_ESCAPE))
    return DLGC_WANTALLKEYS;
  // Tab goes to the host, but with Ctrl held it is left to the dialog, so the keyboard can still
  // move the focus out of the terminal.
  if (msg->wParam == WPARAM(VK_TAB) && GetKeyState(VK_CONTROL) >= 0)
    return DLGC_WANTALLKEYS;
  return 0;
}

// Paints one row in runs of neighbouring cells that share style, background and selection state,
// each with a single text call. What lies right of the held cells is filled at the end.
void TerminalView::paintRow(DC* dc, int viewRow, int absoluteRow, int firstColumn, Rect const& box,
                            Point cursor) {
  TerminalLine const& line = screen_->lineAt(absoluteRow);
  int length = int(line.size());
  int y = viewRow * cellHeight_;
  int column = firstColumn;
  // Rounds up so that a partly covered cell is drawn: a right edge of 100 with cells 8 wide gives
  // column 13.
  int lastColumn = (box.right + cellWidth_ - 1) / cellWidth_;
  std::u16string run;
  while (column < length && column < lastColumn) {
    // Works on a copy of the cell. The cursor's own background differs from that of its
    // neighbours, so the cursor cell always becomes a run of its own.
    auto cellOf = [&](int c) {
      TerminalCell cell = line[c];
      if (cursor == Point{c, absoluteRow})
        cell.colours = uint8_t((cell.colours & 0xF0) | cursorBackground);
      return cell;
    };
    TerminalCell first = cellOf(column);
    bool selected = isSelected(Point{column, absoluteRow});
    int end = column + 1;
    while (end < length) {
      TerminalCell next = cellOf(end);
      if (next.style != first.style || (next.colours & 0x0F) != (first.colours & 0x0F) ||
          isSelected(Point{end, absoluteRow}) != selected)
        break;
      ++end;
    }
    TerminalAttributes look = first.attributes();
    int foreground = look.foreground();
    int background = look.background();
    if (look.isReverse())
      std::swap(foreground, background);
    int rendition = look.rendition();
    // After a reverse swap the foreground can be 14 or 15, and adding 8 would leave the palette.
    if (foreground <= 7) {
      if (look.isBright()) {
        foreground += 8;
      } else if (rendition == termstyle::bold && look.background() != terminalDefaultBackground) {
        // Bold on a coloured background shows as bright in the normal font.
        foreground += 8;
        rendition = termstyle::plain;
      }
    }
    // Selection exchanges the two colours: default text, foreground 0 on background 15, shows as
    // white on black.
    Color text = selected ? terminalColor(background) : terminalColor(foreground);
    Color ground = selected ? terminalBackground(foreground) : terminalBackground(background);
    run.clear();
    for (int c = column; c < end; ++c)
      run += line[c].character;
    dc->selectFont(fontFor(rendition));
    dc->setTextColor(text);
    dc->setBkColor(ground);
    int x = column * cellWidth_;
    TextOutW(dc->getHandle(), x, y, reinterpret_cast<LPCWSTR>(run.data()), int(run.size()));
    if (rendition == termstyle::underline) {
      ref_ptr<Pen> pen = createSolidPen(text);
      dc->selectPen(pen);
      dc->line(x, y + cellHeight_ - 1, end * cellWidth_, y + cellHeight_ - 1);
    }
    column = end;
  }
  int right = std::max(box.left, std::min(length, lastColumn) * cellWidth_);
  if (right < box.right) {
    // The blank part takes the look of selected default cells when the selection runs past the
    // text, so brush 0 matches the black behind the selected characters.
    bool afterEndSelected = isSelected(Point{length, absoluteRow});
    dc->fillRect(Rect(right, y, box.right, y + cellHeight_), brushFor(afterEndSelected ? 0 : 15));
  }
}

void TerminalView::onPaint() {
  ref_ptr<DC> paint = createPaintDC(window_);
  if (!paint)
    return;
  Rect box = paint->getClipBox();
  ref_ptr<DC> dc = createBitmapDC(paint, box);
  if (!dc)
    return;
  // Opaque mode makes the text call fill each cell's background, so runs need no separate fill.
  dc->setBkMode(OPAQUE);
  int position = scrollPosition();
  // The cursor is given in absolute rows, like the rows paintRow receives, so it scrolls out of
  // sight with its line.
  Point cursor{screen_->cursorColumn(), int(screen_->history()) + screen_->cursorRow()};
  int firstColumn = std::max(0, box.left / cellWidth_);
  int firstRow = std::max(0, box.top / cellHeight_);
  int lastRow = (box.bottom + cellHeight_ - 1) / cellHeight_;
  int total = int(screen_->history()) + screen_->rows();
  int row = firstRow;
  for (; row < lastRow && position + row < total; ++row)
    paintRow(dc, row, position + row, firstColumn, box, cursor);
  if (row * cellHeight_ < box.bottom)
    dc->fillRect(Rect(box.left, row * cellHeight_, box.right, box.bottom), brushFor(15));
  // A cursor past its line's end has no cell to colour: a block marks it.
  if (cursor.x >= int(screen_->lineAt(cursor.y).size())) {
    int y = (cursor.y - position) * cellHeight_;
    dc->fillRect(Rect(cursor.x * cellWidth_, y, (cursor.x + 1) * cellWidth_, y + cellHeight_),
                 brushFor(cursorBackground));
  }
}

bool TerminalView::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  *result = 0;
  // The halves are read as signed, because a mouse position can be negative to the left of or
  // above the window.
  Point mouse{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
  switch (msg) {
    case WM_PAINT:
      onPaint();
      return true;
    case WM_GETDLGCODE:
      *result = onGetDlgCode(reinterpret_cast<MSG const*>(lParam));
      return true;
    case WM_KEYDOWN:
      return onKeyDown(int(wParam));
    case WM_CHAR:
      onChar(wParam, lParam);
      return true;
    case WM_SYSKEYDOWN:
      return onSysKeyDown(int(wParam));
    case WM_VSCROLL:
      onVScroll(int(wParam & 0xFFFF));
      return true;
    case WM_MOUSEMOVE:
      onMouseMove(mouse, wParam);
      return true;
    case WM_LBUTTONDOWN:
      onLButtonDown(mouse);
      return true;
    case WM_LBUTTONUP:
      selecting_ = false;
      // The release only ends the drag; the selection stays, and the message goes on as not
      // handled.
      return false;
    case WM_RBUTTONUP:
      onContextMenu(mouse);
      return true;
    case WM_MOUSEWHEEL:
      onMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return true;
    case bellMessage:
      ringBell();
      return true;
    default:
      return false;
  }
}

TerminalView* createTerminalView(IWindow* parent) {
  auto* view = new TerminalView(parent);
  // The window holds the view from here on; without one nothing is left of it.
  if (!view->getWindow()) {
    // Takes a reference and gives it up at the end of the block, which disposes of the view that
    // no window holds.
    ref_ptr<TerminalView> drop = view;
    return nullptr;
  }
  return view;
}
