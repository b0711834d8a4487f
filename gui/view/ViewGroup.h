// ViewGroup: the views and validators of one form section, loaded, validated, stored and
// refreshed together in the order they were added.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/view/IView.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class ViewGroup final : public RefCountedAs<IBase> {
 public:
  // The owner (the edited object) is only kept alive.
  explicit ViewGroup(IBase* owner) : owner_(owner) {}

  void addView(IView* view);
  void addValidator(IValidator* validator);
  // The first enabled view that is not valid describes its error, else the first validator that
  // is not valid; false then. True, with title and text untouched, when nothing is wrong.
  // Disabled views are never checked; validators always are.
  bool validate(string& title, string& text, bool focus);
  bool isChanged();
  void load();
  void store();
  void refresh();

  vector<ref_ptr<IView>> const& views() const { return views_; }

 private:
  ~ViewGroup() override = default;

  ref_ptr<IBase> owner_;
  vector<ref_ptr<IView>> views_;
  vector<ref_ptr<IValidator>> validators_;
};

[[nodiscard]] ViewGroup* createViewGroup(IBase* owner);
