// The object views page's editing options (a part of that page, not a page of its own), run after
// the page opened its view and settings window:
//   --edit ID[,ID...] (opened by the page) window <title>, then item <text or tooltip> <0|1> per
//                     toolbar item of the settings window
//   --list ROW        entry <row> <id> <name> per entry of that row's choices (-1 for no id)
//   --csv FILE        writes the opened view's table as "Export CSV" does
//   --rows            row <name> [unit] per shown row of the settings window's current page
//   --route DEVICE:ID opens the settings window of that router-system route (instead of --edit)
//   --type ROW=TEXT   (lines) after --optional types over the rows, then --insert, and presses Ok:
//                     invalid <row> per refused row, else, once the server's notification is in,
//                     stored <field> <value> per field that changed (secret fields as ***)
//   --optional ROW=on|off  (lines) adds or removes the optional value of the row
//   --insert ROW=NAME (lines) inserts the variable NAME at the caret of the row's expression field
// and done last.
#include "ObjectViewsEditPage.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "client/field/ExpressionField.h"
#include "client/object/ObjectTable.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/tests/views/FormRowTyping.h"
#include "client/views/Registrations.h"
#include "client/views/TabbedObjectView.h"
#include "common/object/ObjectInterface.h"
#include "common/object/ObjectProperty.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/view/RadioView.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace objectviewsedit {

