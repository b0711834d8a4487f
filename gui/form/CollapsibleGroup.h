// CollapsibleGroup: a titled block of form rows that the user opens and closes by clicking its
// title. A closed group's views are disabled (they neither validate nor take input); its open
// state goes to an optional variable, a load opens it when one of its optional values is
// present, and a store of the closed group stores its optional values as absent.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/TitledPane.h"
#include "gui/form/EnableGroup.h"
#include "gui/layout/FormPane.h"
#include "gui/view/IView.h"
#include "gui/view/OptView.h"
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
  // Writes the open state. A closed group also stores every optional view inside as absent:
  // closing the group is how its optional settings are removed.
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
  // The optional views made by the group, with their presence flags, in the order added.
  struct Optional {
    bool* present;
    ref_ptr<OptView> view;
  };
  vector<Optional> optionals_;
};
