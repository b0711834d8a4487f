// ob::Looper's routing: destinations of outgoing messages (loader, this process, both, several),
// local delivery through the spill queue, dispatch to handlers, and blocking exchanges.
#include <cstdlib>
#include <utility>

#include "runtime/Ostream.h"
#include "service/CrashLogger.h"
#include "service/Looper.h"

namespace ob {

void Looper::sendMessage(message& msg) {
  Path const& to = msg.get<U32Array>(SYS_TO);
  if (to.empty()) {
    queueFrame(msg);
    return;
  }
  if (to[0] == PATH_MULTI) {
    // Sub-paths for this process are delivered here; the rest stay together for the loader.
    Path rest{PATH_MULTI};
    unsigned remote = 0;
    // After the marker, each sub-path is a count and that many elements. With {PATH_MULTI, 2,
    // PATH_LOCAL, 7, 1, 9}, pos goes 1, 4, 6: a copy addressed {7} is delivered here and
    // {PATH_MULTI, 1, 9} goes to the loader.
    unsigned pos = 1;
    while (pos < to.size()) {
      uint32_t n = to[pos];
      // Since pos is below the size, the subtraction cannot wrap. A count past the end stops the
      // walk, but sub-paths read before it still go out.
      if (n > to.size() - pos - 1) {
        cerr << "LOOPER WARNING: broken multi-destination path\n" << flush;
        break;
      }
      if (n > 0 && to[pos + 1] == PATH_LOCAL) {
        message copy = msg;
        copy.set<U32Array>(SYS_TO, Path(to.begin() + pos + 2, to.begin() + pos + 1 + n));
        deliverLocal(std::move(copy));
      } else {
        rest.insert(rest.end(), to.begin() + pos, to.begin() + pos + 1 + n);
        ++remote;
      }
      pos += 1 + n;
    }
    if (remote == 0)
      return;
    // Equal size means nothing was taken out, so the message is queued without a copy.
    if (rest.size() == to.size()) {
      queueFrame(msg);
    } else {
      message out = msg;
      out.set<U32Array>(SYS_TO, rest);
      queueFrame(out);
    }
    return;
  }
  if (to[0] == PATH_LOCAL || to[0] == PATH_BOTH) {
    if (to[0] == PATH_BOTH)
      queueFrame(msg);
    message copy = msg;
    copy.set<U32Array>(SYS_TO, Path(to.begin() + 1, to.end()));
    deliverLocal(std::move(copy));
    return;
  }
  queueFrame(msg);
}

// What acceptLocal turns down is dispatched from a deferred call, not inside the sender's own
// call.
void Looper::deliverLocal(message msg) {
  if (acceptLocal(msg))
    return;
  if (!spillQuietly(msg)) {
    cerr << "full queue, spilled message:\n";
    msg.dump(cerr);
    cerr << flush;
    return;
  }
  scheduleSpilled();
}

// Neither schedules nor reports: exchangeMessage holds messages back this way until its wait is
// over.
bool Looper::spillQuietly(message const& msg) {
  if (spillCount_ >= MAX_SPILLED)
    return false;
  spill_.push_back(msg);
  ++spillCount_;
  return true;
}

void Looper::scheduleSpilled() {
  if (spillScheduled_ || spillCount_ == 0)
    return;
  spillScheduled_ = true;
  addDeferred([this] {
    // Cleared before the dispatch, so that messages spilled during it can schedule the next batch.
    spillScheduled_ = false;
    dispatchSpilled();
  });
}

void Looper::dispatchSpilled() {
  // Taken as a batch: what the dispatches spill goes to the next batch.
  list<message> batch;
  batch.swap(spill_);
  spillCount_ = 0;
  for (message& m : batch) {
    dispatchMessage(m);
    if (stopped())
      break;
  }
}

void Looper::brokenPath(message const& msg) {
  uint32_t code;
  string text;
  if (errorOf(msg, code, text) && code == ERROR_BRKPATH)
    return;  // never answer an answer: two broken paths would bounce for ever
  message answer = errorReply(ERROR_BRKPATH);
  if (msg.get<Bool>(SYS_REPLYEXP)) {
    answer = replyTo(msg, std::move(answer));
  } else {
    answer.set<U32Array>(SYS_TO, msg.get<U32Array>(SYS_FROM));
  }
  // dispatchMessage calls this before it shortens the path, so the answer names the full path that
  // failed.
  answer.set<U32Array>(SYS_FROM, msg.get<U32Array>(SYS_TO));
  sendMessage(answer);
}

void Looper::dispatchMessage(message& msg) {
  Path to;
  if (!msg.tryGet<U32Array>(SYS_TO, to) || to.empty()) {
    CrashContext context("Looper::dispatchMessage", id(), &msg);
    handleMessage(msg);
    return;
  }
  Handler* target = handler(to[0]);
  CrashContext context("Looper::dispatchMessage", target ? int(to[0]) : -1, &msg);
  // A handler whose answersPaths() is true must be the end of the path: {3} reaches it, {3, 1} is
  // answered as broken. Any other handler 3 gets the message with {1} left.
  if (!target || (to.size() > 1 && target->answersPaths())) {
    brokenPath(msg);
    return;
  }
  to.erase(to.begin());
  msg.set<U32Array>(SYS_TO, to);
  target->handleMessage(msg);
}

// Replies and messages taken by acceptLocal do not use up the turn; a control frame or a
// dispatched non-reply ends it.
void Looper::processFrames() {
  message m;
  while (!stopped() && takeFrame(m)) {
    if (m.has<U32>(SYS_CTRL)) {
      handleControl(m);
      break;
    }
    if (acceptLocal(m))
      continue;
    bool reply = m.get<U32>(SYS_TYPE) == TYPE_REPLY;
    dispatchMessage(m);
    if (!reply)
      break;  // one request a turn: timers and other descriptors run in between
  }
  // Frames already read never wake poll again: come back for them at the next turn.
  if (!stopped() && !readScheduled_ && hasCompleteFrame()) {
    readScheduled_ = true;
    addDeferred([this] {
      readScheduled_ = false;
      processFrames();
    });
  }
}

void Looper::firstTurn() {
  dispatchSpilled();
  processFrames();
  writeFlush(false);
}

// Blocks until the reply comes or `limit` centiseconds pass; 0 waits without end. A timeout
// returns an empty message. Other messages received meanwhile are spilled, not dispatched.
message Looper::exchangeMessage(message& msg, uint32_t limit) {
  if (!msg.has<U32Array>(SYS_TO)) {
    message bad;
    bad.set<String>(SYS_ERRSTR, string("bad_message"));
    return bad;
  }
  uint32_t requestId = nextRequestId();
  msg.set<U32>(SYS_REQID, requestId);
  msg.set<U32>(SYS_TYPE, TYPE_REQUEST);
  msg.set<Bool>(SYS_REPLYEXP, true);
  Path from = msg.get<U32Array>(SYS_FROM);
  sendMessage(msg);
  // The deferred flush cannot run while this call blocks, so the request must leave now.
  writeFlush(true);

  uint64_t deadline = now() + limit;
  bool spillFailed = false;
  message reply;
  bool done = false;
  while (!done) {
    message m;
    while (takeFrame(m)) {
      if (m.has<U32>(SYS_CTRL)) {
        // Control frames are not handled during an exchange: a stop is answered with busy, others
        // are dropped.
        if (m.get<U32>(SYS_CTRL) == CTRL_STOP)
          sendControl(CTRL_BUSY);
        continue;
      }
      if (m.get<U32>(SYS_TYPE) == TYPE_REPLY && m.get<U32>(SYS_REQID) == requestId &&
          m.get<U32Array>(SYS_TO) == from) {
        reply = std::move(m);
        done = true;
        break;
      }
      if (!spillQuietly(m) && !spillFailed) {
        spillFailed = true;
        cerr << "exchangeMessage: queue spill  during exchange of:\n";
        msg.dump(cerr);
        cerr << flush;
      }
    }
    if (done)
      break;
    uint32_t wait = 0;
    if (limit != 0) {
      uint64_t t = now();
      if (t >= deadline)
        break;
      // At least 1 here, because read_raw takes 0 as no time limit. With a limit of 50 and 20
      // gone, it waits 30, which is 300 ms in poll.
      wait = uint32_t(deadline - t);
    }
    read_raw(true, wait);
  }
  // Needed after a timeout too: the messages set aside above have no deferred call yet.
  scheduleSpilled();
  // Frames read behind the reply wait for the loop as well.
  if (!readScheduled_ && hasCompleteFrame()) {
    readScheduled_ = true;
    addDeferred([this] {
      readScheduled_ = false;
      processFrames();
    });
  }
  return reply;
}

}  // namespace ob
