// The values page: a level bar (25 of 100, 200x12), a colour button, a schedule editor with every
// mask 0, a checked list over "one", "two", "three", a font field over the pinned fonts and a
// "Save..." button that asks for a CSV file ("report" proposed) starting in --folder DIR. It prints
//   rect <widget> L T R B     level, colour, schedule (its grid: headings and cells), list, font
//                             and save, in page pixels, once placed
//   value <widget> <value>    with --trace, each change the user makes: the schedule as its seven
//                             masks in hex, Sunday first; the colour as RRGGBB; the list's ids;
//                             the font as family, size, weight and italic
//   result <ok> <path>        each answered save dialog
#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "SamplerTrace.h"
#include "base/MemberListener.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/ArrayEnum.h"
#include "common/session/Session.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/layout/Pane.h"
#include "gui/value/CheckedList.h"
#include "gui/value/ColorButton.h"
#include "gui/value/LevelBar.h"
#include "gui/value/ScheduleEditor.h"
#include "gui/view/FontField.h"
#include "gui/view/ViewLabel.h"

namespace {

// Builds one page of value widgets and reports what happens to them as lines on stdout, each
// flushed as it is written. The setup function creates the global page object and has it build,
// which places the widgets, gives them their first values and only then subscribes the listeners
// for user changes. The rectangles are printed once, from build itself or from a later layout that
// finds the root with a client area. After that the value listeners read the current value back
// from their widget at each event, until exit drops the page.
void sayLine(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void sayRect(char const* name, Rect const& r) {
  sayLine(std::string("rect ") + name + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
          std::to_string(r.right) + " " + std::to_string(r.bottom));
}

// The closing nullptr ends the names, as no count is passed along with the array.
char const* const listNames[] = {"one", "two", "three", nullptr};
// Ties the button made by addItem to the event asked for with itemEvent, so both calls must use
// the same id.
constexpr int saveId = 1;

// The page's widgets and what they report.
class ValuesPage : public RefCountedAs<IBase> {
 public:
  void build(sampler::SamplerWidget* root);
  void printRects();
  void onSchedule(IEvent*) {
    vector<uint32_t> masks;
    schedule->getValue(&masks);
    std::string line = "value schedule";
    char hex[16];
    for (uint32_t m : masks) {
      // A space, at most eight hex digits and the terminator take 10 of the 16 bytes. A mask with
      // bits 0 and 4 set prints as " 11", an empty one as " 0".
      std::snprintf(hex, sizeof hex, " %x", m);
      line += hex;
    }
    sayLine(line);
  }
  void onColour(IEvent*) {
    uint32_t c = 0;
    colour->getValue(&c);
    char text[32];
    // The value has red in its low byte, so the bytes are printed from low to high to give RRGGBB:
    // 0x000080FF comes out as FF8000.
    std::snprintf(text, sizeof text, "value colour %02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF,
                  (c >> 16) & 0xFF);
    sayLine(text);
  }
  void onList(IEvent*) {
    vector<uint32_t> ids;
    list->getValue(&ids);
    std::string line = "value list";
    for (uint32_t id : ids)
      line += " " + std::to_string(id);
    sayLine(line);
  }
  // Serves the family, the size and the style buttons alike: it reads the whole record each time,
  // so it need not know which of them changed.
  void onFont(IEvent*) {
    FontRecord r = FontRecord::read(font->record());
    sayLine("value font " + std::string(r.faceName.c_str()) + "," + std::to_string(r.height) + "," +
            std::to_string(r.weight) + "," + std::to_string(r.italic ? 1 : 0));
  }
  // Only starts the dialog; the answer comes through the listener to onResult, which prints 1 or 0
  // and the path.
  void onSave(IEvent*) {
    getToolkitFileDialogs()->saveFile("CSV file", "csv", "report", makeListener(this, &ValuesPage::onResult));
  }
  void onResult(FileDialogResult* result) {
    sayLine(std::string("result ") + (result->isOk() ? "1 " : "0 ") + result->getPath().c_str());
  }

  sampler::SamplerWidget* root = nullptr;
  ref_ptr<LevelBar> level;
  ref_ptr<ColorButton> colour;
  ref_ptr<ScheduleEditor> schedule;
  ref_ptr<CheckedList> list;
  ref_ptr<Session> session;
  // The font field is given the address of this vector, so it is a member and stands before font:
  // members go in reverse order, and the page's reference to the field is released before the
  // bytes are.
  vector<uint8_t> fontRecord;
  ref_ptr<FontField> font;
  ref_ptr<IBase> fontLabel;
  ref_ptr<IBase> fontWidget;
  ref_ptr<Toolbar> save;
  // Declared after the widgets, so on destruction the page lets go of its subscriptions before its
  // widget references.
  ref_ptr<SubscriptionList> subscriptions;
  // Set by the first printRects that gets past the empty check; later layouts then print nothing.
  bool printed = false;
};

ref_ptr<ValuesPage> page;

void ValuesPage::build(sampler::SamplerWidget* pageRoot) {
  root = pageRoot;
  root->paint = [](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  subscriptions = createSubscriptionList();
  Window* parent = root->window();
  level = createLevelBar(parent, 100);
  colour = createColorButton(parent, nullptr);
  schedule = createScheduleEditor(parent);
  list = createCheckedList(parent, getStringArrayEnum(listNames), false, 4);
  save = createToolbar(parent, false);
  // The code below and printRects use these five without a check. Returning here also leaves
  // onLayout unset, so no rectangles are printed.
  if (!level || !colour || !schedule || !list || !save)
    return;
  uint32_t levelValue = 25;
  level->setValue(&levelValue);
  level->getWindow()->setRect(nullptr, Rect(10, 10, 210, 22), 0);
  colour->getWindow()->setRect(nullptr, Rect(230, 6, 330, 26), 0);
  // One mask for each day, all with no hour set.
  vector<uint32_t> masks(ScheduleGrid::dayCount, 0u);
  schedule->setValue(&masks);
  Point scheduleSize = schedule->getPreferredSize(0, 0);
  schedule->getWindow()->setRect(nullptr, Rect(Point{10, 36}, scheduleSize), 0);
  // Left edge of the second column: the margin of 10, the schedule's width and a gap of 12. A
  // schedule 300 wide gives 322, and the list then spans 322 to 522.
  int right = 10 + scheduleSize.x + 12;
  list->getWindow()->setRect(nullptr, Rect(right, 36, right + 200, 136), 0);
  vector<uint32_t> none;
  list->setValue(&none);
  // The font field over the pinned fonts, through a session that holds only its font manager.
  session = new Session;
  std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  session->setFontManager(new FontManager(vector<string>{string((dejavu + "DejaVuSans.ttf").c_str()),
                                                         string((dejavu + "DejaVuSans-Bold.ttf").c_str()),
                                                         string((dejavu + "DejaVuSansMono.ttf").c_str())}));
  fontRecord = FontRecord::make(-12, 700, false, "DejaVu Sans");
  font = createFontField("Font", &fontRecord, session);
  fontLabel = font->createLabel(parent);
  fontWidget = font->createWidget(parent, fontLabel);
  if (IWindow* label = windowOf(fontLabel))
    label->setRect(nullptr, Rect(right, 146, right + 200, 162), 0);
  if (IWindow* widget = windowOf(fontWidget))
    widget->setRect(nullptr, Rect(right, 164, right + 270, 290), 0);
  // Loaded once the widgets exist and before the change listeners below are added.
  font->load();
  save->addItem(saveId, "Save...", nullptr, nullptr, string());
  save->getWindow()->setRect(nullptr, Rect(Point{right, 300}, save->getPreferredSize(0, 0)), 0);
  subscriptions->add(save->itemEvent(saveId), makeListener(this, &ValuesPage::onSave));
  std::string folder = sampler::pageOption("--folder");
  if (!folder.empty())
    getToolkitFileDialogs()->setStartFolder(folder.c_str());
  // Subscribed after setValue and load, so changes made while filling the widgets are not traced
  // as the user's.
  if (sampler::tracing()) {
    subscriptions->add(schedule->changeEvent(), makeListener(this, &ValuesPage::onSchedule));
    subscriptions->add(colour->changeEvent(), makeListener(this, &ValuesPage::onColour));
    subscriptions->add(list->changeEvent(), makeListener(this, &ValuesPage::onList));
    subscriptions->add(font->getFamilyView()->changeEvent(), makeListener(this, &ValuesPage::onFont));
    subscriptions->add(font->getSizeView()->changeEvent(), makeListener(this, &ValuesPage::onFont));
    // Relies on the style button ids being consecutive from normalId to boldItalicId.
    for (int id = FontField::normalId; id <= FontField::boldItalicId; ++id)
      subscriptions->add(font->getToolbar()->itemEvent(id), makeListener(this, &ValuesPage::onFont));
  }
  // Goes through the global instead of capturing this, so a layout after exit has cleared page
  // does nothing.
  root->onLayout = [] {
    if (page)
      page->printRects();
  };
  printRects();
}

void ValuesPage::printRects() {
  // With no client area yet, printed stays false and the next layout tries again.
  if (printed || root->window()->getClientRect().isEmpty())
    return;
  printed = true;
  Window* pageWindow = root->window();
  // Maps a rectangle from a widget's client area to the page's by way of the screen, moving the
  // corner and keeping the size. This works at whatever depth the widget is nested, as the
  // schedule's grid needs.
  auto inPage = [pageWindow](IWindow* w, Rect const& r) {
    Point topLeft = pageWindow->screenToClient(w->clientToScreen(r.topLeft()));
    return Rect(topLeft, r.size());
  };
  sayRect("level", inPage(level->getWindow(), level->getWindow()->getClientRect()));
  sayRect("colour", inPage(colour->getWindow(), colour->getWindow()->getClientRect()));
  ScheduleGrid* grid = schedule->getGrid();
  Rect g = grid->gridRect();
  Point cell = grid->cellSize();
  // Adds one column and one row for the headings, so seven days in cells 20 wide make it 160 wide.
  // Only the origin is taken from gridRect.
  Rect headed(g.left, g.top, g.left + cell.x * (ScheduleGrid::dayCount + 1),
              g.top + cell.y * (ScheduleGrid::hourCount + 1));
  sayRect("schedule", inPage(grid->getWindow(), headed));
  sayRect("list", inPage(list->getWindow(), list->getWindow()->getClientRect()));
  if (IWindow* w = windowOf(fontWidget))
    sayRect("font", inPage(w, w->getClientRect()));
  sayRect("save", inPage(save->getWindow(), save->getWindow()->getClientRect()));
}

void setup(sampler::SamplerWidget* root) {
  // Assigned before build runs, because the layout handler finds the object through this global.
  page = new ValuesPage;
  page->build(root);
}

void exit() {
  // Pending dialogs are closed while the page still exists, since their answer is addressed to its
  // onResult.
  getToolkitFileDialogs()->closePending();
  page = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"values", 560, 470, setup, nullptr, exit});
