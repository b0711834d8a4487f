// The pair view: left view, separator text, right view.
#include "gui/view/PairView.h"

void PairView::describeError(string& title, string& text, bool focus) {
  if (!first_->isValid()) {
    first_->describeError(title, text, focus);
  } else {
    second_->describeError(title, text, focus);
  }
}

IBase* PairView::createWidget(IBase* parent, IBase* label) {
  pane_ = createTriplePane(parent, 2);
  if (!pane_)
    return nullptr;
  // The pane places the first three windows made in it: left, middle, right.
  first_->createWidget(pane_, label);
  separatorLabel_ = ::createLabel(pane_, separator_, false);
  second_->createWidget(pane_, label);
  return pane_;
}

void PairView::load() {
  first_->load();
  second_->load();
}

void PairView::store() {
  first_->store();
  second_->store();
}

void PairView::enable() {
  first_->enable();
  second_->enable();
}

void PairView::disable() {
  first_->disable();
  second_->disable();
}

PairView* createPairView(IView* first, IView* second, string const& separator) {
  return new PairView(first, second, separator);
}
