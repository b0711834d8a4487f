// Confirmer: every edit of the server's database leaves the client here, one per GUI session. A
// caller opens a batch, adds one operation per object and commits it, with or without asking
// the user. One plain operation goes out as the request itself; several, and every copy or
// paste, go as a server transaction (begin, parts, end), each request sent only from the good
// reply to the one before. A failed reply ends the batch there (no further request; the server
// applies a transaction only at its end) and is reported once: to the caller's done callback,
// or in an error box unless the batch is quiet. The mirrors are not touched: the server's
// notifications bring the changes. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/confirm/ConfirmBatch.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/mirror/AMirror.h"
#include "common/object/BaseObject.h"
#include "common/xml/IXmlStore.h"
#include "message/Message.h"
#include "runtime/Vector.h"

class Session;

class Confirmer : public RefCounted {
 public:
  using Done = ConfirmBatch::Done;

  // A copy whose end replies bring nothing this many times in a row, or gather more than the
  // clipboard document may hold, is given up: the server is asked again only while it makes
  // progress.
  static constexpr unsigned maxIdleCopyReplies = 8;
  static constexpr uint64_t maxCopyBytes = 64u << 20;

  explicit Confirmer(Session* session);

  // Opens a new current batch; an uncommitted one is dropped unsent and its listener not told.
  virtual void begin(EventListener* listener, Done const& done);
  // One operation on the object in the mirror's list. A move's extra is the id of the object
  // the moved one is to stand before. Needs a current batch.
  virtual void add(AMirror* mirror, uint32_t command, BaseObject* object, uint32_t extra);
  // Sends the current batch without asking; no error box.
  virtual void commit();
  // Sends the current batch; removals are asked about first when the server configuration says
  // so (on the parent, or the top window).
  virtual void commitAsk(IWindow* parent);
  // Sends the current batch as a copy: the objects the server returns go to the clipboard. A
  // batch of removals makes a cut.
  virtual void commitCopy();
  // Adds one operation per object of the store (in its type's list) to the current batch, as a
  // paste to the target; objects of unknown types are skipped, and so are those of types that
  // `accepts` (when given) refuses. The caller commits.
  virtual void paste(IXmlStore* store, uint32_t target, bool (*accepts)(ObjectInterface const*) = nullptr);
  // A listener or done callback going away: no batch tells it anything any more.
  virtual void forgetOwner(EventListener* listener);
  virtual void forgetCallback(Done const& done);
  // Undoes or redoes the server's last edit; a failure shows the error box.
  virtual void undo();
  virtual void redo();

  // For tests: batches committed and not finished.
  unsigned pendingCount() const { return pending_.size(); }

 protected:
  ~Confirmer() override;

 private:
  friend class ConfirmBatch;
  void prepare(ConfirmBatch* batch);
  void send(ConfirmBatch* batch, bool yes);
  void request(ConfirmBatch* batch, ob::message& msg);
  void answered(ConfirmBatch* batch, bool yes);
  void replied(ConfirmBatch* batch, ob::message const& reply);
  void endStep(ConfirmBatch* batch, ob::message const& reply);
  void sendEnd(ConfirmBatch* batch);
  void finish(ConfirmBatch* batch, ob::message const& reply);
  void failLocally(ConfirmBatch* batch, uint32_t code, char const* text);
  void dropPending(ConfirmBatch* batch);
  void copyToClipboard(ConfirmBatch* batch);
  void sendRoot(uint32_t command);
  void onRootReply(ob::message const& reply);

  ref_ptr<Session> session_;
  vector<ref_ptr<ConfirmBatch>> pending_;
  ref_ptr<ConfirmBatch> current_;
  vector<ref_ptr<IBase>> outstanding_;
};
