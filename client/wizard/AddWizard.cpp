// The add wizards' requests and replies.
#include "client/wizard/AddWizard.h"

#include "common/confirm/ToolkitDialogs.h"
#include "common/session/Session.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"

// Sends object commands and routes each reply back to the wizard that asked. send files the
// request handle under a fresh key, and handleReply drops that key before calling the hook, so a
// hook may send a follow-up that keeps the wizard alive.
AddWizard::AddWizard(Session* session, string const& title)
    : Wizard(getTopWindow(), title), session_(session) {}

uint32_t AddWizard::replyId(ob::message const& reply, uint32_t present) {
  return reply.get<ob::U32>(ob::STD_ID, present);
}

void AddWizard::send(AMirror* mirror, uint32_t command, BaseObject* object, bool flag, int replyKind) {
  if (!mirror)
    return;
  if (replyKind == noReply) {
    [[maybe_unused]] ref_ptr<IBase> unanswered = mirror->sendCommand(command, {}, object, flag);
    return;
  }
  uint32_t key = ++nextKey_;
  ref_ptr<IBase> handle = mirror->sendCommand(
      command, [this, key, replyKind](ob::message const& reply) { handleReply(key, replyKind, reply); },
      object, flag);
  // Without a handle there is nothing to wait for, so the buttons stay enabled.
  if (!handle)
    return;
  holdRequest(key, handle);
  // The argument is the buttons' enabled state, so false means busy.
  setBusy(false);
}

void AddWizard::handleReply(uint32_t key, int kind, ob::message const& reply) {
  ref_ptr<AddWizard> hold = this;
  dropRequest(key);
  if (ob::isErrorReply(reply)) {
    lastError_ = ob::replyErrorText(reply);
    [[maybe_unused]] IDialog* box = showMessageBox(getTopWindow(), "Error", lastError_, nullptr);
    if (observer().error)
      observer().error(lastError_);
    // Runs before close, while the wizard still holds itself, so the hook can send a clean-up
    // command.
    onErrorReply(kind);
    close();
    releaseWhenIdle();
    return;
  }
  onReply(kind, reply);
  releaseWhenIdle();
}
