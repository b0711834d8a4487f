// The controls page: a selectable label "label" 20 characters wide whose sentence is cut, edits
// ("name", "secret", "notes"), an address edit "address" holding "localhost", check boxes, a
// group box "group" with a header check box and two header buttons around an edit "interval", a
// titled pane, icon buttons, two radio buttons ("radio1" checked, "radio2"), a separator and an
// indicator. Each widget prints
// "rect <widget> L T R B" in the frame's client pixels; with --trace each change or click prints
// "<widget> <event>"; at the end each edit prints "text <widget> <text>" (line breaks as "\n").
#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "SamplerTrace.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/control/AddressEdit.h"
#include "gui/control/CheckBox.h"
#include "gui/control/GroupBox.h"
#include "gui/control/IconButtons.h"
#include "gui/control/Indicator.h"
#include "gui/control/Label.h"
#include "gui/control/RadioButton.h"
#include "gui/control/Separator.h"
#include "gui/control/TitledPane.h"
#include "platform/Loop.h"
#include "platform/WinClipboard.h"
#include "platform/headless/Headless.h"

namespace {

// Both setup and check use this text: the label is created from it and cut to 20 characters, while
// the clipboard must later hold all of it.
constexpr char const* sentence = "The quick brown fox jumps over the lazy dog";

// Prints "<widget> <event>" for each firing it hears.
class EventPrinter : public RefCountedAs<EventListener> {
 public:
  explicit EventPrinter(std::string line) : line_(std::move(line)) {}
  void onEvent(IEvent* event) override {
    // A header button's event carries the button's index, which is appended to the line, so one
    // listener can serve several buttons: index 1 prints "group button 1".
    if (auto* button = dynamic_cast<GroupBoxButtonEvent*>(event))
      std::printf("%s %d\n", line_.c_str(), button->index);
    else
      std::printf("%s\n", line_.c_str());
    // Flushed per event, so that a reader on a pipe sees the line while the page is still running.
    std::fflush(stdout);
  }

