// The window-toolkit services that common's code needs: the message box, the Yes/No question,
// the top window and the clipboard. Common never includes a toolkit header: each service sits
// behind a small interface here, answered by stand-ins (ToolkitDialogs.cpp) that show nothing and
// keep what they were given, for common's tests and tools; the toolkit installs the real ones at
// start-up.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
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

// The process-wide clipboard, as the system clipboard holds it: text (UTF-8 bytes under
// CF_TEXT), file lists (CF_HDROP) and other formats by number.
class Clipboard : public RefCounted {
 public:
  // Fired (with a null event) whenever the clipboard's content changes, by us or anyone else.
  virtual IDependee* changeEvent() = 0;
  // Replaces the whole content by a copy of the bytes under the format; false when the
  // clipboard cannot be opened or taken.
  [[nodiscard]] virtual bool setData(uint32_t format, void const* bytes, uint32_t length) = 0;
  // The text's bytes and one NUL byte under CF_TEXT.
  virtual void setText(string const& text) = 0;
  // Puts the files (or directories) on the clipboard as a file list of copies kept in a
  // temporary directory until the content changes again. The originals are moved there instead
  // only when `callerOwnsFiles` says they are the caller's own temporary files: a user's files
  // handed here must survive the next copy anywhere on the desktop. No path: nothing changes.
  virtual void setFiles(vector<string> const& paths, bool callerOwnsFiles) = 0;
  // The clipboard's block of the format, or null (none, or the clipboard could not be opened).
  // The block stays the clipboard's: read it before the content can change again.
  virtual void* getData(uint32_t format) = 0;
  // The CF_TEXT bytes up to the first NUL (no conversion); empty when there is none.
  virtual string getText() const = 0;
  virtual void clear() = 0;
};

// A modal box with an "Ok" button over the parent; the listener (may be null) is told the
// pressed button. The dialog keeps itself alive until its window is gone.
IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text, EventListener* listener);
// The same with "Yes" and "No": the listener hears 1 for "Yes", 0 for "No".
IDialog* askYesNo(IWindow* parent, string const& caption, string const& text, EventListener* listener);
// The application's main window, the parent of dialogs whose caller has none.
IWindow* getTopWindow();
// Made on first use, kept until the program ends.
Clipboard* getClipboard();

// What the toolkit installs. Each service is installed on its own (the toolkit gains them one
// at a time); installing null goes back to the stand-in. The installed object must live until
// it is replaced or the program ends.
class IDialogService {
 public:
  virtual ~IDialogService() = default;
  virtual IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text,
                                  EventListener* listener) = 0;
  virtual IDialog* askYesNo(IWindow* parent, string const& caption, string const& text,
                            EventListener* listener) = 0;
};
class ITopWindowService {
 public:
  virtual ~ITopWindowService() = default;
  virtual IWindow* getTopWindow() = 0;
};
class IClipboardService {
 public:
  virtual ~IClipboardService() = default;
  virtual Clipboard* getClipboard() = 0;
};
void installDialogService(IDialogService* service);
void installTopWindowService(ITopWindowService* service);
void installClipboardService(IClipboardService* service);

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

// The stand-in clipboard: the text is only kept, and each change is announced. It holds no
// other format and no files.
class FakeClipboard final : public Clipboard {
 public:
  FakeClipboard();
  IDependee* changeEvent() override;
  [[nodiscard]] bool setData(uint32_t format, void const* bytes, uint32_t length) override;
  void setText(string const& text) override;
  void setFiles(vector<string> const& paths, bool callerOwnsFiles) override {}
  void* getData(uint32_t format) override { return nullptr; }
  string getText() const override { return text_; }
  void clear() override;

 private:
  ref_ptr<Dependee> changed_;
  string text_;
};

// Every dialog shown since the last reset, oldest first (open or not).
vector<ref_ptr<FakeDialog>>& dialogs();
// The stand-in top window's address (never dereferenced).
IWindow* topWindow();
// Forgets the dialogs and empties the stand-in clipboard.
void reset();

}  // namespace toolkit_fakes
