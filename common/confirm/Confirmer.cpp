// The Confirmer: batches, questions, single requests and transactions, copy and paste, undo
// and redo.
#include "common/confirm/Confirmer.h"

#include <utility>

#include "base/Assert.h"
#include "base/LogText.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ConfirmTexts.h"
#include "common/confirm/RootCommands.h"
#include "common/confirm/TransactionParts.h"
#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/xml/ObjectXml.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

Confirmer::Confirmer(Session* session) : session_(session) {}

Confirmer::~Confirmer() {
  current_ = nullptr;
  // Batches first forget their owner: closing a question answers it, and that answer must not
  // come back into a Confirmer being destroyed.
  for (auto const& batch : pending_)
    batch->owner = nullptr;
  // With the owner cleared, an answer caused by close() goes straight to the batch's listener as 0
  // and nothing is sent. The window is taken out of the batch first, so the batch no longer refers
  // to it while it closes.
  for (auto const& batch : pending_) {
    if (ref_ptr<IDialog> window = batch->questionWindow) {
      batch->questionWindow = nullptr;
      window->close();
    }
  }
  outstanding_.clear();
  pending_.clear();
  session_ = nullptr;
}

void Confirmer::begin(EventListener* listener, Done const& done) {
  if (current_)
    current_->owner = nullptr;
  current_ = new ConfirmBatch(this, listener, done);
}

// Turns one object into a request message and appends it to the current batch. The first
// operation's command decides the batch's wording and whether commitAsk may ask, while the type
// name is that of the last object added that has an interface.
void Confirmer::add(AMirror* mirror, uint32_t command, BaseObject* object, uint32_t extra) {
  ConfirmBatch* current = current_.get();
  ZORV_ASSERT(current);
  if (current->command == 0)
    current->command = command;
  ob::message op;
  op.set<ob::U32Array>(ob::SYS_TO, mirror->path());
  op.set<ob::U32>(ob::SYS_CMD, command);
  if (command != ob::CMD_ADDOBJ)
    op.set<ob::U32>(ob::STD_ID, object->getId());
  // A removal or a move needs no more than the object's id, so the fields are written just for the
  // other commands.
  if (command != ob::CMD_REMOVEOBJ && command != ob::CMD_MOVEOBJ)
    object->writeFields(op, xmlFieldMask);
  if (command == ob::CMD_MOVEOBJ)
    op.set<ob::U32>(ob::STD_NEXTID, extra);
  current->operations.push_back(std::move(op));
  if (ObjectInterface* iface = object->getIface())
    current->typeName = iface->typeName;
}

// Taking the batch out of current_ closes it to further operations: the next add needs a new
// begin. From prepare on, pending_ keeps the batch alive, and the local reference covers this
// call.
void Confirmer::commit() {
  ref_ptr<ConfirmBatch> batch = std::move(current_);
  ZORV_ASSERT(batch);
  prepare(batch);
  batch->quiet = true;
  send(batch, true);
}

void Confirmer::commitAsk(IWindow* parent) {
  ref_ptr<ConfirmBatch> batch = std::move(current_);
  ZORV_ASSERT(batch);
  prepare(batch);
  batch->quiet = false;
  Config* config = session_ ? session_->getConfig() : nullptr;
  // While the question is open the batch waits in pending_ with nothing sent. The answer comes
  // back through ConfirmBatch::onAnswer and answered, which resume at send. Without a session
  // there is no configuration to read and the batch goes out unasked.
  if (config && config->confirmRemove && batch->command == ob::CMD_REMOVEOBJ) {
    batch->questionWindow =
        askYesNo(parent ? parent : getTopWindow(), batch->title, batch->question, batch->answerListener);
    return;
  }
  send(batch, true);
}

void Confirmer::commitCopy() {
  ref_ptr<ConfirmBatch> batch = std::move(current_);
  ZORV_ASSERT(batch);
  batch->quiet = true;
  // Must be set before prepare, which reads it to build transaction parts even for a single
  // operation. Otherwise a copy of one object would go out as a plain request.
  batch->copy = true;
  prepare(batch);
  send(batch, true);
}

