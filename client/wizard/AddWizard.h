// AddWizard: what the wizards that add server objects share. Each request goes through the
// mirror of its object's type; one that wants its reply makes the wizard busy and is held until
// the reply, which comes to onReply with the kind the wizard gave. An error reply shows "Error"
// with the server's text and closes the wizard. The wizard lets go of itself after its last
// reply once it is closed. GUI thread only.
#pragma once

#include <cstdint>

#include "client/wizard/Wizard.h"
#include "common/mirror/AMirror.h"
#include "message/Message.h"

class Session;

class AddWizard : public Wizard {
 public:
  static constexpr int noReply = -1;

  AddWizard(Session* session, string const& title);

  Session* session() const { return session_; }
  bool pending() const { return pendingCount() != 0; }
  // The text of the last error reply, empty before one.
  string const& lastError() const { return lastError_; }

  // The id a reply names (its STD_ID), or the present id when it names none.
  static uint32_t replyId(ob::message const& reply, uint32_t present);

 protected:
  // Sends the command for the object on the mirror (the mirror's flag as given). With a reply
  // kind the wizard is busy until the reply, which goes to onReply.
  void send(AMirror* mirror, uint32_t command, BaseObject* object, bool flag, int replyKind);
  // A reply that is no error, with the kind given to send.
  virtual void onReply(int kind, ob::message const& reply) {}
  // An error reply, after the box and before the window closes.
  virtual void onErrorReply(int kind) {}

 private:
  void handleReply(uint32_t key, int kind, ob::message const& reply);

  ref_ptr<Session> session_;
  uint32_t nextKey_ = 0;
  string lastError_;
};
