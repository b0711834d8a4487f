// Test and sampler help for settings forms: the rows a form shows (its own and those of the shown
// case of each section, in order) by their label texts, and typing into a row as a user does
// (focus, select all, type). Header only; GUI thread.
#pragma once

#include <string>
#include <vector>

#include "gui/control/ILabel.h"
#include "gui/control/Label.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/layout/FormPane.h"
#include "gui/layout/Pane.h"
#include "gui/window/IWindow.h"
#include "gui/window/Window.h"
#include "platform/Loop.h"
#include "platform/WinControls.h"
#include "platform/WinUser.h"
#include "platform/headless/Headless.h"

namespace formtyping {

struct ShownRow {
  std::string name;
  IWindow* control;
};

inline void sectionsIn(vector<ref_ptr<IView>> const& views, std::vector<FormSection*>& out) {
  for (ref_ptr<IView> const& v : views) {
    auto* section = dynamic_cast<FormSection*>(v.get());
    if (!section)
      continue;
    out.push_back(section);
    for (ref_ptr<FormCase> const& c : section->cases())
      sectionsIn(c->group->views(), out);
  }
}

// The text of a row's label (a Label control), empty without one.
inline std::string labelText(IWindow* label) {
  auto* window = dynamic_cast<Window*>(label);
  auto* text = window ? dynamic_cast<Label*>(window->getHandler()) : nullptr;
  if (!text)
    text = dynamic_cast<Label*>(labelOf(label));
  std::string name = text ? std::string(text->getText().c_str()) : std::string();
  if (!name.empty() && name.back() == ':')
    name.pop_back();
  return name;
}

inline void rowsOfPane(FormPane* pane, std::vector<FormSection*> const& sections,
                       std::vector<ShownRow>& out) {
  if (!pane)
    return;
  for (FormRow const& row : pane->rows()) {
    if (row.control) {
      if (row.control->isVisible())
        out.push_back(ShownRow{labelText(row.label), row.control});
      continue;
    }
    for (FormSection* s : sections) {
      if (row.extra && s->getCardPane() && windowOf(s->getCardPane()) == row.extra && s->currentCase())
        rowsOfPane(s->currentCase()->pane, sections, out);
    }
  }
}

// The shown rows of the form, in order.
inline std::vector<ShownRow> shownRows(Form* form) {
  std::vector<FormSection*> sections;
  for (ref_ptr<ViewGroup> const& g : form->viewGroups())
    sectionsIn(g->views(), sections);
  std::vector<ShownRow> out;
  rowsOfPane(form->getFormPane(), sections, out);
  return out;
}

inline BOOL findEditChild(HWND child, LPARAM found) {
  char16_t name[16] = {};
  GetClassNameW(child, reinterpret_cast<LPWSTR>(name), 16);
  if (std::u16string(name) == u"EDIT" || std::u16string(name) == u"Edit") {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// The first edit field of the row's control (itself or a child), or null.
inline HWND editOf(IWindow* control) {
  HWND found = nullptr;
  (void)findEditChild(control->getHandle(), LPARAM(&found));
  if (!found)
    EnumChildWindows(control->getHandle(), &findEditChild, LPARAM(&found));
  return found;
}

// Replaces the text of the first shown row of that name; false without such a row or edit.
inline bool typeIntoRow(Form* form, std::string const& name, std::string const& text) {
  for (ShownRow const& row : shownRows(form)) {
    if (row.name != name)
      continue;
    HWND edit = editOf(row.control);
    if (!edit)
      return false;
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    platform::pumpUntilIdle();
    if (text.empty())
      platform::headless::pressKey(VK_BACK);
    else
      platform::headless::typeChars(std::u16string(text.begin(), text.end()));
    platform::pumpUntilIdle();
    return true;
  }
  return false;
}

}  // namespace formtyping
