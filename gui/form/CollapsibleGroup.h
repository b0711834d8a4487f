// CollapsibleGroup: a titled block of form rows that the user opens and closes by clicking its
// title. A closed group's views are disabled (they neither validate nor take input); its open
// state goes to an optional variable, and a load opens it when one of its optional values is
// present. Closing only tidies the dialog: the values inside are stored as they stand.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/TitledPane.h"
#include "gui/form/EnableGroup.h"
#include "gui/layout/FormPane.h"
#include "gui/view/IView.h"
#include "gui/view/ViewGroup.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class CollapsibleGroup final : public RefCountedAs<IView> {
 public:
  // Appends a closed group to the parent pane as a wide row; its views join the view group. The
  // open variable may be null.
  CollapsibleGroup(ViewGroup* group, FormPane* parent, string const& title, bool* open);

  // The IView face through which the form loads and stores the group.
  bool isValid() override { return true; }
  IBase* createLabel(IBase*) override { return nullptr; }
  IBase* createWidget(IBase*, IBase*) override { return nullptr; }
  // Opens when a recorded presence flag is set or, failing that, when the open variable is;
  // closes otherwise.
  void load() override;
  void refresh() override { load(); }
  // Writes the open state. The presence flags of the optional views inside stay as their views
  // store them: closing a group must not delete the settings it only hides.
  void store() override;
  // The user opened or closed it since the last load or store.
  bool isChanged() override { return userToggled_; }
  void enable() override {}
  void disable() override {}
  bool isEnabled() override { return true; }

  virtual void addView(IView* view, string const& caption);
  // The view wrapped in an OptView over the presence flag, which the group also consults on load.
  virtual void addOptView(bool* present, IView* view, string const& caption);
  virtual void addDependentView(IView* view, EnableGroup* group, string const& caption);
  virtual void addDependentOptView(bool* present, IView* view, EnableGroup* group, string const& caption);
  virtual void addSeparator();
  // Opens a closed group (enabling its views) or closes an open one (disabling them).
  virtual void toggle();

  bool isOpen() const;
  TitledPane* getTitledPane() const { return titled_; }
  FormPane* getInnerPane() const { return inner_; }

 private:
  ~CollapsibleGroup() override;
  void onTitleClicked(IEvent* event);
  void fitParent();

  ref_ptr<ViewGroup> group_;
  ref_ptr<FormPane> parent_;
  ref_ptr<TitledPane> titled_;
  ref_ptr<Subscription> clickSubscription_;
  ref_ptr<FormPane> inner_;
  bool* open_;
  vector<ref_ptr<IView>> views_;
  bool userToggled_ = false;
  vector<bool*> presence_;
};
