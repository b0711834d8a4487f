// The settings page: a Form over a test record on two tabs. "General": "Name" (text, "r1"),
// "Port" (an integer 0-65535, 8291), "Use proxy" (a check box, off) enabling "Proxy" (an address)
// through an enable group, "Kind" (radio buttons "none" 0 and "static" 1) selecting a section whose
// case 1 holds "Gateway", and a collapsible group "Advanced" holding the optional "Timeout"
// (present, 30). "Lists": "Servers", a list of at most 3 addresses holding 10.0.0.1.
// Printed lines:
//   rect <row> <label|widget> L T R B   each shown row of the shown page, in the page's pixels
//   apply 1                             at exit, when the form's quiet apply succeeds; then
//   stored <row> <value>                per row ("stored Timeout absent" when the flag is off)
//   apply 0 <errorText>                 at exit otherwise
// Once shown (headless display only): --click ROW (repeatable) clicks the row's check box, radio
// button (by its entry name) or group title; then --type ROW=TEXT (repeatable) types over the
// row's text with injected keys (ASCII).
#include <arpa/inet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "common/convert/AddressConvertors.h"
#include "common/object/ArrayEnum.h"
#include "gui/control/CheckBox.h"
#include "gui/form/Form.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/MultiView.h"
#include "gui/view/OptView.h"
#include "gui/view/RadioView.h"
#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

MapEntry const settingsKinds[] = {{0, "none"}, {1, "static"}, {0, nullptr}};

// The edited object: the form and its groups hold it.
class TestRecord final : public RefCountedAs<IBase> {
 public:
  string name = string("r1");
  uint32_t port = 8291;
  bool useProxy = false;
  uint32_t proxy = 0;
  uint32_t kind = 0;
  uint32_t gateway = htonl(0x0A000001);  // 10.0.0.1
  bool advancedOpen = false;
  bool timeoutPresent = true;
  uint32_t timeout = 30;
  vector<uint32_t> servers;
};

// A named row of the page and the view behind it.
struct SettingsRow {
  std::string name;
  ref_ptr<IView> view;
  int page;
};

ref_ptr<TestRecord> record;
ref_ptr<Form> form;
ref_ptr<CollapsibleGroup> advanced;
std::vector<SettingsRow> settingsRows;
ref_ptr<Timer> settingsShown;
sampler::SamplerWidget* settingsRoot = nullptr;
// The panes of the two pages.
std::vector<ref_ptr<FormPane>> settingsPages;

IView* add(IView* view, char const* name, int page) {
  settingsRows.push_back(SettingsRow{name, view, page});
  return view;
}

std::string addressText(uint32_t address) {
  in_addr a{address};
  return inet_ntoa(a);
}

// The rectangle of a window in the root's client pixels.
bool rectInRoot(IWindow* window, Rect* out) {
  if (!window || !window->isVisible() || !settingsRoot)
    return false;
  Rect r = window->getRect();
  IWindow* parent = window->getParent();
  Point origin = parent ? parent->clientToScreen(Point{0, 0}) : Point{0, 0};
  Point root = settingsRoot->window()->clientToScreen(Point{0, 0});
  int dx = origin.x - root.x, dy = origin.y - root.y;
  *out = Rect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
  return true;
}

// Every visible row of every pane below the window, by the label's or the widget's window.
void printRowsOf(FormPane* pane);

std::string nameOfWidget(IWindow* control) {
  for (SettingsRow const& row : settingsRows) {
    if (auto* edit = dynamic_cast<EditView*>(row.view.get()))
      if (edit->getEdit() && edit->getEdit()->getWindow() == control)
        return row.name;
    if (auto* opt = dynamic_cast<OptView*>(row.view.get()))
      if (opt->presentRow()->getWindow() == control || opt->absentRow()->getWindow() == control)
        return row.name;
    if (auto* list = dynamic_cast<MultiView*>(row.view.get())) {
      if (list->tailRow()->getWindow() == control)
        return row.name;
      for (auto const& e : list->elements())
        if (e.row->getWindow() == control)
          return row.name;
    }
    if (auto* check = dynamic_cast<CheckView*>(row.view.get()))
      if (check->getBox() && check->getBox()->getWindow() == control)
        return row.name;
    if (auto* radio = dynamic_cast<RadioView*>(row.view.get()))
      if (!radio->buttons().empty() && radio->buttons()[0].button->getWindow()->getParent() == control)
        return row.name;
  }
  return std::string();
}

