// The EDIT control's procedure: text and selection messages, keys, the pointer, the clipboard,
// scrolling and the caret's blink, over the EditBuffer model and its EditLayout lines.
//
// Re-entrancy: the notifications (EN_UPDATE, EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS) go to the
// parent by SendMessageW, and the parent may do anything there, even destroy the edit; so they
// are sent last, after the record is up to date, and nothing touches the record after them.
#include "platform/controls/edit/EditControl.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/WinMenu.h"
#include "platform/WinSound.h"
#include "platform/system/Text.h"
#include "platform/text/TextContext.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextMeasure.h"
#include "platform/text/UnitScan.h"
#include "platform/window/SystemClasses.h"

namespace platform {
namespace {

constexpr UINT_PTR blinkTimer = 0x45444901;  // ids of the edit's own, unlikely to meet a subclass's
constexpr UINT_PTR dragTimer = 0x45444902;
constexpr UINT blinkMs = 530;
constexpr UINT dragMs = 50;
constexpr int margin = 1;  // pixels between the text and the client edge, left and right

EditState* stateOf(HWND hwnd) {
  return reinterpret_cast<EditState*>(GetWindowLongPtrW(hwnd, 0));
}

bool keyDown(int vk) {
  return GetKeyState(vk) < 0;
}

bool isMultiLine(const EditState& s) {
  return (editStyle(s) & ES_MULTILINE) != 0;
}

bool isReadOnly(const EditState& s) {
  return (editStyle(s) & ES_READONLY) != 0;
}

// Word moves and double clicks treat a password as one word: its gaps stay hidden.
bool wholeWords(const EditState& s) {
  return s.passwordChar != 0;
}

// A multi-line edit shows a tab as the room to the next tab stop, one every eight average
// character widths (32 dialog units), counted from the paragraph's start; a single-line edit or
// a password shows it as a character of its own.
bool expandsTabs(const EditState& s) {
  return isMultiLine(s) && !s.passwordChar;
}

// Widens the tabs of cumulative extents measured for a paragraph's units to their stops.
void expandTabs(const EditState& s, const char16_t* text, int count, int* extents) {
  int stop = std::max(1, 8 * s.averageWidth);
  int shift = 0, measuredBefore = 0, before = 0;
  for (int i = 0; i < count; ++i) {
    int measured = extents[i];
    if (text[i] == u'\t')
      shift += (before / stop + 1) * stop - before - (measured - measuredBefore);
    measuredBefore = measured;
    extents[i] = measured + shift;
    before = extents[i];
  }
}

bool hasTab(const char16_t* text, int count) {
  return std::find(text, text + count, u'\t') != text + count;
}

void measure(EditState& s, const char16_t* text, int count, int* extents) {
  if (!s.face) {
    for (int i = 0; i < count; ++i)
      extents[i] = 0;
    return;
  }
  if (!s.passwordChar) {
    measureText(*s.face, text, count, extents);
    if (expandsTabs(s) && hasTab(text, count))
      expandTabs(s, text, count, extents);
    return;
  }
  // A password shows one mask character per character: a pair adds nothing for its second unit.
  int mask = s.face->glyph(s.passwordChar).advance;
  int width = 0;
  for (int i = 0; i < count; ++i) {
    if (!(i > 0 && EditBuffer::isLowSurrogate(text[i]) && EditBuffer::isHighSurrogate(text[i - 1])))
      width += mask;
    extents[i] = width;
  }
}

void takeFont(EditState& s, HFONT font) {
  s.font = font;
  std::shared_ptr<LogicalFont> logical = fontOf(font);
  if (!logical)
    logical = LogicalFont::stock(SYSTEM_FONT);
  s.face = logical ? logical->face() : nullptr;
  if (s.face) {
    s.lineHeight = std::max<int>(1, s.face->metrics().tmHeight);
    s.averageWidth = std::max<int>(1, s.face->metrics().tmAveCharWidth);
  }
}

bool wraps(const EditState& s) {
  DWORD style = editStyle(s);
  return (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL) && !(style & WS_HSCROLL);
}

int textWidth(const EditState& s) {
  RECT r = editTextRect(s);
  return std::max<int>(1, r.right - r.left);
}

void relayout(EditState& s) {
  s.laidWidth = textWidth(s);
  s.layout.setRules(!isMultiLine(s), wraps(s), s.laidWidth);
  s.layout.reset(s.buffer.text(), s.metrics);
}

int lastFirstLine(const EditState& s) {
  return std::max(0, s.layout.lineCount() - editVisibleLines(s));
}

void clampScroll(EditState& s) {
  s.firstLine = std::clamp(s.firstLine, 0, lastFirstLine(s));
  int room = textWidth(s);
  int widest = isMultiLine(s) ? (wraps(s) ? 0 : s.layout.widest()) : s.layout.line(0).width;
  // The caret after the last character needs a pixel of its own.
  s.xOffset = std::clamp(s.xOffset, 0, std::max(0, widest + 1 - room));
}

void updateScrollBar(EditState& s) {
  if (!isMultiLine(s) || !(editStyle(s) & WS_VSCROLL))
    return;
  // The bar stays shown (disabled while everything fits): its coming and going would change the
  // width the lines are broken for, and so the number of lines, and so the bar.
  for (int round = 0; round < 2; ++round) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    si.nMax = std::max(0, s.layout.lineCount() - 1);
    si.nPage = UINT(editVisibleLines(s));
    si.nPos = s.firstLine;
    SetScrollInfo(s.hwnd, SB_VERT, &si, TRUE);
    if (textWidth(s) == s.laidWidth)
      return;
    s.laidWidth = textWidth(s);
    s.layout.setRules(!isMultiLine(s), wraps(s), s.laidWidth);
    s.layout.rewrap(s.buffer.text());
    clampScroll(s);
  }
}

void showCaret(EditState& s) {
  DWORD style = editStyle(s);
  int caret = s.buffer.caret();
  if (isMultiLine(s)) {
    int line = s.layout.lineOf(caret);
    int visible = editVisibleLines(s);
    if (line < s.firstLine)
      s.firstLine = line;
    else if (line >= s.firstLine + visible)
      s.firstLine = line - visible + 1;
  }
  if (!wraps(s) && ((style & ES_AUTOHSCROLL) || !isMultiLine(s))) {
    int x = s.layout.xOf(s.buffer.text(), caret);
    int room = textWidth(s);
    // Jump a quarter of the width at a time, so that typing on does not scroll at every key.
    if (x < s.xOffset)
      s.xOffset = std::max(0, x - room / 4);
    else if (x >= s.xOffset + room)
      s.xOffset = x - room + 1 + room / 4;
  }
  clampScroll(s);
}

void redraw(EditState& s) {
  InvalidateRect(s.hwnd, nullptr, FALSE);
}

// The caret shows at once after it moved, then blinks. While a selection marks the place no
// caret is drawn, and a blink would only wake the loop to repaint the same pixels twice a
// second: the timer runs only while the caret can show.
void restartBlink(EditState& s) {
  s.caretOn = true;
  bool wanted = s.focused && !s.buffer.hasSelection();
  if (wanted)
    SetTimer(s.hwnd, blinkTimer, blinkMs, nullptr);
  else if (s.blinking)
    KillTimer(s.hwnd, blinkTimer);
  s.blinking = wanted;
}

void afterMove(EditState& s) {
  showCaret(s);
  updateScrollBar(s);
  restartBlink(s);
  redraw(s);
}

void afterChange(EditState& s) {
  const EditBuffer::Change& c = s.buffer.lastChange();
  s.layout.update(s.buffer.text(), c.start, c.removed, c.inserted, s.metrics);
  s.wantedX = -1;
  afterMove(s);
}

void notifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent)
    return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetWindowLongPtrW(hwnd, GWLP_ID)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// The last thing a handler does (see the note at the top): EN_UPDATE once the new text is laid
