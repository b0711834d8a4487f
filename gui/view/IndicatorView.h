// IndicatorView: a flag shown as an on/off indicator carrying the view's name; read-only.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/control/Indicator.h"
#include "gui/view/IView.h"

class IndicatorView final : public RefCountedAs<IView> {
 public:
  IndicatorView(string const& name, bool const* variable) : name_(name), variable_(variable) {}

  bool isValid() override { return true; }
  // None: the indicator carries the name.
  IBase* createLabel(IBase*) override { return nullptr; }
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override {}
  bool isChanged() override { return false; }
  void enable() override {}
  void disable() override {}
  bool isEnabled() override { return false; }

  Indicator* getIndicator() const { return indicator_; }

 private:
  ~IndicatorView() override = default;

  string name_;
  bool const* variable_;
  ref_ptr<Indicator> indicator_;
};
