// NotificationPopup: the session's service that carries out what the server asks of this client
// for a notification. It watches the session's "Remote Action" list and acts on each new action:
// a line in the "Attention" window, a flash of the main window, a beep, a sound file, a program
// (only where data/zorv.conf says "remote-execute = on", and then only after asking) or a spoken
// text. It always holds one attention window: first a hidden one, later the one registered as
// "popup". GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "client/notify/AttentionWindow.h"
#include "common/files/FileOperator.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "runtime/Vector.h"

class NotificationPopup final : public RefCounted {
 public:
  // The kinds of the `type` field of a remote action.
  enum ActionKind : uint32_t { popup = 0, flash = 1, beep = 2, sound = 3, execute = 4, speak = 5 };

  // Watches the session's remote actions; sound files come through `files` (the GUI session's
  // when null). Starting programs follows the program's setting.
  explicit NotificationPopup(Session* session, FileOperator* files = nullptr);

  // Carries one action out.
  void onPopupNotification(RemoteAction* action);

  // Whether actions of kind "execute" may start programs (the setting; tests change it).
  void setExecuteAllowed(bool allowed) { executeAllowed_ = allowed; }
  AttentionWindow* attentionWindow() const { return held_; }

 protected:
  // Closes the held window.
  ~NotificationPopup() override;

 private:
  void onActionsChange(unsigned kind, BaseObject* object);
  void popupLine(RemoteAction* action);
  void playSound(uint32_t fileId);
  void startProgram(string const& command);

  ref_ptr<Session> session_;
  ref_ptr<AMirror> actions_;
  ref_ptr<IBase> subscription_;
  ref_ptr<AttentionWindow> held_;
  ref_ptr<FileOperator> files_;
  // Sound files being fetched, by number: their callbacks are withdrawn when the service goes.
  struct Fetch {
    uint32_t number;
    ref_ptr<IBase> handle;
  };
  vector<Fetch> fetches_;
  uint32_t fetchNumber_ = 0;
  bool executeAllowed_;
};

// The service for a session (made as the session makes its services).
[[nodiscard]] NotificationPopup* createNotificationPopup(Session* session);