// out and before it shows, then the repaint (a container's pending paint first, see
// UpdateWindow), then EN_CHANGE once the screen shows it.
void notifyChange(HWND hwnd) {
  notifyParent(hwnd, EN_UPDATE);
  if (!IsWindow(hwnd))
    return;
  UpdateWindow(hwnd);
  if (IsWindow(hwnd))
    notifyParent(hwnd, EN_CHANGE);
}

// ES_UPPERCASE and ES_LOWERCASE: what is typed or pasted goes in converted.
void convertCase(const EditState& s, std::u16string* text) {
  DWORD style = editStyle(s);
  if (!(style & (ES_UPPERCASE | ES_LOWERCASE)))
    return;
  for (char16_t& c : *text)
    c = (style & ES_UPPERCASE) ? upperCaseUnit(c) : lowerCaseUnit(c);
}

// Applies a change made by an edit of the buffer and tells the parent; answers whether it did.
bool changed(EditState& s, bool did) {
  if (!did)
    return false;
  HWND hwnd = s.hwnd;
  afterChange(s);
  notifyChange(hwnd);
  return true;
}

// Typed or pasted text. A multi-line edit without ES_AUTOVSCROLL never scrolls down to follow
// it: text that would need more lines than the edit shows is refused with a beep, and the
// edit stays as it was. A vertical scroll bar implies the style, as a horizontal one implies
// ES_AUTOHSCROLL.
bool insertByUser(EditState& s, std::u16string_view text, EditBuffer::Kind kind) {
  if (!isMultiLine(s) || (editStyle(s) & (ES_AUTOVSCROLL | WS_VSCROLL)))
    return changed(s, s.buffer.replaceSelection(text, kind));
  EditBuffer before = s.buffer;
  int lines = s.layout.lineCount();
  if (!s.buffer.replaceSelection(text, kind))
    return false;
  const EditBuffer::Change& c = s.buffer.lastChange();
  s.layout.update(s.buffer.text(), c.start, c.removed, c.inserted, s.metrics);
  if (s.layout.lineCount() > lines && s.layout.lineCount() > editVisibleLines(s)) {
    s.buffer = before;
    relayout(s);
    MessageBeep(0);
    return false;
  }
  HWND hwnd = s.hwnd;
  s.wantedX = -1;
  afterMove(s);
  notifyChange(hwnd);
  return true;
}

