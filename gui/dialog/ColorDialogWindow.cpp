// The colour dialog window: swatches, the colour text, custom colours and the answer.
#include "gui/dialog/ColorDialogWindow.h"

#include <cstdio>
#include <cstring>

#include "base/MemberListener.h"
#include "gui/control/Control.h"
#include "gui/dialog/DialogWindowPlacement.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/Focus.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowProc.h"
#include "platform/Win32.h"

namespace {

// Lets the user pick one colour, by clicking a swatch or typing its hex text, and hands it back
// through the request the dialog was opened with. Swatch clicks go through setColor and typing
// through onTextChanged; both end in color_, which the preview paints. Hit testing, painting and
// sizing share the geometry of swatchRect. The request's colours are written on Ok alone, and
// answered_ keeps a second result from being posted. The object holds a reference to itself from
// the window's creation to its destruction, so it outlives the call that opened it.
char const colorDialogClass[] = "qendrova_colordlg";
constexpr int swatchWidth = 24;
constexpr int swatchHeight = 18;
constexpr int swatchGap = 4;
constexpr int columns = 8;
constexpr int margin = 8;
constexpr int captionHeight = 18;
constexpr int previewWidth = 96;

bool registerColorDialogClass() {
  static bool registered = false;
  if (!registered)
    registered = registerWindowClass(colorDialogClass, 0, true, COLOR_BTNFACE + 1, nullptr, 0, 0);
  return registered;
}

// Six rows of eight: greys, then hues at falling and rising lightness.
constexpr uint32_t basicColors[ColorDialogWindow::basicCount] = {
    0xFFFFFF, 0xE0E0E0, 0xC0C0C0, 0xA0A0A0, 0x808080, 0x606060, 0x404040, 0x000000, 0xFF8080, 0xFFFF80,
    0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF, 0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40,
    0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF, 0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF,
    0x800040, 0xFF0080, 0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
};

// NUL also gives -1, which makes parseColorText stop at the end of a short text instead of reading
// past it.
int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

// An index out of range gives black. 0xFF8040 unpacks to red 255, green 128 and blue 64.
Color ColorDialogWindow::basicColor(int index) {
  uint32_t rgb = index >= 0 && index < basicCount ? basicColors[index] : 0;
  return Color::rgb(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

string colorText(Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return string(text);
}

// The "#" may be left out, and only spaces count as blanks. The colour is written on success
// alone, so the caller's value survives a bad text. "#1A2B3C" gives 1 * 16 + 10 = 26 for red, then
// 43 and 60.
bool parseColorText(string const& text, Color* color) {
  char const* p = text.c_str();
  while (*p == ' ')
    ++p;
  if (*p == '#')
    ++p;
  int digits[6];
  for (int i = 0; i < 6; ++i) {
    digits[i] = hexDigit(p[i]);
    if (digits[i] < 0)
      return false;
  }
  p += 6;
  while (*p == ' ')
    ++p;
  if (*p)
    return false;
  *color = Color::rgb(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
  return true;
}

ColorDialogWindow::ColorDialogWindow(FileDialogRequest* request)
    : request_(request), color_(request->color), custom_(request->customColors) {
  // The request may bring fewer or more colours; from here on there are exactly 16, so each custom
  // swatch has its entry.
  custom_.resize(customCount, Color());
  if (!registerColorDialogClass())
    return;
  window_ = createWindow(nullptr, this, colorDialogClass, request->title,
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0);
  if (!window_)
    return;
  // Balanced by the release in onWindowDestroyed. Without it the dialog could go with the last
  // outside reference while its window still calls into it.
  addRef();
  holdsItself_ = true;
  subscriptions_ = createSubscriptionList();
  subscriptions_->add(window_->destroyEvent(), makeListener(this, &ColorDialogWindow::onWindowDestroyed));
  edit_ = createEdit(window_, false, false, false, true, nullptr);
  buttons_ = createToolbar(window_, false);
  if (!edit_ || !buttons_)
    return;
  // Set before the listener is added, so the first text does not come back as a typed change.
  edit_->setText(colorText(color_));
  subscriptions_->add(edit_->changeEvent(), makeListener(this, &ColorDialogWindow::onTextChanged));
  buttons_->addItem(addCustomId, "Add to Custom Colors", nullptr, nullptr, string());
  buttons_->addTrailingItem(okId, "Ok", nullptr, nullptr, string());
  buttons_->addTrailingItem(cancelId, "Cancel", nullptr, nullptr, string());
  buttons_->setDefaultItem(okId);
  buttons_->setCancelItem(cancelId);
  for (int id : {okId, cancelId, addCustomId})
    subscriptions_->add(buttons_->itemEvent(id), makeListener(this, &ColorDialogWindow::onButton));
}

void* ColorDialogWindow::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

// Index 0 starts at (8, 26). The custom block lies below six basic rows of 22 pixels and its own
// caption, at 26 + 132 + 18 = 176, so index 63 (column 7, second row there) runs from (204, 198)
// to (228, 216).
Rect ColorDialogWindow::swatchRect(int index) const {
  if (index < 0 || index >= basicCount + customCount)
    return Rect();
  bool custom = index >= basicCount;
  int i = custom ? index - basicCount : index;
  int top = margin + captionHeight;
  if (custom)
    top += (basicCount / columns) * (swatchHeight + swatchGap) + captionHeight;
  int x = margin + (i % columns) * (swatchWidth + swatchGap);
  int y = top + (i / columns) * (swatchHeight + swatchGap);
  return Rect(x, y, x + swatchWidth, y + swatchHeight);
}

int ColorDialogWindow::swatchAt(Point p) const {
  for (int i = 0; i < basicCount + customCount; ++i) {
    if (swatchRect(i).contains(p))
      return i;
  }
  return -1;
}

// settingText_ is up while the text is replaced, so that onTextChanged does not take the dialog's
// own text for typing.
void ColorDialogWindow::setColor(Color color) {
  color_ = color;
  if (edit_) {
    settingText_ = true;
    edit_->setText(colorText(color));
    settingText_ = false;
  }
  if (window_)
    window_->invalidate(false);
}

// Slots fill in order and wrap, (15 + 1) % 16 being 0, so a seventeenth colour replaces the first
// one added. The request sees none of them until Ok.
void ColorDialogWindow::addCustom() {
  custom_[nextCustom_] = color_;
  nextCustom_ = (nextCustom_ + 1) % customCount;
  if (window_)
    window_->invalidate(false);
}

// Sets color_ directly, as setColor would rewrite the text while it is being typed. A half-typed
// "#12" leaves the last good colour in place.
void ColorDialogWindow::onTextChanged(IEvent*) {
  Color typed;
  if (settingText_ || !parseColorText(edit_->getText(), &typed))
    return;
  color_ = typed;
  window_->invalidate(false);
}

void ColorDialogWindow::onButton(ToolbarEvent* event) {
  switch (event->getItemId()) {
    case okId:
      answer(true);
      break;
    case cancelId:
      answer(false);
      break;
    case addCustomId:
      addCustom();
      break;
  }
}

// Works once; later calls change nothing. The message carries the request's id and 1 for Ok or 0
// for Cancel, and being posted it is handled after the current handler has returned. The window is
// only hidden here, not destroyed.
void ColorDialogWindow::answer(bool ok) {
  if (answered_)
    return;
  answered_ = true;
  if (ok) {
    request_->color = color_;
    request_->customColors = custom_;
  }
  PostThreadMessageW(GetCurrentThreadId(), fileDialogDoneMessage, request_->id, ok ? 1 : 0);
  if (window_)
    window_->show(false);
}

void ColorDialogWindow::onWindowDestroyed(IEvent*) {
  if (!answered_) {
    answered_ = true;
    PostThreadMessageW(GetCurrentThreadId(), fileDialogDoneMessage, request_->id, 0);
  }
  subscriptions_ = nullptr;
  if (holdsItself_) {
    holdsItself_ = false;
    // This may delete the object, so no member may be touched after it.
    release();
  }
}

// The last swatch ends at (228, 216), so the width is at least 228 + 8 + 96 + 8 = 340; a wider
// button bar widens it further.
Point ColorDialogWindow::getPreferredSize(int, int) {
  Rect last = swatchRect(basicCount + customCount - 1);
  int barHeight = buttons_ ? buttons_->getPreferredSize(0, 0).y : 24;
  int barWidth = buttons_ ? buttons_->getPreferredSize(0, 0).x : 0;
  int width = last.right + margin + previewWidth + margin;
  if (barWidth + 2 * margin > width)
    width = barWidth + 2 * margin;
  Point client{width, last.bottom + margin + barHeight + margin};
  return window_ ? window_->clientToWindowSize(client) : client;
}

void ColorDialogWindow::layout() {
  if (!window_ || !edit_ || !buttons_)
    return;
  Point client = window_->getClientRect().size();
  int barHeight = buttons_->getPreferredSize(0, 0).y;
  int left = swatchRect(columns - 1).right + margin;
  // 60 is the height of the preview that paint draws, which puts the text 4 pixels below it; the
  // two numbers must change together.
  int top = margin + captionHeight + 60 + swatchGap;
  edit_->getWindow()->setRect(nullptr, Rect(left, top, left + previewWidth, top + 22), 0);
  buttons_->getWindow()->setRect(
      nullptr, Rect(margin, client.y - margin - barHeight, client.x - margin, client.y - margin), 0);
}

void ColorDialogWindow::paint() {
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    fillWithColor(dc, client, Color(COLOR_BTNFACE));
    dc->selectFont(getDefaultFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(Color(COLOR_BTNTEXT));
    dc->textOut(margin, margin, "Basic colors:");
    Rect firstCustom = swatchRect(basicCount);
    dc->textOut(margin, firstCustom.top - captionHeight, "Custom colors:");
    ref_ptr<Pen> black = createSolidPen(Color::rgb(0, 0, 0));
    dc->selectPen(black);
    for (int i = 0; i < basicCount + customCount; ++i) {
      Rect r = swatchRect(i);
      fillWithColor(dc, r, i < basicCount ? basicColor(i) : custom_[i - basicCount]);
      dc->drawRectLines(r);
    }
    int left = swatchRect(columns - 1).right + margin;
    Rect preview(left, margin + captionHeight, left + previewWidth, margin + captionHeight + 60);
    fillWithColor(dc, preview, color_);
    dc->drawRectLines(preview);
  });
}

bool ColorDialogWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_PAINT:
      paint();
      break;
    case WM_LBUTTONDOWN: {
      int index = swatchAt(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (index >= 0)
        setColor(index < basicCount ? basicColor(index) : custom_[index - basicCount]);
      break;
    }
    case WM_CLOSE:
      // Closing counts as Cancel and is reported as handled, so the default handling, which would
      // destroy the window, does not follow.
      answer(false);
      break;
    case WM_SETFOCUS:
      // The dialog's own window takes no keys: the focus goes on to its first field. Kept on
      // the window, the first keys went nowhere and Tab's round never came back there.
      if (window_)
        focusFirstChild(window_);
      return false;
    default:
      if (handleDialogShowMessage(window_, msg, wParam, lParam))
        break;
      return false;
  }
  *result = 0;
  return true;
}

IWindow* openColorDialogWindow(FileDialogRequest* request) {
  ref_ptr<ColorDialogWindow> dialog = new ColorDialogWindow(request);
  Window* window = dialog->getWindow();
  if (!window || !window->getHandle())
    return nullptr;
  if (!dialog->getButtons()) {
    window->destroy();
    return nullptr;
  }
  showCentredOnDesktop(window, dialog->getPreferredSize(-1, -1));
  return window;
}

ColorDialogWindow* colorDialogOf(IWindow* window) {
  auto* w = static_cast<Window*>(window);
  return w ? dynamic_cast<ColorDialogWindow*>(w->getHandler()) : nullptr;
}
