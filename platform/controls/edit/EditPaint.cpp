// The EDIT control's painting: the parent's colours (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when
// read-only or disabled), the visible lines with the selection in the highlight colours while
// the edit has the focus, a password's mask characters, and the one-pixel caret.
#include <algorithm>
#include <string>

#include "platform/controls/edit/EditControl.h"

namespace platform {
namespace {

bool isLowSurrogateOf(const std::u16string& text, int i) {
  return i > 0 && text[std::size_t(i)] >= 0xDC00 && text[std::size_t(i)] <= 0xDFFF &&
         EditBuffer::isHighSurrogate(text[std::size_t(i - 1)]);
}

// Asks the parent for the colours; the default procedure's answer when it gives no brush.
HBRUSH askColours(EditState& s, HDC dc, bool statik) {
  UINT message = statik ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HWND parent = (editStyle(s) & WS_CHILD) ? GetParent(s.hwnd) : nullptr;
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s.hwnd)));
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcW(s.hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s.hwnd)));
  return brush;
}

// Draws units [from, to) of the text at x; a password draws a mask character per character. A
// multi-line edit's tab is no glyph but the room up to its stop, which the layout measured:
// the pieces between tabs go where the layout puts them, and a selected tab is its highlight.
void drawRun(EditState& s, HDC dc, int from, int to, int x, int y, bool selected) {
  const std::u16string& text = s.buffer.text();
  if (!s.passwordChar && (editStyle(s) & ES_MULTILINE)) {
    int origin = x - s.layout.xOf(text, from);
    for (int at = from; at < to;) {
      int tab = int(std::find(text.begin() + at, text.begin() + to, u'\t') - text.begin());
      if (tab > at)
        TextOutW(dc, origin + s.layout.xOf(text, at), y, text.data() + at, tab - at);
      if (tab < to && selected) {
        RECT room{origin + s.layout.xOf(text, tab), y, origin + s.layout.xOf(text, tab + 1),
                  y + s.lineHeight};
        HBRUSH highlight = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &room, highlight);
        DeleteObject(highlight);
      }
      at = tab + 1;
    }
    return;
  }
  if (!s.passwordChar) {
    TextOutW(dc, x, y, text.data() + from, to - from);
    return;
  }
  thread_local std::u16string masks;
  masks.clear();
  for (int i = from; i < to; ++i)
    if (!isLowSurrogateOf(text, i))
      masks += s.passwordChar;
  TextOutW(dc, x, y, masks.data(), int(masks.size()));
}

}  // namespace

void paintEdit(EditState& s, HDC dc) {
  // The parent's handler may end the edit: the record is read again afterwards.
  HWND hwnd = s.hwnd;
  DWORD style = editStyle(s);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
  HBRUSH brush = askColours(s, dc, (style & ES_READONLY) || !enabled);
  if (!IsWindow(hwnd))
    return;
  COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  RECT client{};
  GetClientRect(hwnd, &client);
  if (brush)
    FillRect(dc, &client, brush);
  if (s.ownBorder) {
    HBRUSH line = GetSysColorBrush(COLOR_WINDOWFRAME);
    FrameRect(dc, &client, line);
  }

  RECT area = editTextRect(s);
  HRGN clip = CreateRectRgn(area.left, area.top, area.right, area.bottom);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);

  bool showSelection = s.focused || (style & ES_NOHIDESEL);
  int selStart = showSelection ? s.buffer.selectionStart() : 0;
  int selEnd = showSelection ? s.buffer.selectionEnd() : 0;
  bool multi = (style & ES_MULTILINE) != 0;
  int first = multi ? s.firstLine : 0;
  int last = multi ? std::min(s.layout.lineCount(), first + editVisibleLines(s) + 1) : 1;
  int room = area.right - area.left;
  for (int index = first; index < last; ++index) {
    EditLayout::Line line = s.layout.line(index);
    int y = area.top + (index - first) * s.lineHeight;
    // Only what shows of a long line is drawn.
    int from = line.start, to = line.start + line.length;
    if (s.xOffset > 0 || line.width > room) {
      from = std::max(line.start, s.buffer.previousChar(s.layout.posAt(s.buffer.text(), index, s.xOffset)));
      to = std::min(to, s.buffer.nextChar(s.layout.posAt(s.buffer.text(), index, s.xOffset + room)));
    }
    int cuts[4] = {from, std::clamp(selStart, from, to), std::clamp(selEnd, from, to), to};
    for (int part = 0; part < 3; ++part) {
      if (cuts[part] >= cuts[part + 1])
        continue;
      int x = area.left + s.layout.xOf(s.buffer.text(), cuts[part]) - s.xOffset;
      bool selected = part == 1;
      SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      if (selected)
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      drawRun(s, dc, cuts[part], cuts[part + 1], x, y, selected);
    }
  }

  // The caret: a pixel wide, the line's height, hidden while a selection marks the place.
  if (s.focused && s.caretOn && !s.buffer.hasSelection()) {
    int caret = s.buffer.caret();
    int line = multi ? s.layout.lineOf(caret) : 0;
    if (line >= first && line < last) {
      int x = area.left + s.layout.xOf(s.buffer.text(), caret) - s.xOffset;
      int y = area.top + (line - first) * s.lineHeight;
      RECT bar{x, y, x + 1, y + s.lineHeight};
      HBRUSH pen = CreateSolidBrush(text);
      FillRect(dc, &bar, pen);
      DeleteObject(pen);
    }
  }
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, oldFont);
}

}  // namespace platform