int posAtPoint(EditState& s, POINT pt) {
  RECT r = editTextRect(s);
  int line = 0;
  if (isMultiLine(s)) {
    int row = pt.y < r.top ? -1 : (pt.y - r.top) / s.lineHeight;
    line = std::clamp(s.firstLine + row, 0, std::max(0, s.layout.lineCount() - 1));
  }
  return s.layout.posAt(s.buffer.text(), line, pt.x - r.left + s.xOffset);
}

bool copySelection(EditState& s) {
  // A password never leaves the edit.
  if (s.passwordChar || !s.buffer.hasSelection())
    return false;
  std::u16string text = s.buffer.selectedText();
  if (!OpenClipboard(s.hwnd))
    return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  bool done = false;
  if (auto* p = static_cast<char16_t*>(GlobalLock(block))) {
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    done = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  }
  if (!done && block)
    GlobalFree(block);
  CloseClipboard();
  return done;
}

std::u16string clipboardText(EditState& s) {
  std::u16string text;
  if (!OpenClipboard(s.hwnd))
    return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    auto* p = static_cast<const char16_t*>(GlobalLock(h));
    std::size_t units = GlobalSize(h) / sizeof(char16_t);
    // The block may lack its terminator: it is read no further than its size.
    if (p)
      text.assign(p, std::find(p, p + units, u'\0'));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

bool paste(EditState& s) {
  if (isReadOnly(s))
    return false;
  std::u16string text = clipboardText(s);
  if (!isMultiLine(s)) {
    // One line is what a single-line edit takes.
    std::size_t end = text.find_first_of(u"\r\n");
    if (end != std::u16string::npos)
      text.resize(end);
  }
  if (text.empty()) {
    // A password's selection goes even with nothing to paste, as on Win32.
    if ((editStyle(s) & ES_PASSWORD) && s.buffer.hasSelection())
      return changed(s, s.buffer.replaceSelection({}));
    return false;
  }
  convertCase(s, &text);
  return insertByUser(s, text, EditBuffer::Kind::Other);
}

bool cut(EditState& s) {
  if (isReadOnly(s) || !copySelection(s))
    return false;
  return changed(s, s.buffer.replaceSelection({}));
}

bool clear(EditState& s) {
  if (isReadOnly(s) || !s.buffer.hasSelection())
    return false;
  return changed(s, s.buffer.replaceSelection({}));
}

// The edit's own context menu: Undo, Cut, Copy, Paste, Delete and Select All, each enabled only
// where it would do something (a password is never copied, a read-only text never changed).
// The chosen command reaches the edit as its message, so a subclass sees it as from the keys.
void contextMenu(EditState& s, LPARAM where) {
  HWND hwnd = s.hwnd;
  if (GetFocus() != hwnd) {
    SetFocus(hwnd);
    if (!IsWindow(hwnd))
      return;
  }
  POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  if (where == -1) {  // asked for from the keyboard: the middle of the edit
    RECT r{};
    GetClientRect(hwnd, &r);
    at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &at);
  }
  bool readOnly = isReadOnly(s), password = s.passwordChar != 0, selection = s.buffer.hasSelection();
  bool everything = s.buffer.selectionStart() == 0 && s.buffer.selectionEnd() == s.buffer.length();
  struct Entry {
    UINT command;  // 0: a separator
    const char16_t* text;
    bool enabled;
  };
  const Entry entries[] = {
      {WM_UNDO, u"Undo", s.buffer.canUndo() && !readOnly},
      {0, nullptr, false},
      {WM_CUT, u"Cut", selection && !readOnly && !password},
      {WM_COPY, u"Copy", selection && !password},
      {WM_PASTE, u"Paste", !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT)},
      {WM_CLEAR, u"Delete", selection && !readOnly},
      {0, nullptr, false},
      {EM_SETSEL, u"Select All", s.buffer.length() > 0 && !everything},
  };
  HMENU menu = CreatePopupMenu();
  for (const Entry& e : entries)
    AppendMenuW(menu, e.command ? (MF_STRING | (e.enabled ? MF_ENABLED : MF_GRAYED)) : MF_SEPARATOR,
                e.command, e.text);
  UINT chosen =
      UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, hwnd, nullptr));
  DestroyMenu(menu);
  // The menu's loop may have destroyed the edit.
  if (!chosen || !IsWindow(hwnd))
    return;
  if (chosen == EM_SETSEL)
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
  else
    SendMessageW(hwnd, chosen, 0, 0);
}

