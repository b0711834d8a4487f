// Test and sampler help for settings forms: the rows a form shows (its own and those of the shown
// case of each section, in order) by their label texts, and typing into a row as a user does
// (focus, select all, type), and the views behind rows. Header only; GUI thread.
#pragma once

#include <string>
#include <vector>

#include "client/field/ExpressionField.h"
#include "gui/control/ILabel.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/layout/FormPane.h"
#include "gui/layout/Pane.h"
#include "gui/layout/TabbedPane.h"
#include "gui/view/OptView.h"
#include "gui/window/IWindow.h"
#include "gui/window/Window.h"
#include "platform/Loop.h"
#include "platform/WinControls.h"
#include "platform/WinUser.h"
#include "platform/headless/Headless.h"
#include "runtime/UtfCodec.h"

namespace formtyping {

struct ShownRow {
  std::string name;
  IWindow* control;
  // The caption after the control (a unit), empty without one.
  std::string unit;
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

// Every view of the form: those of its groups and of every case of its sections.
inline std::vector<IView*> allViews(Form* form) {
  std::vector<IView*> views;
  for (ref_ptr<ViewGroup> const& g : form->viewGroups()) {
    std::vector<FormSection*> sections;
    sectionsIn(g->views(), sections);
    for (ref_ptr<IView> const& v : g->views())
      views.push_back(v);
    for (FormSection* s : sections) {
      for (ref_ptr<FormCase> const& c : s->cases()) {
        for (ref_ptr<IView> const& v : c->group->views())
          views.push_back(v);
      }
    }
  }
  return views;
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
        out.push_back(
            ShownRow{labelText(row.label), row.control, row.extra ? labelText(row.extra) : std::string()});
      continue;
    }
    for (FormSection* s : sections) {
      if (row.extra && s->getCardPane() && windowOf(s->getCardPane()) == row.extra && s->currentCase())
        rowsOfPane(s->currentCase()->pane, sections, out);
    }
  }
}

inline BOOL collectChild(HWND child, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
  return TRUE;
}

// The visible FormPanes that are direct children of the window, in window order.
inline std::vector<FormPane*> panesIn(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, &collectChild, LPARAM(&children));
  std::vector<FormPane*> out;
  for (HWND h : children) {
    Window* window = windowFromHandle(h);
    auto* pane = window ? dynamic_cast<FormPane*>(window->getHandler()) : nullptr;
    if (pane && GetParent(h) == parent && IsWindowVisible(h))
      out.push_back(pane);
  }
  return out;
}

// The shown rows of the form, in order: of its one pane, or of the shown page's pane (or its
// columns' panes) of a tabbed form.
inline std::vector<ShownRow> shownRows(Form* form) {
  std::vector<FormSection*> sections;
  for (ref_ptr<ViewGroup> const& g : form->viewGroups())
    sectionsIn(g->views(), sections);
  std::vector<ShownRow> out;
  TabbedPane* tabs = form->getTabbedPane();
  IWindow* tabWindow = tabs ? windowOf(static_cast<IWindowHandler*>(tabs)) : nullptr;
  if (!tabWindow) {
    rowsOfPane(form->getFormPane(), sections, out);
    return out;
  }
  std::vector<HWND> pages;
  EnumChildWindows(tabWindow->getHandle(), &collectChild, LPARAM(&pages));
  for (HWND page : pages) {
    if (GetParent(page) != tabWindow->getHandle() || !IsWindowVisible(page))
      continue;
    Window* window = windowFromHandle(page);
    if (auto* pane = window ? dynamic_cast<FormPane*>(window->getHandler()) : nullptr) {
      rowsOfPane(pane, sections, out);
      continue;
    }
    for (FormPane* column : panesIn(page))
      rowsOfPane(column, sections, out);
  }
  return out;
}

// The UTF-16 form of UTF-8 text, as a user's keys give it.
inline std::u16string utf16Of(std::string const& text) {
  std::u16string out(utf::utf8ToUtf16Units(text.data(), text.size(), nullptr), u'\0');
  utf::utf8ToUtf16Units(text.data(), text.size(), out.data());
  return out;
}

// The expression field whose widget is the row's control, or null.
inline ExpressionField* expressionFieldOf(Form* form, ShownRow const& row) {
  for (IView* v : allViews(form)) {
    auto* field = dynamic_cast<ExpressionField*>(v);
    Toolbar* bar = field ? field->toolbar() : nullptr;
    if (bar && bar->getWindow() && IsChild(row.control->getHandle(), bar->getWindow()->getHandle()))
      return field;
  }
  return nullptr;
}

// The row of any FormPane under the window whose control is the given one; null when none is.
inline FormRow const* rowHolding(IWindow* top, IWindow* control) {
  std::vector<HWND> children;
  EnumChildWindows(top->getHandle(), &collectChild, LPARAM(&children));
  for (HWND h : children) {
    Window* window = windowFromHandle(h);
    auto* pane = window ? dynamic_cast<FormPane*>(window->getHandler()) : nullptr;
    for (FormRow const* row = pane ? pane->rows().begin() : nullptr; pane && row != pane->rows().end();
         ++row) {
      if (row->control == control)
        return row;
    }
  }
  return nullptr;
}

// The visible control rows of every FormPane under the window, pane by pane.
inline std::vector<ShownRow> rowsUnder(IWindow* top) {
  std::vector<HWND> children;
  EnumChildWindows(top->getHandle(), &collectChild, LPARAM(&children));
  std::vector<ShownRow> out;
  for (HWND h : children) {
    Window* window = windowFromHandle(h);
    auto* pane = window ? dynamic_cast<FormPane*>(window->getHandler()) : nullptr;
    if (!pane)
      continue;
    for (FormRow const& row : pane->rows()) {
      if (row.control && row.control->isVisible())
        out.push_back(
            ShownRow{labelText(row.label), row.control, row.extra ? labelText(row.extra) : std::string()});
    }
  }
  return out;
}

// The optional view whose present or absent row is the shown row of that name, or null.
inline OptView* optionalRow(Form* form, std::string const& name) {
  for (ShownRow const& r : shownRows(form)) {
    if (r.name != name)
      continue;
    for (IView* v : allViews(form)) {
      auto* opt = dynamic_cast<OptView*>(v);
      if (opt && (windowOf(opt->presentRow()) == r.control || windowOf(opt->absentRow()) == r.control))
        return opt;
    }
  }
  return nullptr;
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
      platform::headless::typeChars(utf16Of(text));
    platform::pumpUntilIdle();
    return true;
  }
  return false;
}

}  // namespace formtyping
