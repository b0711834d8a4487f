// The form: its panes and pages, rows appended through FormRows, and the whole-form passes over
// its view groups.
#include "gui/form/Form.h"

#include "base/MemberListener.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/form/FormRows.h"
#include "gui/view/OptView.h"
#include "gui/view/ViewLabel.h"

// Builds a window of view rows and runs load, validation and store over them as one. Rows go to
// pane_, the current pane, which addPage and nextColumn replace; a tabbed form has none until its
// first page. A view added here also joins group_, which is how the passes over groups_ reach it.
// Once the outer window is destroyed the groups are dropped, and later passes do nothing.
Form::Form(IBase* parent, IBase* context, bool tabbed, bool scrolled)
    : scrolled_(scrolled), context_(context) {
  IWindow* outer = nullptr;
  if (tabbed) {
    tabs_ = createTabbedPane(parent);
    outer = windowOf(tabsBase());
  } else {
    if (scrolled_) {
      scroll_ = createScrollPane(parent);
      // From here the form pane is made inside the scroll pane; if none could be made, it goes
      // straight into the caller's parent.
      if (scroll_)
        parent = static_cast<IWindowHandler*>(scroll_.get());
    }
    pane_ = createFormPane(parent);
    if (pane_)
      pane_->setMargins(6, 6, 5, 5);
    outer = scroll_ ? scroll_->getWindow() : windowOf(pane_.get());
  }
  if (outer)
    destroySubscription_ = subscribe(outer->destroyEvent(), makeListener(this, &Form::onOuterDestroyed));
  group_ = createViewGroup(context);
  groups_.push_back(group_);
}

Form::~Form() {
  // The listener calls back into this form, so it must be cut off before a window that outlives
  // the form is destroyed.
  if (destroySubscription_)
    destroySubscription_->cancel();
}

void* Form::getInterface(uint32_t id) {
  if (id == iid::form)
    return this;
  if (tabs_)
    return tabs_->getInterface(id);
  // Asked for its window, a scrolled form answers with the scroll pane's, the outermost one, and
  // not with that of the pane inside it.
  if (scroll_ && id == iid::window)
    return static_cast<IWindow*>(scroll_->getWindow());
  return pane_ ? pane_->getInterface(id) : nullptr;
}

IBase* Form::pageParent() {
  if (!scrolled_)
    return tabsBase();
  ScrollPane* scroll = createScrollPane(tabsBase());
  return scroll ? static_cast<IBase*>(static_cast<IWindowHandler*>(scroll)) : tabsBase();
}

void Form::onOuterDestroyed(IEvent*) {
  // The views and their widgets go with the window: nothing of the form may load or store into
  // windows that no longer exist.
  groups_.clear();
  // With no group, addView and addCollapsibleGroup return early instead of building rows in a dead
  // window.
  group_ = nullptr;
}

void Form::newPane(IBase* parent, int margin) {
  pane_ = createFormPane(parent);
  if (pane_)
    pane_->setMargins(margin, margin, margin, margin);
}

void Form::setMargins(int left, int top, int right, int bottom) {
  if (pane_)
    pane_->setMargins(left, top, right, bottom);
}

void Form::addView(IView* view) {
  addView(view, string());
}

void Form::addView(IView* view, string const& caption) {
  ref_ptr<IView> keep = view;
  if (!view || !group_)
    return;
  group_->addView(view);
  placeViewRow(pane_, view, caption);
}

void Form::addViewWithWidget(IView* view, IBase* widget) {
  ref_ptr<IView> keep = view;
  if (!view || !group_)
    return;
  group_->addView(view);
  placeViewRowWithWidget(pane_, view, widget);
}

void Form::addDependentView(IView* view, EnableGroup* group, string const& caption) {
  ref_ptr<IView> keep = view;
  addView(view, caption);
  // The row is placed first because addDependent may disable the view at once.
  if (group)
    group->addDependent(view);
}

void Form::addOptView(bool* present, IView* view, string const& caption) {
  addView(createOptView(present, string(), view, string()), caption);
}

void Form::addSeparator() {
  placeSeparatorRow(pane_);
}

void Form::addWideRow(IBase* widget) {
  if (pane_)
    pane_->insertWideRowAfter(widget, nullptr);
}

EnableGroup* Form::newEnableGroup() {
  EnableGroup* group = createEnableGroup();
  // The form keeps this reference, so the caller gets a borrowed pointer.
  enableGroups_.push_back(ref_ptr<EnableGroup>(group));
  return group;
}

bool Form::isChanged() {
  for (ref_ptr<ViewGroup> const& group : groups_)
    if (group->isChanged())
      return true;
  return false;
}