void selectAll(EditState& s) {
  s.buffer.setSelection(0, -1);
  s.wantedX = -1;
  afterMove(s);
}

bool undo(EditState& s) {
  if (isReadOnly(s))
    return false;
  return changed(s, s.buffer.undo());
}

void onChar(EditState& s, WPARAM wParam) {
  auto c = char16_t(wParam);
  char16_t high = s.pendingHigh;
  s.pendingHigh = 0;
  switch (c) {
    case 3:
      copySelection(s);
      return;
    case 22:
      paste(s);
      return;
    case 24:
      cut(s);
      return;
    case 26:
      undo(s);
      return;
    case 1:  // Ctrl+A
      selectAll(s);
      return;
    default:
      break;
  }
  // Read-only is asked now, after a subclass saw the character: it may have unlocked the edit.
  if (isReadOnly(s))
    return;
  std::u16string insert;
  if (c == 8) {
    changed(s, s.buffer.deleteBackward());
    return;
  }
  if (c == u'\r' || c == u'\n') {
    if (!isMultiLine(s))
      return;
    insert = u"\r\n";
  } else if (c == u'\t') {
    if (!isMultiLine(s))
      return;
    insert = u"\t";
  } else if (c < 0x20 || c == 0x7F) {
    return;
  } else if ((editStyle(s) & ES_NUMBER) && !(c >= u'0' && c <= u'9')) {
    MessageBeep(0);  // refused, as any key the edit cannot take
    return;
  } else if (EditBuffer::isHighSurrogate(c)) {
    s.pendingHigh = c;  // the pair goes in whole with its second unit
    return;
  } else if (EditBuffer::isLowSurrogate(c)) {
    if (!high)
      return;
    insert = {high, c};
  } else {
    insert = c;
  }
  convertCase(s, &insert);
  insertByUser(s, insert, EditBuffer::Kind::Typing);
}

int lineStart(EditState& s, int pos) {
  return s.layout.line(s.layout.lineOf(pos)).start;
}

int lineEnd(EditState& s, int pos) {
  EditLayout::Line l = s.layout.line(s.layout.lineOf(pos));
  return l.start + l.length;
}

int verticalMove(EditState& s, int lines) {
  int caret = s.buffer.caret();
  if (s.wantedX < 0)
    s.wantedX = s.layout.xOf(s.buffer.text(), caret);
  int line = std::clamp(s.layout.lineOf(caret) + lines, 0, std::max(0, s.layout.lineCount() - 1));
  return s.layout.posAt(s.buffer.text(), line, s.wantedX);
}

