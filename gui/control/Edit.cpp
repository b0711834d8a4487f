// Edit: creation over "EDIT", the IEdit operations as control messages, the preferred size and
// the messages the toolkit answers before the control.
#include "gui/control/Edit.h"

#include <algorithm>

#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"

EditCharEvent::EditCharEvent(Edit* edit, uintptr_t wParam, intptr_t lParam)
    : IMsgEvent(WM_CHAR, wParam, lParam), edit(edit) {}

Edit::Edit(IBase* parent, bool multiline, bool noWantReturn, bool password, bool clientEdge, Font* font)
    : backgroundColor_(COLOR_WINDOW) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  if (multiline) {
    style |= WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
    if (!noWantReturn)
      style |= ES_WANTRETURN;
  } else {
    style |= ES_AUTOHSCROLL;
  }
  if (password)
    style |= ES_PASSWORD;
  window_ = createWindow(parent, this, "EDIT", string(), style, clientEdge ? WS_EX_CLIENTEDGE : 0);
  if (window_)
    window_->setFont(font ? font : getDefaultFont());
}

void* Edit::getInterface(uint32_t id) {
  if (id == IEdit::id)
    return static_cast<IEdit*>(this);
  return Control::getInterface(id);
}

LRESULT Edit::send(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return window_ ? window_->sendMessage(msg, wParam, lParam) : 0;
}

void Edit::setText(string const& text) {
  if (!window_)
    return;
  int start = 0;
  int end = 0;
  getSelection(&start, &end);
  int line = window_->getVScrollPos();
  window_->setText(text);
  send(EM_LINESCROLL, 0, line);
  setSelection(start, end);
}

void Edit::setBackgroundColor(Color color) {
  backgroundColor_ = color;
  if (window_)
    window_->invalidate(true);
}

void Edit::setWidth(int chars) {
  widthInChars_ = chars;
  preferredWidth_ = preferredHeight_ = 0;
}

void Edit::setLines(int lines) {
  lines_ = lines;
  preferredWidth_ = preferredHeight_ = 0;
}

string Edit::getText() const {
  return window_ ? window_->getText() : string();
}

string Edit::getTrimmedText() const {
  return window_ ? window_->getTrimmedText() : string();
}

void Edit::enable(bool on) {
  if (window_)
    window_->enable(on);
}

bool Edit::isEnabled() const {
  return window_ && window_->isEnabled();
}

void Edit::setEditable(bool on) {
  send(EM_SETREADONLY, !on, 0);
}

bool Edit::isEditable() const {
  return window_ && !(window_->getStyle() & ES_READONLY);
}

void Edit::setPasswordChar(char16_t c) {
  send(EM_SETPASSWORDCHAR, c, 0);
}

IDependee* Edit::changeEvent() {
  return window_ ? getWindowEvents()->get(window_, WM_COMMAND, EN_CHANGE) : nullDependee();
}

IDependee* Edit::charEvent() {
  return window_ ? getWindowEvents()->get(window_, WM_CHAR, 0) : nullDependee();
}

void Edit::setSelection(int start, int end) {
  send(EM_SETSEL, WPARAM(start), LPARAM(end));
}

void Edit::getSelection(int* start, int* end) const {
  DWORD from = 0;
  DWORD to = 0;
  send(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  *start = int(from);
  *end = int(to);
}

void Edit::undo() {
  send(WM_UNDO, 0, 0);
}

void Edit::cut() {
  send(WM_CUT, 0, 0);
}

void Edit::copy() {
  send(WM_COPY, 0, 0);
}

void Edit::paste() {
  send(WM_PASTE, 0, 0);
}

void Edit::deleteSelection() {
  send(WM_CLEAR, 0, 0);
}

Color Edit::getBackgroundColor() const {
  return isEnabled() && isEditable() ? backgroundColor_ : Color(COLOR_BTNFACE);
}

Color Edit::getTextColor() const {
  return Color(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

Point Edit::getPreferredSize(int widthHint, int heightHint) {
  if (preferredWidth_ == 0 && preferredHeight_ == 0) {
    ref_ptr<DC> dc = createMeasureDC(window_);
    if (!dc)
      return Point{};
    TEXTMETRICW metrics{};
    dc->getTextMetrics(&metrics);
    preferredHeight_ = lines_ * metrics.tmHeight + 7;
    preferredWidth_ = widthInChars_ * dc->getCharWidth('W') + 7;
  }
  bool multiline = window_ && (window_->getStyle() & ES_MULTILINE);
  int height = multiline ? heightHint : 0;
  int width = std::max({preferredWidth_, multiline ? 0 : shownTextWidth(), widthHint});
  return Point{width, preferredHeight_ > height ? preferredHeight_ : height};
}

int Edit::shownTextWidth() const {
  // A single line shows its value in one run: sized by its character count alone, the box cut a
  // longer value ("10.0.0.0/2" for 10.0.0.0/24) and its window opened too narrow to show it.
  // Multi-line boxes wrap their lines, and a password's length is nobody's business.
  if (!window_ || (window_->getStyle() & ES_PASSWORD))
    return 0;
  string text = getText();
  if (text.empty())
    return 0;
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return 0;
  if (Font* font = window_->getFont())
    (void)dc->selectFont(font);
  // The text, the margins and the client edge; never more than half the screen, so that a very
  // long value leaves the window's other parts on it.
  int width = dc->getTextExtent(text).x + 7;
  int limit = workAreaAt(Point{}).width() / 2;
  return limit > 0 && width > limit ? limit : width;
}

bool Edit::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  if (msg == WM_GETDLGCODE) {
    auto* asked = reinterpret_cast<MSG*>(lParam);
    if (!asked || asked->message != WM_KEYDOWN)
      return false;
    // Escape, and Enter unless the field keeps it for a line break, belong to the dialog.
    if (asked->wParam == VK_ESCAPE ||
        (asked->wParam == VK_RETURN && !(window_->getStyle() & ES_WANTRETURN))) {
      *result = 0;
      return true;
    }
    return false;
  }
  if (msg == WM_CHAR) {
    // Listeners hear the character before the control inserts it.
    ref_ptr<Dependee> source = getWindowEvents()->get(window_, WM_CHAR, 0);
    EditCharEvent event(this, wParam, lParam);
    source->fire(&event);
    return false;
  }
  return false;
}

Edit* createEdit(IBase* parent, bool multiline, bool noWantReturn, bool password, bool clientEdge,
                 Font* font) {
  return controlOrNull(new Edit(parent, multiline, noWantReturn, password, clientEdge, font));
}