// Each accepted record is read into a temporary object made by its type's factory, and that
// object's fields are written into an operation. A null store adds nothing. The batch is left
// current, so several stores can be pasted before the commit.
void Confirmer::paste(IXmlStore* store, uint32_t target, bool (*accepts)(ObjectInterface const*)) {
  ConfirmBatch* current = current_.get();
  ZORV_ASSERT(current);
  current->quiet = false;
  current->paste = true;
  current->pasteTarget = target;
  current->command = ob::CMD_ADDOBJ;
  TypeRegistry& registry = TypeRegistry::instance();
  OldMessage record;
  while (store && store->next(record)) {
    ObjectInterface* iface = registry.findStrippedType(record.getString(xmlTypeNameKey));
    if (!iface || !iface->factory)
      continue;
    if (accepts && !accepts(iface)) {
      cout << "Confirmer: paste of a " << logSafe(iface->typeName) << " here refused\n";
      continue;
    }
    ref_ptr<BaseObject> object = iface->factory();
    if (!object)
      continue;
    readXml(iface, object, record);
    // The texts name the type of the first pasted object, however many types follow.
    if (current->typeName.empty())
      current->typeName = iface->typeName;
    ob::message op;
    if (iface->typeId != 0xFFFFFFFF)
      op.setPath2(ob::SYS_TO, ROOT_PATH_SERVICE, iface->typeId);
    object->writeFields(op, xmlFieldMask);
    current->operations.push_back(std::move(op));
  }
}

// Only the link to the listener is cut. The batch itself runs on to its end, and its done callback
// is still told.
void Confirmer::forgetOwner(EventListener* listener) {
  for (auto const& batch : pending_) {
    if (batch->listener.get() == listener)
      batch->listener = nullptr;
  }
  if (current_ && current_->listener.get() == listener)
    current_->listener = nullptr;
}

// Two callbacks count as the same when both their code word and their data word match, so the same
// method bound to another object is left alone. A batch that loses its callback this way and is
// not quiet shows a later error in a box instead.
void Confirmer::forgetCallback(Done const& done) {
  auto same = [&](ConfirmBatch* batch) {
    return batch->done.code_word() == done.code_word() && batch->done.data_word() == done.data_word();
  };
  for (auto const& batch : pending_) {
    if (same(batch))
      batch->done = Done();
  }
  if (current_ && same(current_))
    current_->done = Done();
}

void Confirmer::undo() {
  sendRoot(ROOT_CMD_UNDO);
}

void Confirmer::redo() {
  sendRoot(ROOT_CMD_REDO);
}

// Makes the texts and parts and enters the batch in pending_. It has to run before send, which
// takes empty parts to mean that the one operation is itself the request.
void Confirmer::prepare(ConfirmBatch* batch) {
  unsigned n = batch->operations.size();
  ConfirmTexts texts = makeConfirmTexts(batch->command, batch->typeName, n);
  batch->title = std::move(texts.title);
  batch->question = std::move(texts.question);
  batch->summary = std::move(texts.summary);
  if (n > 1 || batch->copy || batch->paste)
    batch->parts = makeTransactionParts(batch->operations);
  pending_.push_back(batch);
}

void Confirmer::send(ConfirmBatch* batch, bool yes) {
  // Dropping the batch from pending_ may release its last other reference, and the listener may
  // let go of the Confirmer, so both are held until the end of the call.
  ref_ptr<ConfirmBatch> hold = batch;
  ref_ptr<Confirmer> self = this;
  bool sent = false;
  if (yes) {
    ob::message msg;
    if (batch->parts.empty()) {
      if (!batch->operations.empty())
        msg = batch->operations[0];
      // A plain operation has no begin or end around it: the reply to it is already the last one.
      batch->finalStep = true;
    } else {
      msg = makeRootMessage(ROOT_CMD_BATCH_BEGIN);
    }
    if (!msg.empty()) {
      request(batch, msg);
      sent = true;
    }
  }
  // A batch that sent nothing (answered No, or empty) has nothing more to wait for. Keeping it
  // pending, as batches once were, only let such batches pile up for the session's life.
  if (!sent)
    dropPending(batch);
  // The listener hears 1 once the request was handed over, or 0 for a No. This tells nothing of
  // the server's verdict, which arrives later through the done callback. A missing connection is
  // also reported after this call, since that failure waits for a timer.
  if (ref_ptr<EventListener> listener = batch->listener) {
    AnswerEvent event(yes ? 1 : 0);
    listener->onEvent(&event);
  }
}