// Answers false for keys the edit leaves to the default procedure.
bool onKeyDown(EditState& s, int vk) {
  bool shift = keyDown(VK_SHIFT), control = keyDown(VK_CONTROL);
  bool multi = isMultiLine(s);
  EditBuffer& b = s.buffer;
  int to = b.caret();
  bool keepWantedX = false;
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      bool back = vk == VK_LEFT || vk == VK_UP;
      if (multi && (vk == VK_UP || vk == VK_DOWN)) {
        to = verticalMove(s, back ? -1 : 1);
        keepWantedX = true;
      } else if (control) {
        to = back ? b.previousWord(to, wholeWords(s)) : b.nextWord(to, wholeWords(s));
      } else if (b.hasSelection() && !shift) {
        to = back ? b.selectionStart() : b.selectionEnd();  // an arrow ends a selection at its edge
      } else {
        to = back ? b.previousChar(to) : b.nextChar(to);
      }
      break;
    }
    case VK_HOME:
      to = control || !multi ? 0 : lineStart(s, to);
      break;
    case VK_END:
      to = control || !multi ? b.length() : lineEnd(s, to);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multi)
        return false;
      int page = editVisibleLines(s) * (vk == VK_PRIOR ? -1 : 1);
      to = verticalMove(s, page);
      s.firstLine += page;
      clampScroll(s);
      keepWantedX = true;
      break;
    }
    case VK_DELETE:
      if (shift) {
        cut(s);
      } else if (!isReadOnly(s)) {
        changed(s, b.deleteForward());
      }
      return true;
    default:
      return false;
  }
  b.moveCaret(to, shift);
  if (!keepWantedX)
    s.wantedX = -1;
  afterMove(s);
  return true;
}

void scrollTo(EditState& s, int firstLine) {
  s.firstLine = firstLine;
  clampScroll(s);
  updateScrollBar(s);
  redraw(s);
}

void onVScroll(EditState& s, WORD code) {
  int page = editVisibleLines(s);
  switch (code) {
    case SB_LINEUP:
      scrollTo(s, s.firstLine - 1);
      break;
    case SB_LINEDOWN:
      scrollTo(s, s.firstLine + 1);
      break;
    case SB_PAGEUP:
      scrollTo(s, s.firstLine - page);
      break;
    case SB_PAGEDOWN:
      scrollTo(s, s.firstLine + page);
      break;
    case SB_TOP:
      scrollTo(s, 0);
      break;
    case SB_BOTTOM:
      scrollTo(s, lastFirstLine(s));
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit track position: the word of the message ends at 65,535 lines.
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(s.hwnd, SB_VERT, &si))
        scrollTo(s, si.nTrackPos);
      break;
    }
    default:
      break;
  }
}

// While a drag holds the pointer outside the text, the text scrolls towards it on the clock.
void dragTick(EditState& s) {
  RECT r = editTextRect(s);
  POINT pt = s.dragPoint;
  if (isMultiLine(s)) {
    if (pt.y < r.top)
      s.firstLine -= 1;
    else if (pt.y >= r.bottom)
      s.firstLine += 1;
  }
  if (!wraps(s)) {
    if (pt.x < r.left)
      s.xOffset -= std::max(1, s.averageWidth);
    else if (pt.x >= r.right)
      s.xOffset += std::max(1, s.averageWidth);
  }
  clampScroll(s);
  s.buffer.moveCaret(posAtPoint(s, pt), true);
  updateScrollBar(s);
  redraw(s);
}

void onMouseMove(EditState& s, POINT pt) {
  if (!s.dragging)
    return;
  s.dragPoint = pt;
  RECT r = editTextRect(s);
  bool outside = pt.y < r.top || pt.y >= r.bottom || pt.x < r.left || pt.x >= r.right;
  if (outside)
    SetTimer(s.hwnd, dragTimer, dragMs, nullptr);
  else
    KillTimer(s.hwnd, dragTimer);
  s.buffer.moveCaret(posAtPoint(s, pt), true);
  s.wantedX = -1;
  afterMove(s);
}

void endDrag(EditState& s) {
  if (!s.dragging)
    return;
  s.dragging = false;
  KillTimer(s.hwnd, dragTimer);
  if (GetCapture() == s.hwnd)
    ReleaseCapture();
}