 private:
  std::string line_;
};

struct Named {
  std::string name;
  ref_ptr<IBase> widget;
};
std::vector<Named> widgets;
// Filled in the order of creation, which is the order of the "text" lines that exit prints. The
// edit "interval" is in this list only, not in widgets.
std::vector<std::pair<std::string, ref_ptr<Edit>>> edits;

// Holds a reference to the widget under its name, places it and reports the place. A null widget
// is passed through with nothing printed, so the result of a create call can be handed in
// unchecked.
template <class W>
W* keep(std::string const& name, W* widget, Rect const& r) {
  if (!widget)
    return nullptr;
  widgets.push_back(Named{name, widget});
  IWindow* window = widget->getWindow();
  window->setRect(nullptr, r, 0);
  // Read back after the move, so the line shows where the window really is, even if it did not
  // take r as given.
  Rect placed = window->getRect();
  std::printf("rect %s %d %d %d %d\n", name.c_str(), placed.left, placed.top, placed.right, placed.bottom);
  return widget;
}

Edit* keepEdit(std::string const& name, Edit* edit, Rect const& r, char const* text) {
  if (!keep(name, edit, r))
    return nullptr;
  edit->setText(text);
  edits.emplace_back(name, edit);
  return edit;
}

// Does nothing without --trace or with a null source. Callers that set a starting text or check
// mark do so first, so that this first change is not traced.
void traceTo(IDependee* source, std::string const& line) {
  if (source && sampler::tracing())
    source->addListener(new EventPrinter(line));
}

void setup(sampler::SamplerWidget* root) {
  IBase* page = root->window();
  Label* label = createSelectableLabel(page, sentence, 20);
  if (label)
    keep("label", label, Rect(Point{10, 10}, label->getPreferredSize(0, 0)));
  Label* plain = createLabel(page, "A plain label", false);
  if (plain)
    keep("plain", plain, Rect(Point{10, 40}, plain->getPreferredSize(0, 0)));
  keepEdit("name", createEdit(page, false, false, false, true, nullptr), Rect(10, 64, 210, 86), "router-7");
  keepEdit("secret", createEdit(page, false, false, true, true, nullptr), Rect(10, 92, 210, 114), "s3cret");
  keepEdit("notes", createEdit(page, true, false, false, true, nullptr), Rect(10, 120, 210, 180),
           "first line\r\nsecond line");
  if (AddressEdit* address = createAddressEdit(page)) {
    keepEdit("address", address, Rect(10, 188, 210, 210), "localhost");
    traceTo(address->changeEvent(), "address change");
  }
  if (Separator* separator = createSeparator(page, false))
    keep("separator", separator, Rect(10, 250, 210, 254));
  if (Indicator* indicator = createIndicator(page, "Online")) {
    indicator->setOn(true);
    keep("indicator", indicator, Rect(Point{10, 262}, indicator->getPreferredSize(0, 0)));
  }

  if (CheckBox* poll = createCheckBox(page, "Poll")) {
    keep("check1", poll, Rect(Point{250, 10}, poll->getPreferredSize(0, 0)));
    traceTo(poll->changeEvent(), "check1 change");
  }
  if (CheckBox* notify = createCheckBox(page, "Notify")) {
    notify->setChecked(true);
    keep("check2", notify, Rect(Point{250, 34}, notify->getPreferredSize(0, 0)));
    traceTo(notify->changeEvent(), "check2 change");
  }
  if (GroupBox* group = createGroupBox(page, "Polling")) {
    CheckBox* header = createCheckBox(group, "");
    Edit* interval = createEdit(group, false, false, false, true, nullptr);
    if (header && interval) {
      // The header check box bypasses keep because the group box places it; it therefore gets no
      // "rect" line.
      widgets.push_back(Named{"groupcheck", header});
      header->setChecked(true);
      traceTo(header->changeEvent(), "groupcheck change");
      interval->setText("30");
      edits.emplace_back("interval", interval);
      group->setHeaderWidget(header);
      group->setChild(interval);
    }
    // Both header buttons share this listener, which is null when tracing is off.
    ref_ptr<EventListener> pressed = sampler::tracing() ? new EventPrinter("group button") : nullptr;
    group->addHeaderButton(programImage(300), pressed);
    group->addHeaderButton(programImage(301), pressed);
    keep("group", group, Rect(250, 60, 470, 120));
    if (interval) {
      // The edit's rectangle is relative to the group box, so the group's corner (250, 60) is
      // added to get page pixels: a left of 8 prints as 258. Both offsets must follow the
      // rectangle given to the group above, and the read must come after that placing.
      Rect r = interval->getWindow()->getRect();
      std::printf("rect interval %d %d %d %d\n", r.left + 250, r.top + 60, r.right + 250, r.bottom + 60);
    }
  }
  if (TitledPane* titled = createTitledPane(page, "Details")) {
    if (Label* inside = createLabel(titled, "Inside a titled pane", false))
      widgets.push_back(Named{"titledlabel", inside});
    traceTo(titled->clickEvent(), "titled click");
    keep("titled", titled, Rect(250, 130, 470, 170));
  }
  if (IconButtons* icons = createIconButtons(page, programImage(304), nullptr, 2, 16, 32)) {
    icons->setButtonTooltip(0, "Up");
    icons->setButtonTooltip(1, "Down");
    traceTo(icons->buttonEvent(0), "icons click 0");
    traceTo(icons->buttonEvent(1), "icons click 1");
    keep("icons", icons, Rect(250, 180, 266, 212));
  }
  char const* radioTexts[] = {"Daily", "Weekly"};
  // The index gives name, place and state: 0 is "radio1" at y 180, checked; 1 is "radio2" at y
  // 202, unchecked.
  for (int i = 0; i < 2; ++i) {
    RadioButton* radio = createRadioButton(page, radioTexts[i], i == 0);
    if (!radio)
      continue;
    std::string name = "radio" + std::to_string(i + 1);
    radio->setChecked(i == 0);
    keep(name, radio, Rect(Point{290, 180 + 22 * i}, radio->getPreferredSize(0, 0)));
    traceTo(radio->clickEvent(), name + " click");
  }
  std::fflush(stdout);
}

// The double click of the label puts the whole sentence on the clipboard.
bool check(HWND root, std::string* why) {
  IWindow* label = nullptr;
  // The list holds plain IBase references, so the window is asked for by interface id.
  for (Named const& n : widgets)
    if (n.name == "label")
      label = static_cast<IWindow*>(n.widget->getInterface(iid::window));
  if (!label) {
    *why = "no label";
    return false;
  }
  // A point inside the label, turned into screen coordinates for the clicks.
  Point p = label->clientToScreen(Point{20, 8});
  // Two clicks at the same point, with no pumping between them, make the double click. The loop
  // then runs until idle so that the label has handled them before the clipboard is read.
  platform::headless::click(p.x, p.y);
  platform::headless::click(p.x, p.y);
  platform::pumpUntilIdle();
  std::string copied;
  if (OpenClipboard(nullptr)) {
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
      // The text is copied out before the block is unlocked and the clipboard closed, since the
      // block stays the clipboard's property. If the clipboard does not open or holds no text,
      // copied stays empty and the comparison below fails.
      copied = static_cast<char const*>(GlobalLock(block));
      GlobalUnlock(block);
    }
    CloseClipboard();
  }
  if (copied != sentence) {
    *why = "the double click copied \"" + copied + "\"";
    return false;
  }
  return true;
}

void exit() {
  // The texts are read from the living edits, so anything typed since setup is included; the
  // references may only be dropped afterwards.
  for (auto& [name, edit] : edits) {
    std::string text = edit->getText().c_str();
    std::string shown;
    for (char c : text) {
      // Dropping the carriage return makes "\r\n" one visible mark: the notes print as first
      // line\nsecond line, with a backslash and an n, keeping each edit on one output line.
      if (c == '\r')
        continue;
      if (c == '\n')
        shown += "\\n";
      else
        shown += c;
    }
    std::printf("text %s %s\n", name.c_str(), shown.c_str());
  }
  std::fflush(stdout);
  edits.clear();
  widgets.clear();
}

}  // namespace

ZORV_SAMPLER_PAGE({"controls", 480, 300, setup, check, exit});
