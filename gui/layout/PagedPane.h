// PagedPane: what the two panes that show one page at a time share, so that forms and wizards
// take either: TabbedPane (owner-drawn tabs over the pages) and TitledCardPane (a banner with the
// current page's title). Pages are widgets whose windows the caller makes inside the pane.
#pragma once

#include "base/EventListener.h"
#include "base/OldMessage.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/String.h"

class PagedPane : public RefCountedAs<IWindowHandler> {
 public:
  // The page's window must exist; the name is shown and is the key of the page's saved state.
  virtual void addTab(string const& name, IBase* page) = 0;
  virtual void selectNext(bool forward) = 0;
  virtual void select(int index) = 0;
  virtual void setTabAvailable(int index, bool on) = 0;
  virtual int getCurrentIndex() const = 0;
  virtual int getTabCount() const = 0;
  virtual void setTabVisible(int index, bool on) = 0;
  virtual void removeAllTabs() = 0;
  // Fired when the user selects a page (never for a selection made by the program).
  virtual IDependee* changeEvent() = 0;
  virtual void load(OldMessage const& message) = 0;
  virtual void save(OldMessage& message) = 0;

  Window* getWindow() const { return window_; }

 protected:
  ~PagedPane() override = default;

  ref_ptr<Window> window_;
};
