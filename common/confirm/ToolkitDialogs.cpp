// The seam to the toolkit's dialogs, top window and clipboard, and their stand-ins: nothing is
// drawn; dialogs are kept for tests to read and answer.
#include "common/confirm/ToolkitDialogs.h"

#include <cstring>

#include "common/confirm/AnswerEvent.h"

namespace toolkit_fakes {

namespace {

struct TopWindow {
  char unused = 0;
};

FakeClipboard* standInClipboard() {
  // Counted once and never released: it lives as long as the program.
  static FakeClipboard* clipboard = [] {
    auto* made = new FakeClipboard;
    made->addRef();
    return made;
  }();
  return clipboard;
}

}  // namespace

vector<ref_ptr<FakeDialog>>& dialogs() {
  static auto* shown = new vector<ref_ptr<FakeDialog>>;
  return *shown;
}

IWindow* topWindow() {
  static TopWindow top;
  return reinterpret_cast<IWindow*>(&top);
}

FakeClipboard::FakeClipboard() : changed_(new Dependee) {}

IDependee* FakeClipboard::changeEvent() {
  return changed_.get();
}

bool FakeClipboard::setData(uint32_t format, void const* bytes, uint32_t length) {
  // Only text is kept (CF_TEXT, 1): its bytes up to the first NUL.
  auto text = static_cast<char const*>(bytes);
  text_ = format == 1 && text ? string(text, unsigned(strnlen(text, length))) : string();
  changed_->fire(nullptr);
  return true;
}

void FakeClipboard::setText(string const& text) {
  text_ = text;
  changed_->fire(nullptr);
}

void FakeClipboard::clear() {
  text_ = string();
  changed_->fire(nullptr);
}

void FakeDialog::answer(int value) {
  if (answered)
    return;
  answered = true;
  open = false;
  // The listener may drop the last other reference to this dialog.
  ref_ptr<FakeDialog> hold = this;
  ref_ptr<EventListener> told = listener;
  if (told) {
    AnswerEvent event(value);
    told->onEvent(&event);
  }
}

void FakeDialog::close() {
  if (!answered) {
    answer(0);
    return;
  }
  open = false;
}

void reset() {
  dialogs().clear();
  standInClipboard()->setText(string());
}

}  // namespace toolkit_fakes

namespace {

IDialogService* dialogService = nullptr;
ITopWindowService* topWindowService = nullptr;
IClipboardService* clipboardService = nullptr;

IDialog* show(IWindow* parent, string const& caption, string const& text, EventListener* listener,
              bool question) {
  auto* dialog = new toolkit_fakes::FakeDialog(parent, caption, text, listener, question);
  toolkit_fakes::dialogs().push_back(dialog);
  return dialog;
}

}  // namespace

void installDialogService(IDialogService* service) {
  dialogService = service;
}

void installTopWindowService(ITopWindowService* service) {
  topWindowService = service;
}

void installClipboardService(IClipboardService* service) {
  clipboardService = service;
}

IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text, EventListener* listener) {
  if (dialogService)
    return dialogService->showMessageBox(parent, caption, text, listener);
  return show(parent, caption, text, listener, false);
}

IDialog* askYesNo(IWindow* parent, string const& caption, string const& text, EventListener* listener) {
  if (dialogService)
    return dialogService->askYesNo(parent, caption, text, listener);
  return show(parent, caption, text, listener, true);
}

IWindow* getTopWindow() {
  if (topWindowService)
    return topWindowService->getTopWindow();
  return toolkit_fakes::topWindow();
}

Clipboard* getClipboard() {
  if (clipboardService)
    return clipboardService->getClipboard();
  return toolkit_fakes::standInClipboard();
}
