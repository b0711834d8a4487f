// Form: the body of a settings dialog built from views, one row of a FormPane per view, either
// on one pane or on the pages of a TabbedPane (a page holds one pane or a grid of pane columns).
// Its view groups are loaded, validated, stored and refreshed as one; EnableGroups, FormSections
// and CollapsibleGroups structure a page. The form and its groups hold the edited object.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/form/CollapsibleGroup.h"
#include "gui/form/EnableGroup.h"
#include "gui/form/FormSection.h"
#include "gui/layout/FormPane.h"
#include "gui/layout/GridPane.h"
#include "gui/layout/ScrollPane.h"
#include "gui/layout/TabbedPane.h"
#include "gui/view/IView.h"
#include "gui/view/ViewGroup.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Form : public RefCountedAs<IBase> {
 public:
  // A scrolled form puts each page (or its one pane) in a ScrollPane: it may be made lower than
  // its rows, and scrolls them.
  Form(IBase* parent, IBase* context, bool tabbed, bool scrolled = false);

  // 21 answers the form; every other id goes to the tabbed pane, or without tabs to the current
  // pane (so 1 gives the outer window and the form stands in a pane like any widget).
  void* getInterface(uint32_t id) override;

  virtual void setMargins(int left, int top, int right, int bottom);
  // Adds the view to the current group and appends its row to the current pane: label, widget
  // and, in a row with a label, the caption after the widget.
  virtual void addView(IView* view);
  virtual void addView(IView* view, string const& caption);
  // The widget (made by the caller) takes the place of the view's own.
  virtual void addViewWithWidget(IView* view, IBase* widget);
  virtual void addDependentView(IView* view, EnableGroup* group, string const& caption);
  // The view wrapped in an OptView over the presence flag.
  virtual void addOptView(bool* present, IView* view, string const& caption);
  virtual void addSeparator();
  virtual void addWideRow(IBase* widget);
  // A new group, kept alive by the form.
  virtual EnableGroup* newEnableGroup();
  virtual bool isChanged();
  virtual void load();
  virtual void refresh();
  // Validates every group (the failing view takes the focus); at the first failure shows its
  // message unless quiet (or empty) and answers false with nothing stored; else stores all.
  virtual bool apply(bool quiet);
  // Stores every group without validating.
  virtual void store();
  // The same, for values taken over by a tool or a copy: the rows the user changed stay marked,
  // since nothing was sent.
  void storeKeepingMarks();
  // The error texts of the failing groups joined with ", "; empty when all are valid.
  virtual string errorText();
  virtual FormPane* getFormPane() { return pane_; }
  virtual TabbedPane* getTabbedPane() { return tabs_; }
  // A page of one pane (columns 1) or of a grid of that many pane columns; rows go to its first.
  virtual void addPage(string const& title, int columns);
  // The next column of the most recent multi-column page; nothing when there never was one.
  virtual void nextColumn();
  virtual void selectPage(int index);
  // A section switched by the choice view, or by a variable read on load and refresh, added as
  // a view (a wide row) and returned. The choice view is the caller's to add as a row of its own.
  virtual FormSection* addSection(IView* choiceView);
  virtual FormSection* addSection(uint32_t* selector);
  // A closed group appended to the current pane; its view face joins the current group.
  virtual CollapsibleGroup* addCollapsibleGroup(string const& title, bool* open);

  IBase* getContext() const { return context_; }
  vector<ref_ptr<ViewGroup>> const& viewGroups() const { return groups_; }

 protected:
  ~Form() override;

 private:
  // A shown FormPane in the parent with the margins, now the current pane.
  void newPane(IBase* parent, int margin);
  // Where a page's content goes: a scroll pane in the tabbed pane for a scrolled form, else the
  // tabbed pane itself.
  IBase* pageParent();
  void onOuterDestroyed(IEvent* event);
  // The tabbed pane as one IBase (it has several).
  IBase* tabsBase() const { return static_cast<IWindowHandler*>(tabs_.get()); }

  ref_ptr<TabbedPane> tabs_;
  bool scrolled_ = false;
  // The scroll pane around the one pane of a scrolled form without tabs.
  ref_ptr<ScrollPane> scroll_;
  ref_ptr<GridPane> grid_;
  ref_ptr<FormPane> pane_;
  ref_ptr<Subscription> destroySubscription_;
  ref_ptr<IBase> context_;
  ref_ptr<ViewGroup> group_;
  vector<ref_ptr<ViewGroup>> groups_;
  vector<ref_ptr<EnableGroup>> enableGroups_;
};

// A new form (count 0) under the parent: with tabs it has no pane until the first page; without,
// one pane with the margins 6, 6, 5, 5.
[[nodiscard]] Form* createForm(IBase* parent, IBase* context, bool tabbed);
// The same, scrolled: for the body of a window, which then fits the screen however many rows it
// has.
[[nodiscard]] Form* createScrolledForm(IBase* parent, IBase* context, bool tabbed);