LRESULT getSelection(EditState& s, WPARAM wParam, LPARAM lParam) {
  int start = s.buffer.selectionStart(), end = s.buffer.selectionEnd();
  if (auto* p = reinterpret_cast<DWORD*>(wParam))
    *p = DWORD(start);
  if (auto* p = reinterpret_cast<DWORD*>(lParam))
    *p = DWORD(end);
  // Past 65,535 the packed answer cannot hold a position: it is -1, as on Win32.
  if (start > 0xFFFF || end > 0xFFFF)
    return -1;
  return MAKELRESULT(WORD(start), WORD(end));
}

LRESULT posFromChar(EditState& s, WPARAM index) {
  // No kind of edit has a position at or past the end of its text, as on Win32 (the multi-line
  // one answered where its text ends).
  if (index >= WPARAM(s.buffer.length()))
    return -1;
  RECT r = editTextRect(s);
  int pos = int(index);
  int x = r.left + s.layout.xOf(s.buffer.text(), pos) - s.xOffset;
  int y = r.top + (isMultiLine(s) ? (s.layout.lineOf(pos) - s.firstLine) * s.lineHeight : 0);
  return MAKELRESULT(WORD(x), WORD(y));
}

int copyOut(const std::u16string& text, LPWSTR buffer, WPARAM size) {
  if (!buffer || size == 0)
    return 0;
  std::size_t n = std::min(text.size(), std::size_t(size) - 1);
  std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), buffer);
  buffer[n] = 0;
  return int(n);
}

