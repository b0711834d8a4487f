// The views page: a FormPane of views bound to variables, loaded when built. Rows "Port" (an
// integer 0-65535), "Address" (10.0.0.1), "Name", "Enabled" (a check box), "Kind" (a list over
// alpha 1, beta 2, gamma 3 loaded with 7, which is none of them), "Mode" (radio buttons over the
// same, loaded with 2) and "Limit" (a checked integer, unset). Printed lines:
//   rect <row> <label|widget> L T R B   each row's label and widget in the form's pixels, once shown
//   error <title>|<text>                at exit, when the form does not validate
//   stored <row> <value>                at exit otherwise, per row, after the views stored
// --type ROW=TEXT (repeatable) selects the row's text once the page is shown and types over it
// with injected keys (headless display only; the text is taken as ASCII).
#include <arpa/inet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "base/BaseContext.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "common/object/ArrayEnum.h"
#include "gui/layout/FormPane.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedEditView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/RadioView.h"
#include "gui/view/ViewGroup.h"
#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/WinControls.h"
#include "platform/headless/Headless.h"

namespace {

MapEntry const kinds[] = {{1, "alpha"}, {2, "beta"}, {3, "gamma"}, {0, nullptr}};

// The variables the rows edit, with the values they are loaded with.
struct Variables {
  uint32_t port = 8080;
  uint32_t address = htonl(0x0A000001);  // 10.0.0.1
  string name = string("router-1");
  bool enabled = true;
  uint32_t kind = 7;
  uint32_t mode = 2;
  uint32_t limit = 0;  // the convertor's default: unset
};

struct Row {
  std::string name;
  ref_ptr<IView> view;
  ref_ptr<IBase> label;
  IBase* widget = nullptr;
};

Variables* variables = nullptr;
ref_ptr<FormPane> form;
ref_ptr<ViewGroup> group;
std::vector<Row> rows;
ref_ptr<Timer> shown;

void addRow(char const* name, IView* view) {
  Row row{name, view, nullptr, nullptr};
  row.label = view->createLabel(form);
  row.widget = view->createWidget(form, row.label);
  form->insertRowAfter(row.label, row.widget, nullptr, nullptr);
  group->addView(view);
  rows.push_back(row);
}

void printRect(std::string const& row, char const* member, IBase* object) {
  IWindow* window = windowOf(object);
  if (!window)
    return;
  Rect r = window->getRect();
  std::printf("rect %s %s %d %d %d %d\n", row.c_str(), member, r.left, r.top, r.right, r.bottom);
}

// The edit a typed text goes to: the row's own edit, or the edit of a checked edit view.
Edit* editOfRow(Row const& row) {
  if (auto* checked = dynamic_cast<CheckedEditView*>(row.view.get()))
    return checked->getInner()->getEdit();
  if (auto* edit = dynamic_cast<EditView*>(row.view.get()))
    return edit->getEdit();
  return nullptr;
}

void typeInto(std::string const& request) {
  size_t equals = request.find('=');
  std::string rowName = request.substr(0, equals);
  Row const* row = nullptr;
  for (Row const& r : rows) {
    if (r.name == rowName)
      row = &r;
  }
  Edit* edit = row && equals != std::string::npos ? editOfRow(*row) : nullptr;
  if (!edit) {
    std::fprintf(stderr, "guisampler: views: cannot type into \"%s\"\n", request.c_str());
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

void onShown() {
  for (Row const& row : rows) {
    if (row.label)
      printRect(row.name, "label", row.label);
    printRect(row.name, "widget", row.widget);
  }
  std::fflush(stdout);
  if (std::string(platform::display().name()) != "headless")
    return;
  std::string requests = sampler::pageOption("--type");
  size_t start = 0;
  while (start < requests.size()) {
    size_t end = requests.find('\n', start);
    if (end == std::string::npos)
      end = requests.size();
    typeInto(requests.substr(start, end - start));
    start = end + 1;
  }
}

void setup(sampler::SamplerWidget* root) {
  // The views' timers run on the base context's timer manager.
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  root->paint = [](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  form = createFormPane(root->window());
  if (!form)
    return;
  variables = new Variables;
  group = createViewGroup(nullptr);
  addRow("Port", createIntegerView("Port", &variables->port, 10, 0, 65535));
  addRow("Address", createAddressView("Address", &variables->address, true));
  addRow("Name", createTextView("Name", &variables->name, 0, 0xFFFFFFFF));
  addRow("Enabled", createCheckView("Enabled", &variables->enabled));
  addRow("Kind", createEnumComboView("Kind", &variables->kind, getMapEntryEnum(kinds), false));
  addRow("Mode", createRadioView("Mode", &variables->mode, getMapEntryEnum(kinds), true));
  addRow("Limit", createCheckedIntegerView("Limit", &variables->limit, 10, 0, 1000));
  group->load();
  Window* formWindow = form->getWindow();
  root->onLayout = [root, formWindow] { formWindow->setRect(nullptr, root->window()->getClientRect(), 0); };
  formWindow->setRect(nullptr, root->window()->getClientRect(), 0);
  // Once the frame is shown and laid out: the rectangles, then the typing.
  shown = new Timer(0, [] { onShown(); });
}

void printStored() {
  string title;
  string text;
  if (!group->validate(title, text, false)) {
    std::printf("error %s|%s\n", title.c_str(), text.c_str());
    return;
  }
  group->store();
  Variables const& v = *variables;
  in_addr address{v.address};
  std::printf("stored Port %u\n", v.port);
  std::printf("stored Address %s\n", inet_ntoa(address));
  std::printf("stored Name %s\n", v.name.c_str());
  std::printf("stored Enabled %d\n", v.enabled ? 1 : 0);
  std::printf("stored Kind %u\n", v.kind);
  std::printf("stored Mode %u\n", v.mode);
  std::printf("stored Limit %u\n", v.limit);
}

void exit() {
  if (group)
    printStored();
  std::fflush(stdout);
  shown = nullptr;
  group = nullptr;
  rows.clear();
  form = nullptr;
  delete variables;
  variables = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"views", 360, 260, setup, nullptr, exit, true});