void Form::load() {
  ref_ptr<Form> keep = this;
  // The copy and the reference to itself keep the loop valid if the outer window is destroyed
  // midway and onOuterDestroyed clears groups_.
  vector<ref_ptr<ViewGroup>> groups = groups_;
  for (ref_ptr<ViewGroup> const& group : groups)
    group->load();
}

void Form::refresh() {
  ref_ptr<Form> keep = this;
  vector<ref_ptr<ViewGroup>> groups = groups_;
  for (ref_ptr<ViewGroup> const& group : groups)
    group->refresh();
}

// Validates every group before storing any, so a failure in the second group leaves the first
// one's variables unwritten. It stops at the first failure and returns false, even when quiet or
// an empty text suppresses the message.
bool Form::apply(bool quiet) {
  ref_ptr<Form> keep = this;
  vector<ref_ptr<ViewGroup>> groups = groups_;
  for (ref_ptr<ViewGroup> const& group : groups) {
    string title;
    string text;
    if (group->validate(title, text, true))
      continue;
    if (!quiet && !text.empty())
      showMessageBox(getTopWindow(), title, text, nullptr);
    return false;
  }
  for (ref_ptr<ViewGroup> const& group : groups)
    group->store();
  return true;
}

void Form::store() {
  ref_ptr<Form> keep = this;
  vector<ref_ptr<ViewGroup>> groups = groups_;
  for (ref_ptr<ViewGroup> const& group : groups)
    group->store();
}

void Form::storeKeepingMarks() {
  // Must stay a named local: an unnamed temporary would be gone before store runs.
  KeptChangeMarks kept;
  store();
}

// Unlike apply, goes on past a failing group and collects the texts, so failures "a" and "b" give
// "a, b". It stores nothing and shows no message.
string Form::errorText() {
  string joined;
  vector<ref_ptr<ViewGroup>> groups = groups_;
  for (ref_ptr<ViewGroup> const& group : groups) {
    string title;
    string text;
    if (group->validate(title, text, false))
      continue;
    if (!joined.empty())
      joined += ", ";
    joined += text;
  }
  return joined;
}

void Form::addPage(string const& title, int columns) {
  if (!tabs_)
    return;
  // When scrolling is off or no scroll pane could be made, this equals tabsBase(), and the form
  // pane or grid itself becomes the tab's page.
  IBase* parent = pageParent();
  // The page is what the tabbed pane holds: the scroll pane when there is one.
  IBase* page = parent != tabsBase() ? parent : nullptr;
  if (columns == 1) {
    newPane(parent, 6);
    if (pane_)
      tabs_->addTab(title, page ? page : static_cast<IBase*>(pane_.get()));
    return;
  }
  ref_ptr<GridPane> grid = createGridPane(parent, 6, 6);
  if (!grid)
    return;
  grid_ = grid;
  grid_->setColumns(columns);
  tabs_->addTab(title, page ? page : static_cast<IBase*>(grid_.get()));
  // The grid takes every window made inside it as its next cell: this pane is the first column.
  newPane(grid_, 6);
}

void Form::nextColumn() {
  // Made inside the grid, the new pane becomes its next cell, and rows added from now on land
  // there.
  if (grid_)
    newPane(grid_, 6);
}

void Form::selectPage(int index) {
  if (tabs_)
    tabs_->select(index);
}

FormSection* Form::addSection(IView* choiceView) {
  FormSection* section = createFormSection(context_, choiceView);
  // A section is itself a view: it takes a row in the current pane and is loaded and stored with
  // the form.
  addView(section);
  return section;
}

FormSection* Form::addSection(uint32_t* selector) {
  FormSection* section = createFormSection(context_, selector);
  addView(section);
  return section;
}

CollapsibleGroup* Form::addCollapsibleGroup(string const& title, bool* open) {
  if (!group_)
    return nullptr;
  ref_ptr<CollapsibleGroup> group = new CollapsibleGroup(group_, pane_, title, open);
  // The group's constructor has already inserted its row, so it joins group_ directly;
  // Form::addView would place it a second time. Joining before any view is added to it also puts
  // it ahead of them, which its store relies on.
  group_->addView(group);
  return group;
}

Form* createForm(IBase* parent, IBase* context, bool tabbed) {
  return new Form(parent, context, tabbed);
}

// When tabbed as well, the form has no scroll pane of its own; pageParent makes one for each page.
Form* createScrolledForm(IBase* parent, IBase* context, bool tabbed) {
  return new Form(parent, context, tabbed, true);
}
