// An edit batch: its state, and the answer and reply entry points handed to the Confirmer.
#include "common/confirm/ConfirmBatch.h"

#include "base/MemberListener.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/Confirmer.h"

ConfirmBatch::ConfirmBatch(Confirmer* owner, EventListener* listener, Done const& done)
    : owner(owner), listener(listener), done(done) {
  answerListener = makeListener(this, &ConfirmBatch::onAnswer);
}

ConfirmBatch::~ConfirmBatch() = default;

void ConfirmBatch::onAnswer(IEvent* event) {
  auto* answer = static_cast<AnswerEvent*>(event);
  bool yes = answer && answer->getValue() != 0;
  questionWindow = nullptr;
  if (owner) {
    owner->answered(this, yes);
  } else if (listener) {
    // The Confirmer is going away and closed the question: the batch is not sent.
    ref_ptr<EventListener> told = listener;
    AnswerEvent event2(0);
    told->onEvent(&event2);
  }
}

void ConfirmBatch::onReply(ob::message const& reply) {
  if (owner && !finished)
    owner->replied(this, reply);
}

void ConfirmBatch::onLocalFailure() {
  localFailure = nullptr;
  ob::message reply = localReply;
  onReply(reply);
}
