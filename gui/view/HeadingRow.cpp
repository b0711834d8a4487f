// Heading and note rows.
#include "gui/view/HeadingRow.h"

#include "gui/value/NoteLabel.h"
#include "gui/window/IWindow.h"

IBase* HeadingRow::createLabel(IBase* parent) {
  label_ = createViewLabel(parent, name_ + ":");
  return label_;
}

void HeadingRow::load() {
  if (!extra_)
    return;
  // The extra widget may answer null for the window interface and is then skipped. refresh() comes
  // through here too, so both paths repaint it.
  if (auto* window = static_cast<IWindow*>(extra_->getInterface(iid::window)))
    window->invalidate(false);
}

// A note row's name is empty, so the inherited version would show a lone colon.
IBase* NoteRow::createLabel(IBase* parent) {
  label_ = createViewLabel(parent, string());
  return label_;
}

IBase* NoteRow::createWidget(IBase* parent, IBase*) {
  note_ = createNoteLabel(parent, text_);
  return note_;
}

HeadingRow* createHeadingRow(string const& name, IBase* extra) {
  return new HeadingRow(name, extra);
}

NoteRow* createNoteRow(string const& text) {
  return new NoteRow(text);
}
