// The window-toolkit services edits need: the message box, the Yes/No question, the top window
// and the clipboard. Until the toolkit exists, ToolkitDialogs.cpp provides stand-ins that show
// nothing and keep what they were given, so that tests can read and answer them.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCounted.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// The toolkit's window interface; here it is only passed along as a dialog's parent.
class IWindow;

// A shown dialog. close() removes its window; a listener not yet told then hears 0.
class IDialog : public IBase {
 public:
  virtual void close() = 0;
};

// A modal box with an "Ok" button over the parent; the listener (may be null) is told the
// pressed button. The dialog keeps itself alive until its window is gone.
IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text, EventListener* listener);
// The same with "Yes" and "No": the listener hears 1 for "Yes", 0 for "No".
IDialog* askYesNo(IWindow* parent, string const& caption, string const& text, EventListener* listener);
// The application's main window, the parent of dialogs whose caller has none.
IWindow* getTopWindow();

// The process-wide clipboard: its text, as the system clipboard holds it.
class Clipboard : public RefCounted {
 public:
  void setText(string const& text) { text_ = text; }
  string getText() const { return text_; }

 private:
  string text_;
};
// Made on first use, kept until the program ends.
Clipboard* getClipboard();

namespace toolkit_fakes {

// One dialog the stand-ins were asked to show.
class FakeDialog final : public RefCountedAs<IDialog> {
 public:
  FakeDialog(IWindow* parent, string const& caption, string const& text, EventListener* listener,
             bool question)
      : parent(parent), caption(caption), text(text), listener(listener), question(question) {}
  // The user's press: 1 "Yes" or "Ok", 0 "No". Only the first answer reaches the listener.
  void answer(int value);
  void close() override;

  IWindow* parent;
  string caption;
  string text;
  ref_ptr<EventListener> listener;
  bool question;
  bool open = true;
  bool answered = false;
};

// Every dialog shown since the last reset, oldest first (open or not).
vector<ref_ptr<FakeDialog>>& dialogs();
// The stand-in top window's address (never dereferenced).
IWindow* topWindow();
// Forgets the dialogs and empties the clipboard.
void reset();

}  // namespace toolkit_fakes
