// The EDIT control (internal): one record per edit window, kept in the window's extra bytes,
// shared by its procedure (EditControl.cpp) and its painting (EditPaint.cpp).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/Win32.h"
#include "platform/controls/edit/EditBuffer.h"
#include "platform/controls/edit/EditLayout.h"

namespace platform {

class FontFace;
struct EditState;

// The widths of an edit's text in its face, or in its mask character when it hides a password.
class EditMetrics final : public EditLayout::Metrics {
 public:
  explicit EditMetrics(EditState& s) : s_(s) {}
  void extents(const char16_t* text, int count, int* out) override;
  void lines(std::u16string_view paragraph, bool wrap, int maxWidth, std::vector<TextLine>* out) override;

 private:
  EditState& s_;
};

struct EditState {
  HWND hwnd = nullptr;
  EditBuffer buffer;
  EditLayout layout;
  EditMetrics metrics{*this};
  HFONT font = nullptr;  // null: the system font
  std::shared_ptr<FontFace> face;
  int lineHeight = 1;
  int averageWidth = 1;
  int firstLine = 0;   // the top visible line of a multi-line edit
  int xOffset = 0;     // pixels scrolled to the left
  int laidWidth = -1;  // the text width the lines were broken for
  char16_t passwordChar = 0;
  char16_t pendingHigh = 0;  // the first unit of a pair typed in two WM_CHARs
  int wantedX = -1;          // the x that Up and Down keep, -1 when none
  bool focused = false;
  bool caretOn = true;
  bool blinking = false;  // the blink timer runs
  bool dragging = false;
  // WS_BORDER without WS_EX_CLIENTEDGE: the edit draws the line inside its client area, which
  // is the whole window, and keeps the text within it.
  bool ownBorder = false;
  POINT dragPoint{};          // client point of the pointer during a drag
  std::vector<int> lineEnds;  // WM_SETTEXT's: where the new text's CRs and LFs stand
};

// The procedure that serves "EDIT" windows, and the painting of one (EditPaint.cpp).
LRESULT CALLBACK editWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void paintEdit(EditState& s, HDC dc);
// The rectangle text is laid out in, client coordinates.
RECT editTextRect(const EditState& s);
DWORD editStyle(const EditState& s);
// The visible lines of a multi-line edit (at least one).
int editVisibleLines(const EditState& s);

}  // namespace platform
