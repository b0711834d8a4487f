// MessageDialog: the program's message box, a small popup with a wrapped text over a bar of
// buttons, shown over a parent that it disables while it is open. It runs no loop of its own:
// the call that shows it returns at once and the answer reaches a listener later as an
// AnswerEvent. common's showMessageBox and askYesNo (common/confirm/ToolkitDialogs.h) open it
// once installMessageDialogs has run, so that the Confirmer and every other caller of common's
// seam show real boxes.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// The buttons, by their ids in the button bar; a mask of them says which are shown.
namespace message_button {
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int yes = 4;
inline constexpr int no = 8;
// Added buttons take 16, 17, ... in the order they are added.
inline constexpr int firstAdded = 16;
}  // namespace message_button

class MessageDialog : public RefCountedAs<IWindowHandler>, public IDialog {
 public:
  // The dialog holds a reference on itself while its window exists: a caller needs to keep none.
  MessageDialog(IWindow* parent, string const& title, string const& text, int mask);
  void addRef() override { RefCountedAs<IWindowHandler>::addRef(); }
  void release() override { RefCountedAs<IWindowHandler>::release(); }
  // 1 the window.
  void* getInterface(uint32_t id) override;

  virtual void setListener(EventListener* listener);
  // A new text; the window takes the new preferred size where it stands.
  virtual void setText(string const& text);
  // A button at the end of the bar, id 16 + the number added before; its presses go to the
  // listener as an AnswerEvent of that number (0 for the first added).
  virtual void addButton(EventListener* listener, string const& text);
  // Disables the parent, centres the dialog on the desktop and shows it.
  virtual void showModal();
  // Destroys the window; a listener not yet told hears 0.
  void close() override;
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool isTopLevel() const override { return true; }

  Window* getWindow() const { return window_; }
  Toolbar* getButtons() const { return buttons_; }

 protected:
  ~MessageDialog() override = default;

 private:
  void onButton(ToolbarEvent* event);
  void onWindowDestroyed(IEvent* event);
  void onWindowFocused(IEvent* event);
  // The window's parent, or the top window when it has none.
  IWindow* owner() const;

  static constexpr int marginLeft = 12;
  static constexpr int marginTop = 12;
  static constexpr int marginRight = 5;
  static constexpr int marginBottom = 5;
  static constexpr int textGap = 12;

  ref_ptr<Window> window_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Label> label_;
  ref_ptr<Toolbar> buttons_;
  ref_ptr<EventListener> listener_;
  vector<ref_ptr<EventListener>> added_;
  bool answered_ = false;
  bool holdsItself_ = false;
};

// An information box with "Ok" over the parent (the top window for null), shown; the listener
// may be null.
[[nodiscard]] MessageDialog* createMessageBox(IWindow* parent, string const& title, string const& text,
                                              EventListener* listener);
// A question with "Yes" and "No", shown: the listener hears 1 for "Yes", 0 for "No" or a closed
// dialog.
[[nodiscard]] MessageDialog* createQuestion(IWindow* parent, string const& title, string const& text,
                                            EventListener* listener);
// Makes common's showMessageBox and askYesNo open MessageDialogs.
void installMessageDialogs();
