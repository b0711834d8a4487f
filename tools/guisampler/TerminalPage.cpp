// The terminal page: an 80x24 TerminalView. --feed FILE writes the file's bytes into it once it
// is laid out; at exit the page prints "screen <row> <text>" for each of the 24 rows (UTF-8,
// trailing blanks cut, as tmux's capture-pane prints a pane) and "cursor <row> <column>". With
// --trace every byte string the view sends (keys, pastes, the screen's replies) is printed as
// "send <hex>" and flushed at once, so that an outside check can wait for it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Page.h"
#include "SamplerTrace.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/ValueEvent.h"
#include "gui/terminal/TerminalView.h"

namespace {

ref_ptr<TerminalView> view;

class SendPrinter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    auto* sent = static_cast<ValueEvent<string>*>(event);
    if (!sent)
      return;
    string bytes = sent->getValue();
    std::string hex;
    for (unsigned i = 0; i < bytes.size(); ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", unsigned(static_cast<unsigned char>(bytes[i])));
      hex += digits;
    }
    std::printf("send %s\n", hex.c_str());
    std::fflush(stdout);
  }
};

void appendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void setup(sampler::SamplerWidget* root) {
  root->paint = [](HDC dc, Rect const& r) { FillRect(dc, r.asRECT(), GetSysColorBrush(COLOR_BTNFACE)); };
  view = createTerminalView(root->window());
  if (!view) {
    std::fprintf(stderr, "guisampler: cannot create the terminal view\n");
    return;
  }
  if (sampler::tracing())
    view->setOutputListener(new SendPrinter);
  // Exactly 80 columns and 24 rows of the view's font, whatever room the page has around it.
  Window* window = view->getWindow();
  Rect place(Point{0, 0}, view->getPreferredSize(-1, -1));
  root->onLayout = [window, place] { window->setRect(nullptr, place, 0); };
  window->setRect(nullptr, place, 0);
  view->layout();
  // A tab stop, so that the frame's activation hands it the keys.
  window->setTabStop(true);
  window->setFocus();
  std::string path = sampler::pageOption("--feed");
  if (path.empty())
    return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "guisampler: cannot read %s\n", path.c_str());
    return;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  view->write(string(bytes.data(), unsigned(bytes.size())));
}

void exit() {
  if (!view)
    return;
  TerminalScreen* screen = view->getScreen();
  for (int row = 0; row < screen->rows(); ++row) {
    std::string text;
    for (TerminalCell const& cell : screen->lineAt(int(screen->history()) + row))
      appendUtf8(text, cell.character);
    while (!text.empty() && text.back() == ' ')
      text.pop_back();
    std::printf("screen %d %s\n", row, text.c_str());
  }
  std::printf("cursor %d %d\n", screen->cursorRow(), screen->cursorColumn());
  std::fflush(stdout);
  view = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"terminal", 760, 440, setup, nullptr, exit});
