// PairView: two views in one row with a text between them (a range "from - to"), both
// reporting through the row's label.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/control/Label.h"
#include "gui/layout/TriplePane.h"
#include "gui/view/IView.h"

class PairView final : public RefCountedAs<IView> {
 public:
  PairView(IView* first, IView* second, string const& separator)
      : first_(first), second_(second), separator_(separator) {}

  bool isValid() override { return first_->isValid() && second_->isValid(); }
  // The first view's error when it is not valid, else the second's.
  void describeError(string& title, string& text, bool focus) override;
  // The first view's label.
  IBase* createLabel(IBase* parent) override { return first_->createLabel(parent); }
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isChanged() override { return first_->isChanged() || second_->isChanged(); }
  void enable() override;
  void disable() override;
  bool isEnabled() override { return first_->isEnabled() && second_->isEnabled(); }

 private:
  ~PairView() override = default;

  ref_ptr<IView> first_;
  ref_ptr<IView> second_;
  string separator_;
  ref_ptr<TriplePane> pane_;
  ref_ptr<Label> separatorLabel_;
};

[[nodiscard]] PairView* createPairView(IView* first, IView* second, string const& separator);
