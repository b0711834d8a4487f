// The remote actions of notifications carried out: popup lines, flash, beep, sound, asked
// program starts and speech.
#include "client/notify/NotificationPopup.h"

#include "base/Debug.h"
#include "base/Text.h"
#include "client/exec/Exec.h"
#include "client/panel/PanelWindow.h"
#include "client/session/GuiSession.h"
#include "client/startup/ProgramSettings.h"
#include "client/tools/ExecuteTool.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/template/TemplateText.h"
#include "gui/sound/SoundPlayer.h"
#include "gui/sound/Speaker.h"
#include "gui/window/WindowManager.h"
#include "platform/WinSound.h"
#include "platform/WinUser.h"

// Turns remote actions added to the session's mirror into effects on this machine. The constructor
// settles on a file service, subscribes to the mirror and makes the first attention window; after
// that an added action goes through onActionsChange to onPopupNotification, which picks the effect
// by type. Popup lines go to the held window, a sound waits for a file fetch whose callback plays
// it, and a command has to pass the setting and a question before it starts. Destruction ends the
// subscription first, then drops the fetches and closes the window.
NotificationPopup::NotificationPopup(Session* session, FileOperator* files)
    : session_(session), files_(files), executeAllowed_(programSettings().remoteExecute) {
  if (!files_) {
    if (auto* gui = dynamic_cast<GuiSession*>(session))
      files_ = gui->fileOperator();
  }
  actions_ = session ? session->getMirror<RemoteAction>() : nullptr;
  if (actions_) {
    subscription_ =
        actions_->subscribe([this](unsigned kind, BaseObject* object) { onActionsChange(kind, object); });
  }
  // The first window is held but not registered, so it is never shown.
  held_ = new AttentionWindow(session);
}

NotificationPopup::~NotificationPopup() {
  subscription_ = nullptr;
  // The fetch callbacks capture a bare this, so their handles have to go before the object does.
  fetches_.clear();
  if (held_)
    held_->close();
}

void NotificationPopup::onActionsChange(unsigned kind, BaseObject* object) {
  if (kind != enum_change::added || !object || !actions_)
    return;
  // The object passed in serves only for its id: the action is looked up again in the mirror, and
  // one that is not found there or has another class is skipped.
  if (auto* action = dynamic_cast<RemoteAction*>(actions_->find(object->getId())))
    onPopupNotification(action);
}

void NotificationPopup::onPopupNotification(RemoteAction* action) {
  if (!action)
    return;
  switch (action->type) {
    case popup:
      popupLine(action);
      return;
    case flash:
      if (IWindow* top = getTopWindow()) {
        if (HWND handle = top->getHandle())
          FlashWindow(handle, TRUE);
      }
      return;
    case beep:
      MessageBeep(0xFFFFFFFF);
      return;
    case sound:
      playSound(action->soundFileID);
      return;
    case execute:
      startProgram(action->executeCommand);
      return;
    case speak:
      getSpeaker()->speak(action->speakText.c_str(), int(action->speakRate), int(action->speakVolume));
      return;
    default:
      debugLog(formatString("remote action %u: unknown type %u", action->getId(), action->type));
      return;
  }
}

void NotificationPopup::popupLine(RemoteAction* action) {
  // While the main window is minimized no window is raised or registered, but the line still goes
  // into the held window below.
  if (!mainWindowMinimized()) {
    WindowManager* manager = session_ ? sessionWindowManager(session_) : nullptr;
    // When raise answers false, a new window takes the place of the held one under the same key.
    // The old one is closed first because held_ is the only reference kept here, and its lines are
    // not copied over.
    if (manager && !manager->raise("popup", 0, false)) {
      if (held_)
        held_->close();
      held_ = new AttentionWindow(session_);
      manager->add(static_cast<IBase*>(held_.get()), "popup", 0, held_.get());
    }
  }
  if (held_)
    held_->addEntry(action->popupTime, action->popupText, action->popupColor, action->deviceID);
}

void NotificationPopup::playSound(uint32_t fileId) {
  if (!files_) {
    debugLog("remote action: no file service for the sound");
    return;
  }
  // The number tells apart two fetches of the same file: asking for file 7 twice gives numbers 1
  // and 2, and each callback removes only its own entry.
  uint32_t number = ++fetchNumber_;
  ref_ptr<IBase> fetch = files_->getFile(
      fileId,
      [this, fileId, number](string const& path) {
        for (uint32_t i = 0; i < fetches_.size(); ++i) {
          if (fetches_[i].number == number) {
            // The handle may be what runs this callback: it goes when the callback is done.
            ref_ptr<IBase> done = std::move(fetches_[i].handle);
            fetches_.erase(fetches_.begin() + i);
            break;
          }
        }
        if (path.empty()) {
          debugLog(formatString("remote action: sound file %u could not be fetched", fileId));
          return;
        }
        getSoundPlayer()->play(path.c_str(), nullptr);
      },
      FileOperator::Fetch::unasked);
  if (fetch)
    fetches_.push_back(Fetch{number, fetch});
}

void NotificationPopup::startProgram(string const& command) {
  // The server's command would otherwise run unasked on every connected operator's machine.
  if (!executeAllowed_) {
    debugLog("remote action: a program start was refused (remote-execute is off in zorv.conf)");
    return;
  }
  vector<string> parts;
  string error;
  if (!splitCommand(command, parts, error)) {
    debugLog("remote action: command refused: " + error);
    return;
  }
  vector<string> argv;
  // Expansion comes after the split, so a variable whose value contains blanks stays inside one
  // argument.
  for (uint32_t i = 0; i < parts.size(); ++i)
    argv.push_back(expandEnvironment(parts[i]));
  // The lambda holds its own copy of argv, so the answer may come after startProgram has returned.
  askToStart(argv, [argv] {
    if (shellOpenVector(argv) != 0)
      debugLog("remote action: execute failed: " + getLastErrorText());
  });
}

NotificationPopup* createNotificationPopup(Session* session) {
  return new NotificationPopup(session);
}
