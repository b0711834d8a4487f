// ConfirmBatch: one edit batch of the Confirmer: its operations, the transaction parts built from
// them, what the server returned to a copy, the caller's listener and done callback, the texts,
// the open question and the transaction's progress. The Confirmer drives it; the batch only
// receives the question's answer and the replies to its requests and hands them to its owner.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "common/confirm/ToolkitDialogs.h"
#include "message/Message.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Confirmer;

class ConfirmBatch final : public RefCounted {
 public:
  using Done = function<void(ob::message const&)>;

  ConfirmBatch(Confirmer* owner, EventListener* listener, Done const& done);

  // The owner is not counted: it keeps its batches, and a counted link back made every batch
  // still waiting (an unanswered question, a server that never replies) keep the Confirmer and
  // its session alive for ever. The Confirmer clears it before it lets its batches go.
  Confirmer* owner;
  vector<ob::message> operations;
  vector<ob::message> parts;
  vector<ob::message> results;
  ref_ptr<EventListener> listener;
  Done done;
  bool quiet = true;
  bool copy = false;
  bool paste = false;
  uint32_t pasteTarget = 0xFFFFFFFF;
  uint32_t command = 0;
  string typeName;
  string title;
  string question;
  string summary;
  ref_ptr<EventListener> answerListener;
  ref_ptr<IDialog> questionWindow;
  uint32_t batchId = 0xFFFFFFFF;
  bool finalStep = false;

  // Set once the final reply was handed on: later replies are ignored.
  bool finished = false;
  // End messages sent, and the replies to them in a row that brought nothing and did not end
  // the copy.
  unsigned endsSent = 0;
  unsigned idleCopyReplies = 0;
  // Bytes gathered in results.
  uint64_t resultBytes = 0;
  // A failure found here rather than by the server, delivered from the event loop.
  ref_ptr<Timer> localFailure;
  ob::message localReply;

  // The question's answer (an AnswerEvent).
  void onAnswer(IEvent* event);
  // Every reply to a request of this batch.
  void onReply(ob::message const& reply);
  void onLocalFailure();

 private:
  ~ConfirmBatch() override;
};