void printRect(std::string const& row, char const* member, IWindow* window) {
  Rect r;
  if (!rectInRoot(window, &r))
    return;
  std::printf("rect %s %s %d %d %d %d\n", row.c_str(), member, r.left, r.top, r.right, r.bottom);
}

void printRowsOf(FormPane* pane) {
  if (!pane || !pane->getWindow()->isVisible())
    return;
  for (FormRow const& row : pane->rows()) {
    if (row.control) {
      std::string name = nameOfWidget(row.control);
      if (name.empty() || !row.control->isVisible())
        continue;
      if (row.label)
        printRect(name, "label", row.label);
      printRect(name, "widget", row.control);
      continue;
    }
    IWindow* wide = row.extra;
    if (!wide || !wide->isVisible())
      continue;
    if (advanced && wide == advanced->getTitledPane()->getWindow()) {
      printRect("Advanced", "widget", wide);
      printRowsOf(advanced->getInnerPane());
      continue;
    }
    std::string name = nameOfWidget(wide);
    if (!name.empty()) {
      printRect(name, "widget", wide);
      continue;
    }
    // A section's card pane: the rows of its shown case.
    for (SettingsRow const& r : settingsRows)
      if (auto* section = dynamic_cast<FormSection*>(r.view.get()))
        if (windowOf(section->getCardPane()) == wide && section->currentCase())
          printRowsOf(section->currentCase()->pane);
  }
}

std::string kindName(uint32_t id) {
  for (MapEntry const* e = settingsKinds; e->name; ++e)
    if (e->id == id)
      return e->name;
  return std::string();
}

void clickAt(IWindow* window, Point client) {
  Point p = window->clientToScreen(client);
  platform::headless::click(p.x, p.y);
  platform::pumpUntilIdle();
}

void clickRow(std::string const& name) {
  if (advanced && name == "Advanced") {
    clickAt(advanced->getTitledPane()->getWindow(), Point{20, 5});
    return;
  }
  for (SettingsRow const& row : settingsRows) {
    if (auto* check = dynamic_cast<CheckView*>(row.view.get());
        check && row.name == name && check->getBox()) {
      Rect r = check->getBox()->getWindow()->getClientRect();
      clickAt(check->getBox()->getWindow(), Point{6, r.bottom / 2});
      return;
    }
    if (auto* radio = dynamic_cast<RadioView*>(row.view.get()))
      for (auto const& button : radio->buttons())
        if (kindName(button.id) == name) {
          Rect r = button.button->getWindow()->getClientRect();
          clickAt(button.button->getWindow(), Point{6, r.bottom / 2});
          return;
        }
  }
  std::fprintf(stderr, "guisampler: settings: cannot click \"%s\"\n", name.c_str());
}

void typeIntoRow(std::string const& request) {
  size_t equals = request.find('=');
  std::string name = request.substr(0, equals);
  Edit* edit = nullptr;
  for (SettingsRow const& row : settingsRows) {
    if (row.name != name)
      continue;
    IView* view = row.view;
    if (auto* opt = dynamic_cast<OptView*>(view))
      view = opt->getInner();
    if (auto* e = dynamic_cast<EditView*>(view))
      edit = e->getEdit();
  }
  if (!edit || equals == std::string::npos) {
    std::fprintf(stderr, "guisampler: settings: cannot type into \"%s\"\n", request.c_str());
    return;
  }
  edit->getWindow()->setFocus();
  edit->setSelection(0, -1);
  platform::pumpUntilIdle();
  std::u16string text;
  for (char c : request.substr(equals + 1))
    text += char16_t(static_cast<unsigned char>(c));
  platform::headless::typeChars(text);
  platform::pumpUntilIdle();
}