LRESULT onCreate(HWND hwnd, const CREATESTRUCTW* cs) {
  auto* s = new EditState;
  s->hwnd = hwnd;
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
    s->buffer.setText(cs->lpszName);
  // A plain WS_BORDER is the edit's own to draw, as on Win32: the window system's frame took
  // the border out of the client area, all of it in a small edit.
  DWORD style = editStyle(*s);
  if ((style & WS_BORDER) && !(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
    s->ownBorder = true;
    SetWindowLongW(hwnd, GWL_STYLE, LONG(style & ~WS_BORDER));
  }
  if (editStyle(*s) & ES_PASSWORD)
    s->passwordChar = u'*';
  takeFont(*s, nullptr);
  relayout(*s);
  return TRUE;
}

LRESULT handle(EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = s.hwnd;
  switch (message) {
    case WM_CREATE:
      relayout(s);
      updateScrollBar(s);
      return 0;
    case WM_DESTROY:
      // The text is still there to read in WM_DESTROY, as on Win32; the record goes at
      // WM_NCDESTROY (the toolkit gives a subclassed control its own procedure back for it).
      KillTimer(hwnd, blinkTimer);
      KillTimer(hwnd, dragTimer);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete &s;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      if (textWidth(s) != s.laidWidth) {
        s.laidWidth = textWidth(s);
        s.layout.setRules(!isMultiLine(s), wraps(s), s.laidWidth);
        s.layout.rewrap(s.buffer.text());
      }
      clampScroll(s);
      updateScrollBar(s);
      redraw(s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (isMultiLine(s) ? DLGC_WANTALLKEYS : 0);
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      // The text is read once for its length and its line ends, which the layout takes.
      std::size_t length = text ? unitLength(text, &s.lineEnds) : 0;
      if (!text)
        s.lineEnds.clear();
      bool did = s.buffer.setText(std::u16string_view(text ? text : u"", length));
      s.firstLine = 0;
      s.xOffset = 0;
      s.wantedX = -1;
      s.layout.reset(s.buffer.text(), s.metrics, &s.lineEnds);
      afterMove(s);
      // Win32's multi-line edit sends no EN_CHANGE for WM_SETTEXT; this one does, because the
      // toolkit's views load their text inside a flag and wait for EN_CHANGE there.
      if (did)
        notifyChange(hwnd);
      return TRUE;
    }
    case WM_GETTEXT:
      return copyOut(s.buffer.text(), reinterpret_cast<LPWSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return s.buffer.length();
    case WM_SETFONT:
      takeFont(s, reinterpret_cast<HFONT>(wParam));
      relayout(s);
      showCaret(s);
      updateScrollBar(s);
      if (LOWORD(std::uintptr_t(lParam)))
        redraw(s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case EM_GETSEL:
      return getSelection(s, wParam, lParam);
    case EM_SETSEL:
      s.buffer.setSelection(int(INT_PTR(wParam)), int(lParam));
      s.wantedX = -1;
      restartBlink(s);
      redraw(s);
      return TRUE;
    case EM_SETREADONLY: {
      DWORD style = editStyle(s);
      SetWindowLongW(hwnd, GWL_STYLE, LONG(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      if (IsWindow(hwnd))
        redraw(s);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      s.passwordChar = char16_t(wParam);
      DWORD style = editStyle(s);
      SetWindowLongW(hwnd, GWL_STYLE, LONG(wParam ? style | ES_PASSWORD : style & ~ES_PASSWORD));
      if (!IsWindow(hwnd))
        return 0;
      relayout(s);
      afterMove(s);
      return 0;
    }
    case EM_CANUNDO:
      return s.buffer.canUndo();
    case EM_UNDO:
    case WM_UNDO:
      return undo(s);
    case WM_CUT:
      cut(s);
      return 0;
    case WM_COPY:
      copySelection(s);
      return 0;
    case WM_PASTE:
      paste(s);
      return 0;
    case WM_CLEAR:
      clear(s);
      return 0;
    case EM_LINESCROLL:
      if (!isMultiLine(s))
        return FALSE;
      s.xOffset += int(INT_PTR(wParam)) * s.averageWidth;
      scrollTo(s, s.firstLine + int(lParam));
      return TRUE;
    case EM_POSFROMCHAR:
      return posFromChar(s, wParam);
    case WM_CHAR:
      onChar(s, wParam);
      return 0;
    case WM_KEYDOWN:
      if (onKeyDown(s, int(wParam)))
        return 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || GetFocus() != hwnd)
          return 0;
      }
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      s.buffer.moveCaret(posAtPoint(s, pt), (wParam & MK_SHIFT) != 0);
      s.wantedX = -1;
      s.dragging = true;
      s.dragPoint = pt;
      SetCapture(hwnd);
      afterMove(s);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int start = 0, end = 0;
      s.buffer.wordAt(posAtPoint(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), wholeWords(s), &start,
                      &end);
      s.buffer.select(start, end);
      s.wantedX = -1;
      afterMove(s);
      return 0;
    }
    case WM_MOUSEMOVE:
      onMouseMove(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      endDrag(s);
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        s.dragging = false;
        KillTimer(hwnd, dragTimer);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (!isMultiLine(s))
        return DefWindowProcW(hwnd, message, wParam, lParam);
      scrollTo(s, s.firstLine - GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
      if (isMultiLine(s))
        onVScroll(s, LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == blinkTimer) {
        s.caretOn = !s.caretOn;
        if (!s.buffer.hasSelection())
          redraw(s);
        return 0;
      }
      if (wParam == dragTimer) {
        dragTick(s);
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
      s.focused = true;
      restartBlink(s);
      redraw(s);
      notifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      s.pendingHigh = 0;
      KillTimer(hwnd, blinkTimer);
      s.blinking = false;
      endDrag(s);
      redraw(s);
      notifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_CONTEXTMENU:
      contextMenu(s, lParam);
      return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
      redraw(s);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;  // the painting fills every pixel with the parent's brush
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps))
        paintEdit(s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The advance of a character in a face, the page of glyphs looked up once per run of characters
// from one page (a script's letters) rather than for each character.
// Four units of one page, the common case of a script's text, are read as one word and looked
// up together.
struct PagedAdvance {
  static constexpr std::uint64_t pageBytes = 0xFF00FF00FF00FF00u;  // the page byte of four units
  static constexpr std::uint64_t noPage = 1;                       // matches no units' page bytes

  FontFace* face;
  unsigned pageNumber = 0x100;  // none yet; never a page of surrogates
  std::uint64_t pageOfFour = noPage;
  const FontFace::Glyph* page = nullptr;

  bool quickFour(const char16_t* units, int* width) const {
    if constexpr (std::endian::native != std::endian::little) {
      return false;
    } else {
      std::uint64_t four;
      std::memcpy(&four, units, sizeof four);
      if ((four & pageBytes) != pageOfFour)
        return false;
      *width = page[four & 0xFF].advance + page[(four >> 16) & 0xFF].advance +
               page[(four >> 32) & 0xFF].advance + page[(four >> 48) & 0xFF].advance;
      return true;
    }
  }
  int operator()(int, char32_t c) {
    if (c >= 0x10000 || (c >= 0xD800 && c <= 0xDFFF))
      return face->glyph(c).advance;
    if ((c >> 8) != pageNumber) {
      pageNumber = c >> 8;
      pageOfFour = std::uint64_t(pageNumber) * 0x0100010001000100u;
      page = face->bmpPage(pageNumber);
    }
    return page[c & 0xFF].advance;
  }
};

}  // namespace

void EditMetrics::extents(const char16_t* text, int count, int* out) {
  measure(s_, text, count, out);
}

void EditMetrics::lines(std::u16string_view paragraph, bool wrap, int maxWidth, std::vector<TextLine>* out) {
  int count = int(paragraph.size());
  if (s_.face && expandsTabs(s_) && hasTab(paragraph.data(), count)) {
    // A tab's width depends on where it stands: the lines come from the paragraph's extents.
    // A tab on a wrapped line keeps the stop it has in its paragraph.
    thread_local std::vector<int> extents;
    extents.resize(std::size_t(count));
    measure(s_, paragraph.data(), count, extents.data());
    if (wrap)
      wrapParagraph(paragraph, extents.data(), 0, count, maxWidth, out);
    else
      out->push_back(TextLine{0, count, extents.back()});
    return;
  }
  // A password shows a mask character per character; without a face nothing has a width.
  bool masked = !s_.face || s_.passwordChar;
  int each = s_.face && s_.passwordChar ? s_.face->glyph(s_.passwordChar).advance : 0;
  if (!wrap) {
    int width = 0;
    if (!masked) {
      width = measureText(*s_.face, paragraph.data(), count, nullptr);
    } else {
      for (int i = 0; i < count; ++i)
        if (!(i > 0 && EditBuffer::isLowSurrogate(paragraph[std::size_t(i)]) &&
              EditBuffer::isHighSurrogate(paragraph[std::size_t(i - 1)])))
          width += each;
    }
    out->push_back(TextLine{0, count, width});
    return;
  }
  if (masked) {
    wrapMeasuring(
        paragraph, maxWidth, [each](int, char32_t) { return each; }, out);
    return;
  }
  wrapMeasuring(paragraph, maxWidth, PagedAdvance{s_.face.get()}, out);
}

DWORD editStyle(const EditState& s) {
  return DWORD(GetWindowLongW(s.hwnd, GWL_STYLE));
}

RECT editTextRect(const EditState& s) {
  RECT r{};
  GetClientRect(s.hwnd, &r);
  if (s.ownBorder) {
    r.left = std::min<LONG>(r.left + 1, r.right);
    r.top = std::min<LONG>(r.top + 1, r.bottom);
    r.right = std::max<LONG>(r.left, r.right - 1);
    r.bottom = std::max<LONG>(r.top, r.bottom - 1);
  }
  r.left = std::min<LONG>(r.left + margin, r.right);
  r.right = std::max<LONG>(r.left, r.right - margin);
  // One line starts at the top of the client area, however tall the edit, as on Win32 (it sat
  // in the middle of the height).
  if (!(editStyle(s) & ES_MULTILINE))
    r.bottom = r.top + s.lineHeight;
  return r;
}

int editVisibleLines(const EditState& s) {
  RECT r = editTextRect(s);
  return std::max(1, int(r.bottom - r.top) / s.lineHeight);
}

LRESULT CALLBACK editWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto const* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    onCreate(hwnd, cs);
    // The text lives in the edit's buffer alone: a copy kept by the default procedure answered
    // WM_GETTEXT with the creation text once WM_NCDESTROY had freed the buffer.
    if (!cs)
      return DefWindowProcW(hwnd, message, wParam, lParam);
    CREATESTRUCTW nameless = *cs;
    nameless.lpszName = nullptr;
    return DefWindowProcW(hwnd, message, wParam, reinterpret_cast<LPARAM>(&nameless));
  }
  EditState* s = stateOf(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return handle(*s, message, wParam, lParam);
}

void installEditControl() {
  setSystemClassProc(u"EDIT", editWindowProc, CS_DBLCLKS | CS_PARENTDC, int(sizeof(void*)));
}

}  // namespace platform
