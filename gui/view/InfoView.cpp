// The read-only info views: their widget, their text and following the convertor.
#include "gui/view/InfoView.h"

#include "base/MemberListener.h"

string toCrLf(string const& text) {
  string out;
  out.reserve(text.size());
  for (unsigned i = 0; i < text.size(); ++i) {
    // The test looks at the input: "a\nb" gains a CR before the LF, while an existing CR LF stays
    // as it is. Checking i == 0 first keeps a leading line feed from reading before the start.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

InfoView::InfoView(string const& name, void const* variable, IConvertor* convertor, int width, int lines)
    : name_(name), variable_(variable), convertor_(convertor), width_(width), lines_(lines) {
  // Following starts before any widget exists; a change that early ends in show(), which then does
  // nothing. Each change reads the variable again, so the variable has to outlive the view.
  convertorSubscription_ =
      subscribe(convertor_->changeEvent(), makeListener(this, &InfoView::onConvertorChanged));
}

void* InfoView::getInterface(uint32_t id) {
  // The result leaves as void*, so it is cast to the interface type first; callers cast it back to
  // exactly that type.
  if (id == IEdit::id)
    return editWidget_ ? static_cast<IEdit*>(editWidget_.get()) : nullptr;
  if (id == iid::window) {
    if (editWidget_)
      return static_cast<IWindow*>(editWidget_->getWindow());
    return labelWidget_ ? static_cast<IWindow*>(labelWidget_->getWindow()) : nullptr;
  }
  return nullptr;
}

IBase* InfoView::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* InfoView::createWidget(IBase* parent, IBase* label) {
  // Kept, but no item is taken: the label of an info view never changes colour.
  label_ = viewLabelOf(label);
  if (lines_ > 1) {
    editWidget_ = createEdit(parent, true, false, false, true, nullptr);
    if (!editWidget_)
      return nullptr;
    editWidget_->setEditable(false);
    if (width_ != 0)
      editWidget_->setWidth(width_);
    editWidget_->setLines(lines_);
    return editWidget_;
  }
  labelWidget_ = createSelectableLabel(parent, string(), width_);
  return labelWidget_;
}

void InfoView::load() {
  show(toCrLf(convertor_->toString(variable_)));
}

void OptionalInfoView::load() {
  show(convertor_->isSet(variable_) ? convertor_->toString(variable_) : string());
}

string InfoView::getShownText() const {
  if (editWidget_)
    return editWidget_->getText();
  return labelWidget_ ? labelWidget_->getText() : string();
}

void InfoView::show(string const& text) {
  if (editWidget_) {
    editWidget_->setText(text);
  } else if (labelWidget_) {
    labelWidget_->setText(text);
  }
}

void InfoView::onConvertorChanged(IEvent*) {
  // Keeps the view alive until load() returns, even if other references go meanwhile. load() is
  // virtual, so an optional view still shows the empty text for an unset value.
  ref_ptr<InfoView> keep = this;
  load();
}
