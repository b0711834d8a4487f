// The combo box's field: a sunken frame, the drop button with its arrow, and for a list
// without an edit the current row, drawn by the parent (WM_DRAWITEM) when owner-drawn. The
// parent gives the colours (WM_CTLCOLOREDIT; WM_CTLCOLORSTATIC while disabled).
#include <algorithm>

#include "platform/controls/combo/ComboBox.h"

namespace platform {

void paintComboField(ComboState& s, HDC dc) {
  HWND hwnd = s.hwnd;
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH brush = comboColours(hwnd, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc, hwnd);
  if (!IsWindow(hwnd) || comboStateOf(hwnd) != &s)
    return;
  COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  if (brush)
    FillRect(dc, &client, brush);
  RECT frame = client;
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);

  RECT button = comboButtonRect(s);
  FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = button;
  DrawEdge(dc, &edge, s.dropped ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
  // The arrow: four rows narrowing to a point, in the middle of the button.
  HBRUSH arrow = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  int middleX = (button.left + button.right) / 2 + (s.dropped ? 1 : 0);
  int topY = (button.top + button.bottom) / 2 - 2 + (s.dropped ? 1 : 0);
  for (int i = 0; i < 4; ++i) {
    RECT row{middleX - 3 + i, topY + i, middleX + 4 - i, topY + i + 1};
    FillRect(dc, &row, arrow);
  }
  if (comboKind(s) != CBS_DROPDOWNLIST)
    return;  // the edit shows the text

  RECT item = comboItemRect(s);
  bool marked = s.focused && !s.dropped;
  int current = s.rows.current();
  if (isOwnerDraw(s)) {
    UINT id = UINT(GetWindowLongPtrW(hwnd, GWLP_ID));
    UINT state = ODS_COMBOBOXEDIT | (marked ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
    DRAWITEMSTRUCT dis{
        ODT_COMBOBOX, id,   s.rows.valid(current) ? UINT(current) : UINT(-1), ODA_DRAWENTIRE, state, hwnd,
        dc,           item, s.rows.valid(current) ? s.rows.data(current) : 0};
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  if (marked)
    FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
  if (s.rows.valid(current)) {
    const std::u16string& line = s.rows.text(current);
    HRGN clip = CreateRectRgn(item.left, item.top, item.right, item.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    TextOutW(dc, item.left + 1, item.top + (s.fieldHeight - s.textHeight) / 2, line.c_str(),
             int(line.size()));
    SelectClipRgn(dc, nullptr);
  }
  if (marked)
    DrawFocusRect(dc, &item);
  SelectObject(dc, oldFont);
}

}  // namespace platform