void Confirmer::request(ConfirmBatch* batch, ob::message& msg) {
  ref_ptr<IBase> handle =
      session_ ? session_->request(msg, bind_member(batch, &ConfirmBatch::onReply)) : nullptr;
  if (!handle) {
    // Without a connection nothing was sent and no reply will ever come; waiting for one kept the
    // batch (and its caller) waiting for ever.
    failLocally(batch, ob::ERROR_FAILED, "not connected");
    return;
  }
  outstanding_.push_back(std::move(handle));
}

// A No passes through send as well, so that the batch leaves pending_ and its listener hears 0.
void Confirmer::answered(ConfirmBatch* batch, bool yes) {
  send(batch, yes);
}

// Each good reply moves the batch on by one request. With two parts, the reply to the begin sends
// the first, the reply to that sends the second, and the reply to the second finds no part left
// and goes to endStep. Failures made by failLocally arrive here too and take the error branch.
void Confirmer::replied(ConfirmBatch* batch, ob::message const& reply) {
  ref_ptr<ConfirmBatch> hold = batch;
  ref_ptr<Confirmer> self = this;
  if (ob::isErrorReply(reply)) {
    if (!batch->done && !batch->quiet)
      showMessageBox(getTopWindow(), "Error", ob::replyErrorText(reply), nullptr);
    finish(batch, reply);
    return;
  }
  // The first reply that carries an id fixes it for the whole batch. Parts are built before the id
  // is known, so it is put into each one just before sending.
  if (batch->batchId == 0xFFFFFFFF)
    batch->batchId = reply.get<ob::U32>(FIELD_BATCH_ID, 0xFFFFFFFF);
  if (!batch->parts.empty()) {
    ob::message part = std::move(batch->parts[0]);
    batch->parts.erase(batch->parts.begin(), batch->parts.begin() + 1);
    part.set<ob::U32>(FIELD_BATCH_ID, batch->batchId);
    request(batch, part);
    return;
  }
  endStep(batch, reply);
}

// Decides what follows once no part is left. An edit sends one end and finishes on the reply to
// it. A copy gathers objects from every reply and sends further ends until the server sets
// FIELD_BATCH_DONE.
void Confirmer::endStep(ConfirmBatch* batch, ob::message const& reply) {
  if (batch->finalStep) {
    finish(batch, reply);
    return;
  }
  if (batch->copy) {
    ob::RawArray::value const& objs = reply.get<ob::RawArray>(ob::STD_OBJS);
    for (ob::bytes const& block : objs) {
      ob::message object;
      // A block that is not a whole flat message is left out rather than read half.
      if (!object.parse(block.data(), block.size())) {
        cout << "Confirmer: copied object not readable, len:" << block.size() << '\n';
        continue;
      }
      batch->resultBytes += block.size();
      batch->results.push_back(std::move(object));
    }
    if (reply.get<ob::Bool>(FIELD_BATCH_DONE)) {
      cout << "copy done\n";
      copyToClipboard(batch);
      finish(batch, reply);
      return;
    }
    // Counting starts after the first end, so the reply to the last part is not held against the
    // copy. Any block resets the count, even an unreadable one. With a limit of 8, the eighth
    // empty reply in a row still leads to another end and the ninth gives up.
    if (batch->endsSent > 0)
      batch->idleCopyReplies = objs.empty() ? batch->idleCopyReplies + 1 : 0;
    if (batch->idleCopyReplies > maxIdleCopyReplies) {
      failLocally(batch, ob::ERROR_FAILED, "the copy made no progress");
      return;
    }
    // The limit is 67108864 bytes, and a copy of exactly that size may still go on.
    if (batch->resultBytes > maxCopyBytes) {
      failLocally(batch, ob::ERROR_TOOBIG, "the copy is too large");
      return;
    }
  } else {
    // Set before the end goes out, so that the reply to it finishes the batch.
    batch->finalStep = true;
  }
  sendEnd(batch);
}

