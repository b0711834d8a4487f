// The view group's passes over its views and validators.
#include "gui/view/ViewGroup.h"

void ViewGroup::addView(IView* view) {
  views_.push_back(ref_ptr<IView>(view));
}

void ViewGroup::addValidator(IValidator* validator) {
  validators_.push_back(ref_ptr<IValidator>(validator));
}

bool ViewGroup::validate(string& title, string& text, bool focus) {
  // A view's own checks may run a convertor over its text; the group keeps its views alive
  // meanwhile, whatever a describeError that moves the focus sets off.
  for (ref_ptr<IView> const& view : views_) {
    if (view->isEnabled() && !view->isValid()) {
      ref_ptr<IView> keep = view;
      keep->describeError(title, text, focus);
      return false;
    }
  }
  for (ref_ptr<IValidator> const& validator : validators_) {
    if (!validator->isValid()) {
      ref_ptr<IValidator> keep = validator;
      keep->describeError(title, text, focus);
      return false;
    }
  }
  return true;
}

bool ViewGroup::isChanged() {
  for (ref_ptr<IView> const& view : views_) {
    if (view->isChanged())
      return true;
  }
  return false;
}

void ViewGroup::load() {
  for (unsigned i = 0; i < views_.size(); ++i) {
    ref_ptr<IView> view = views_[i];
    view->load();
  }
}

void ViewGroup::store() {
  for (unsigned i = 0; i < views_.size(); ++i) {
    ref_ptr<IView> view = views_[i];
    view->store();
  }
}

void ViewGroup::refresh() {
  for (unsigned i = 0; i < views_.size(); ++i) {
    ref_ptr<IView> view = views_[i];
    view->refresh();
  }
}

ViewGroup* createViewGroup(IBase* owner) {
  return new ViewGroup(owner);
}
