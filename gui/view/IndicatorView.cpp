// The indicator view: the flag switches the indicator on and off.
#include "gui/view/IndicatorView.h"

IBase* IndicatorView::createWidget(IBase* parent, IBase*) {
  indicator_ = createIndicator(parent, name_);
  return indicator_;
}

void IndicatorView::load() {
  if (indicator_)
    indicator_->setOn(*variable_);
}