void Confirmer::sendEnd(ConfirmBatch* batch) {
  ob::message end = makeRootMessage(ROOT_CMD_BATCH_END);
  end.set<ob::U32>(FIELD_BATCH_ID, batch->batchId);
  end.set<ob::String>(ob::STD_DESCR, batch->summary);
  if (batch->copy)
    end.set<ob::Bool>(FIELD_BATCH_COPY, true);
  if (batch->paste) {
    end.set<ob::Bool>(FIELD_BATCH_PASTE, true);
    end.set<ob::U32>(FIELD_PASTE_TARGET, batch->pasteTarget);
  }
  // Counted before the request, so the reply to this end already sees it.
  ++batch->endsSent;
  request(batch, end);
}

// The order matters: finished makes onReply ignore later replies, and the batch has left pending_
// before the callback runs, so a callback that looks at the Confirmer no longer finds it there.
// The callback is copied because forgetCallback may clear the batch's own while it runs.
void Confirmer::finish(ConfirmBatch* batch, ob::message const& reply) {
  ref_ptr<ConfirmBatch> hold = batch;
  batch->finished = true;
  dropPending(batch);
  if (batch->done) {
    Done done = batch->done;
    done(reply);
  }
}

// Stores an error reply in the batch and lets a timer of 0 deliver it through onLocalFailure and
// replied. The caller thus returns first, and a local failure ends the batch just as one from the
// server does.
void Confirmer::failLocally(ConfirmBatch* batch, uint32_t code, char const* text) {
  cout << "Confirmer: " << logSafe(batch->summary) << ": " << logSafe(string(text)) << '\n';
  ob::makeErrorReply(batch->localReply, code, string(text));
  batch->localFailure = new Timer(0, bind_member(batch, &ConfirmBatch::onLocalFailure));
}

// Keeps the order of the others and does nothing for a batch that is not in the list.
void Confirmer::dropPending(ConfirmBatch* batch) {
  for (unsigned i = 0; i < pending_.size(); ++i) {
    if (pending_[i].get() == batch) {
      pending_.erase(pending_.begin() + i, pending_.begin() + i + 1);
      return;
    }
  }
}

// Rebuilds every returned message as an object of its type and writes it to one XML document. An
// object whose type cannot be found is left out, so without a session the clipboard receives just
// the head and the tail.
void Confirmer::copyToClipboard(ConfirmBatch* batch) {
  ostringstream out;
  writeXmlHead(out);
  XmlObjectWriter writer(out);
  AMirror* root = session_ ? session_->rootMirror() : nullptr;
  TypeRegistry& registry = TypeRegistry::instance();
  for (ob::message const& msg : batch->results) {
    vector<uint32_t> to = msg.get<ob::U32Array>(ob::SYS_TO);
    // The address must have exactly two elements, the second being the id of the object's list:
    // {1, 7} looks up list 7 in the root mirror, whose entry names the type.
    uint32_t listId = to.size() == 2 ? to[1] : 0xFFFFFFFF;
    auto* entry = root ? dynamic_cast<ObjectList*>(root->find(listId)) : nullptr;
    ObjectInterface* iface = entry ? registry.findType(entry->type) : nullptr;
    if (!iface || !iface->factory)
      continue;
    ref_ptr<BaseObject> object = iface->factory();
    if (!object)
      continue;
    object->readFields(msg, xmlFieldMask);
    writer.write(iface, object);
  }
  writeXmlTail(out);
  getClipboard()->setText(out.str());
}

// Undo and redo make no batch: pendingCount does not include them, and their replies go to
// onRootReply instead of a caller's callback.
void Confirmer::sendRoot(uint32_t command) {
  ob::message msg = makeRootMessage(command);
  ref_ptr<IBase> handle =
      session_ ? session_->request(msg, bind_member(this, &Confirmer::onRootReply)) : nullptr;
  if (handle)
    outstanding_.push_back(std::move(handle));
}

void Confirmer::onRootReply(ob::message const& reply) {
  if (ob::isErrorReply(reply))
    showMessageBox(getTopWindow(), "Error", ob::replyErrorText(reply), nullptr);
}