std::vector<std::string> lines(std::string const& option) {
  std::vector<std::string> out;
  std::string all = sampler::pageOption(option);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos)
      end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void onSettingsShown() {
  for (FormPane* page : settingsPages)
    if (page->getWindow()->isVisible())
      printRowsOf(page);
  std::fflush(stdout);
  if (std::string(platform::display().name()) != "headless")
    return;
  for (std::string const& name : lines("--click"))
    clickRow(name);
  for (std::string const& request : lines("--type"))
    typeIntoRow(request);
}

void setupSettings(sampler::SamplerWidget* root) {
  // The views' timers run on the base context's timer manager.
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  settingsRoot = root;
  root->paint = [](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  record = new TestRecord;
  record->servers.push_back(htonl(0x0A000001));  // 10.0.0.1
  form = createForm(root->window(), record, true);
  TestRecord& r = *record;

  form->addPage("General", 1);
  settingsPages.push_back(form->getFormPane());
  form->addView(add(createTextView("Name", &r.name, 0, 0xFFFFFFFF), "Name", 0));
  form->addView(add(createIntegerView("Port", &r.port, 10, 0, 65535), "Port", 0));
  IView* useProxy = add(createCheckView("Use proxy", &r.useProxy), "Use proxy", 0);
  form->addView(useProxy);
  EnableGroup* proxyGroup = form->newEnableGroup();
  proxyGroup->addBoolCondition(useProxy, true);
  form->addDependentView(add(createAddressView("Proxy", &r.proxy, false), "Proxy", 0), proxyGroup, string());
  IView* kind = add(createRadioView("Kind", &r.kind, getMapEntryEnum(settingsKinds), true), "Kind", 0);
  form->addView(kind);
  FormSection* section = form->addSection(kind);
  add(section, "section", 0);
  section->addCase(0);
  section->addCase(1);
  section->addView(add(createAddressView("Gateway", &r.gateway, false), "Gateway", 0));
  advanced = form->addCollapsibleGroup("Advanced", &r.advancedOpen);
  IView* timeout = createIntegerView("Timeout", &r.timeout, 10, 1, 3600);
  advanced->addOptView(&r.timeoutPresent, timeout, "s");
  // The optional wrapper is the group's last view: the row's name is the inner view's.
  add(form->viewGroups()[0]->views().back(), "Timeout", 0);

  form->addPage("Lists", 1);
  settingsPages.push_back(form->getFormPane());
  form->addView(
      add(createU32MultiEditView("Servers", &r.servers, newIpAddressConvertor(true), 0, 3), "Servers", 1));

  form->load();
  IWindow* formWindow = windowOf(form.get());
  root->onLayout = [root, formWindow] { formWindow->setRect(nullptr, root->window()->getClientRect(), 0); };
  formWindow->setRect(nullptr, root->window()->getClientRect(), 0);
  settingsShown = new Timer(0, [] { onSettingsShown(); });
}

void printSettingsStored() {
  if (!form->apply(true)) {
    std::printf("apply 0 %s\n", form->errorText().c_str());
    return;
  }
  TestRecord const& r = *record;
  std::printf("apply 1\n");
  std::printf("stored Name %s\n", r.name.c_str());
  std::printf("stored Port %u\n", r.port);
  std::printf("stored Use proxy %d\n", r.useProxy ? 1 : 0);
  std::printf("stored Proxy %s\n", addressText(r.proxy).c_str());
  std::printf("stored Kind %u\n", r.kind);
  std::printf("stored Gateway %s\n", addressText(r.gateway).c_str());
  if (r.timeoutPresent)
    std::printf("stored Timeout %u\n", r.timeout);
  else
    std::printf("stored Timeout absent\n");
  std::string servers;
  for (uint32_t address : r.servers)
    servers += (servers.empty() ? "" : ",") + addressText(address);
  std::printf("stored Servers %s\n", servers.c_str());
}

void exitSettings() {
  if (form)
    printSettingsStored();
  std::fflush(stdout);
  settingsShown = nullptr;
  settingsRows.clear();
  settingsPages.clear();
  advanced = nullptr;
  form = nullptr;
  record = nullptr;
  settingsRoot = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"settings", 380, 330, setupSettings, nullptr, exitSettings, true});