namespace {

void line(std::string const& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::string idText(uint32_t id) {
  return id == 0xFFFFFFFF ? std::string("-1") : std::to_string(id);
}

std::vector<std::string> optionLines(char const* option) {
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

void printWindow(ObjectWindow* window) {
  line("window " + std::string(window->topWindow()->getWindow()->getText().c_str()));
  Toolbar* bar = window->toolbar();
  for (int id = 0; bar && id < 2000; ++id) {
    ToolbarItem const* item = bar->getItem(id);
    if (!item || item->isSpacer() || !item->visible)
      continue;
    std::string text = !item->text.empty() ? item->text.c_str() : item->tooltip.c_str();
    line("item " + text + " " + (item->enabled ? "1" : "0"));
  }
}

void printRows(ObjectWindow* window) {
  for (formtyping::ShownRow const& r : formtyping::shownRows(window->form()))
    line("row " + r.name + (r.unit.empty() ? "" : " " + r.unit));
}

// Inserts the variable of that name into the row's expression field as its menu does.
bool insertVariable(ObjectWindow* window, std::string const& row, std::string const& name) {
  for (formtyping::ShownRow const& r : formtyping::shownRows(window->form())) {
    ExpressionField* field = r.name == row ? formtyping::expressionFieldOf(window->form(), r) : nullptr;
    IEnum* variables = field ? field->variables() : nullptr;
    for (BaseObject* v = variables ? variables->next(nullptr) : nullptr; v; v = variables->next(v)) {
      if (variables->entryName(v) == name.c_str()) {
        field->insertVariable(v->getId());
        return true;
      }
    }
  }
  return false;
}

// A combo box's rows (ids and texts), or a radio view's buttons, of the row's control.
void printChoices(ObjectWindow* window, std::string const& row) {
  for (formtyping::ShownRow const& r : formtyping::shownRows(window->form())) {
    if (r.name != row)
      continue;
    auto* control = dynamic_cast<Window*>(r.control);
    if (auto* combo = control ? dynamic_cast<ComboBox*>(control->getHandler()) : nullptr) {
      // Entries of a list that is still being read arrive on the loop.
      (void)testing_transport::runUntil([combo] { return !combo->rowIds().empty(); }, 10);
      vector<uint32_t> const& ids = combo->rowIds();
      for (uint32_t i = 0; i < ids.size(); ++i) {
        char16_t buffer[512] = {};
        LRESULT length = SendMessageW(control->getHandle(), CB_GETLBTEXTLEN, i, 0);
        if (length < 0 || length >= 511)
          continue;
        SendMessageW(control->getHandle(), CB_GETLBTEXT, i, LPARAM(buffer));
        std::string name;
        for (char16_t c : std::u16string(buffer))
          name += c < 0x80 ? char(c) : '?';
        line("entry " + row + " " + idText(ids[i]) + " " + name);
      }
      return;
    }
    for (IView* v : formtyping::allViews(window->form())) {
      auto* radio = dynamic_cast<RadioView*>(v);
      if (!radio || radio->buttons().empty() ||
          radio->buttons()[0].button->getWindow()->getParent() != r.control)
        continue;
      for (auto const& b : radio->buttons())
        line("entry " + row + " " + idText(b.id) + " " + b.button->getWindow()->getText().c_str());
      return;
    }
  }
  std::fprintf(stderr, "guisampler: no choices in row \"%s\"\n", row.c_str());
}

void writeCsv(IPanel* view, std::string const& path) {
  IPanel* shown = view;
  if (auto* tabbed = dynamic_cast<TabbedObjectView*>(shown))
    shown = tabbed->child(uint32_t(tabbed->currentIndex()));
  auto* list = dynamic_cast<ListPanel*>(shown);
  if (!list) {
    std::fprintf(stderr, "guisampler: no list to export\n");
    return;
  }
  platform::pumpUntilIdle();
  list->objectTable()->writeCsv(string(path.c_str()));
}

// The fields' texts of an object, by field. Secret fields are compared by their texts too but only
// ever printed as "***".
std::vector<std::pair<std::string, std::string>> fieldTexts(BaseObject* object) {
  std::vector<std::pair<std::string, std::string>> out;
  ObjectInterface* iface = object ? object->getIface() : nullptr;
  for (uint32_t i = 0; iface && i < iface->properties.size(); ++i) {
    ObjectProperty* p = iface->properties[i];
    if (!p->inMask(field::stored))
      continue;
    std::string text = p->text(object).c_str();
    out.emplace_back(p->name.c_str(), text);
  }
  return out;
}

void typeAndStore(ObjectWindow* window, std::vector<std::string> const& requests) {
  // Optional rows first: a value is typed into the row that adding it shows.
  for (std::string const& request : optionLines("--optional")) {
    size_t equals = request.find('=');
    OptView* opt = equals == std::string::npos
                       ? nullptr
                       : formtyping::optionalRow(window->form(), request.substr(0, equals));
    if (!opt) {
      std::fprintf(stderr, "guisampler: no optional row \"%s\"\n", request.c_str());
      continue;
    }
    if (request.substr(equals + 1) == "on")
      opt->add();
    else
      opt->remove();
    platform::pumpUntilIdle();
  }
  // Each row is checked as it is typed: the row that turns the form invalid (or that the form's
  // error text names) is the refused one. Applying stores into the window's copy only.
  bool refused = false;
  for (std::string const& request : requests) {
    size_t equals = request.find('=');
    std::string row = request.substr(0, equals);
    if (equals == std::string::npos ||
        !formtyping::typeIntoRow(window->form(), row, request.substr(equals + 1)))
      std::fprintf(stderr, "guisampler: cannot type into \"%s\"\n", request.c_str());
    bool valid = window->form()->apply(true);
    std::string errors = window->form()->errorText().c_str();
    if (!valid && (!refused || errors.find(row) != std::string::npos))
      line("invalid " + row);
    if (!valid)
      std::fprintf(stderr, "guisampler: %s\n", errors.c_str());
    refused = refused || !valid;
  }
  for (std::string const& request : optionLines("--insert")) {
    size_t equals = request.find('=');
    if (equals == std::string::npos ||
        !insertVariable(window, request.substr(0, equals), request.substr(equals + 1)))
      std::fprintf(stderr, "guisampler: cannot insert \"%s\"\n", request.c_str());
  }
  if (refused)
    return;
  AMirror* mirror = window->mirror();
  std::vector<ref_ptr<BaseObject>> before;
  std::vector<uint32_t> ids;
  ObjectArray* objects = window->objects();
  for (uint32_t i = 0; objects && i < objects->size(); ++i) {
    uint32_t id = objects->at(i)->getId();
    BaseObject* current = mirror->find(id);
    if (!current)
      continue;
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, current);
    before.push_back(copy);
    ids.push_back(id);
  }
  window->onOk();
  for (uint32_t i = 0; i < ids.size(); ++i) {
    std::vector<std::pair<std::string, std::string>> old = fieldTexts(before[i]);
    uint32_t id = ids[i];
    auto changed = [&] { return fieldTexts(mirror->find(id)) != old; };
    if (!testing_transport::runUntil(changed, 30)) {
      std::fprintf(stderr, "guisampler: object %u did not change\n", id);
      continue;
    }
    std::vector<std::pair<std::string, std::string>> now = fieldTexts(mirror->find(id));
    for (uint32_t f = 0; f < now.size() && f < old.size(); ++f) {
      if (now[f].second == old[f].second)
        continue;
      ObjectProperty* p = mirror->find(id)->getIface()->find(now[f].first.c_str());
      line("stored " + now[f].first + " " + (p && p->secret ? std::string("***") : now[f].second));
    }
  }
}

}  // namespace

AMirror* mirrorHolding(Session* session, uint32_t id) {
  // Every type with a settings window, through the mirror the table names for it: any object the
  // session mirrors opens, not only those of a few types listed here.
  for (WindowTableRow const& row : settingsWindowTable()) {
    AMirror* m = row.sessionMirror ? row.sessionMirror(session) : nullptr;
    if (m && testing_transport::runUntil([m] { return m->isFresh(); }, 60) && m->find(id))
      return m;
  }
  return nullptr;
}

vector<uint32_t> parseIds(std::string const& text) {
  vector<uint32_t> ids;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    ids.push_back(uint32_t(std::strtoul(text.substr(start, end - start).c_str(), nullptr, 10)));
    start = end + 1;
  }
  return ids;
}

void run(IPanel* view, IBase* lastWindow) {
  auto* window = dynamic_cast<ObjectWindow*>(lastWindow);
  if (window && !sampler::pageOption("--edit").empty())
    printWindow(window);
  std::string list = sampler::pageOption("--list");
  if (window && !list.empty())
    printChoices(window, list);
  std::string csv = sampler::pageOption("--csv");
  if (view && !csv.empty())
    writeCsv(view, csv);
  if (window && !sampler::pageOption("--rows").empty())
    printRows(window);
  std::vector<std::string> typed = optionLines("--type");
  if (window && (!typed.empty() || !optionLines("--optional").empty() || !optionLines("--insert").empty()))
    typeAndStore(window, typed);
  line("done");
}

}  // namespace objectviewsedit
