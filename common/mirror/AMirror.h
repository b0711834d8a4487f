// AMirror: the client's live copy of one server collection (a list of a type, the rows of a
// device table, or one object). It subscribes to the collection's path, reads it in pages and
// then applies every notification for the path, announcing changes through its enumeration.
// The objects themselves come from the per-type subclass (Mirror<T>). Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/Function.h"
#include "base/RefPtr.h"
#include "common/mirror/MirrorBudget.h"
#include "common/mirror/ObjectEnum.h"
#include "message/Message.h"
#include "message/ZorvMessenger.h"
#include "runtime/Set.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// The bool a command carries for the server: most commands true, most map element edits false.
inline constexpr uint32_t FIELD_COMMAND_FLAG = 0x1003EA;

class AMirror : public ObjectEnum {
 public:
  using ReplyCallback = function<void(ob::message const&)>;
  static constexpr uint32_t defaultFilter = 7;
  // A page the server has not answered within this ends the read like an error reply: the
  // objects stay, and the next refresh may run. Without it a lost reply left the mirror
  // refreshing, and everything waiting for it, for ever. Longer than a login step, whose own
  // time-out names the step that hung.
  static constexpr uint32_t pageTimeoutMs = 60000;
  // Notifications held while the first read runs, in bytes of their objects. A server that
  // floods a mirror whose pages come slowly took the client from tens of megabytes to hundreds;
  // past this the held ones are dropped and the list is read again when the read ends.
  static constexpr uint32_t earlyQueueLimit = 2u << 20;
  // How often one read may start over because the list changed under it before it ends anyway,
  // marked stale: a server that never stops changing must not keep the mirror reading for ever.
  static constexpr uint32_t rereadLimit = 3;
  // One pass over a list reads at most this many pages, objects and bytes of objects (an object
  // sent twice counts twice); past any of them the read ends as a failed one does, the objects
  // kept and the list marked stale. A server naming a new cursor each time (1, 2, 3, ...), with
  // the same objects or with none, was otherwise asked for ever, and one sending large objects
  // (20,000 files with 60,000-byte names) had the client hold more than a gigabyte. The largest
  // list of a 100,000-device network, its map elements, is about 57 MB.
  static constexpr uint32_t defaultPageLimit = 1u << 20;
  static constexpr uint32_t defaultObjectLimit = 1u << 22;
  static constexpr uint64_t defaultByteLimit = uint64_t(256) << 20;

  AMirror();

  // A new default object of the element type with no id, uncounted; null in this base class.
  virtual BaseObject* createObject() { return nullptr; }
  // Every field of the element type from source to target; the target keeps its count and flags.
  virtual void copyObject(BaseObject* target, BaseObject* source) {}

  // The messenger the mirror talks through; without one it neither subscribes nor reads. A
  // messenger whose connection shares a budget (shareMirrorBudget) gives the mirror that budget.
  void setMessenger(ob::ZorvMessenger* messenger);
  ob::ZorvMessenger* messenger() const { return messenger_; }

  // (Re)starts mirroring the path: unsubscribes from the old one, subscribes, reads the whole
  // collection (or the one object singleId names, when it is not noId).
  void start(vector<uint32_t> const& path, bool ordered, uint32_t singleId = BaseObject::noId);
  // Re-reads the collection with this filter; objects the server no longer returns are removed
  // at the end. Nothing while a read runs.
  void refresh(uint32_t filter);
  // Unsubscribes (with a messenger and a subscription).
  void stop();
  // Sends a command for the collection; the object, when given, carries its fields (mask 5). The
  // mirror itself does not change: the server's notification brings the result. The caller keeps
  // the handle for as long as it wants the reply; null for an empty callback or no messenger.
  ref_ptr<IBase> sendCommand(uint32_t command, ReplyCallback const& callback, BaseObject* object, bool flag);
  // Runs the callback at once (null result) when fresh; otherwise queues it until the first read
  // completes and answers the entry whose release withdraws it. Null for an empty callback.
  IBase* addFreshCb(function<void()> const& callback);

  // Runs the callback when the running read ends, at once (null result) when none runs. The
  // entry, when one is returned, withdraws the callback when released. Null for an empty one.
  IBase* whenRead(function<void()> const& callback);

  bool isFresh() const { return fresh_; }
  bool isRefreshing() const { return refreshing_; }
  // The last read could not show the whole list (a page failed twice, or the list kept changing
  // under every read): what the mirror holds may differ from the server until a read succeeds.
  bool isStale() const { return stale_; }
  // Bytes of notifications held for the end of the first read.
  uint32_t queuedBytes() const { return earlyBytes_; }
  uint32_t filter() const { return filter_; }
  uint32_t singleId() const { return singleId_; }
  vector<uint32_t> const& path() const { return path_; }
  // The pass limits above, smaller for tests.
  void setReadLimits(uint32_t pages, uint32_t objects, uint64_t bytes = defaultByteLimit) {
    pageLimit_ = pages;
    objectLimit_ = objects;
    byteLimit_ = bytes;
  }
  // The budget the mirror's objects count against: one of its own until given the connection's.
  // A new budget takes over what the mirror holds from the old one.
  MirrorBudget* budget() const { return budget_; }
  void setBudget(MirrorBudget* budget);
  // The bytes of the objects this mirror holds, as its budget counts them.
  uint64_t heldBytes() const { return held_; }
  // A change found no room in the budget and was not taken since the last whole read: the list
  // lacks what the server holds, and is stale.
  bool isShortOfRoom() const { return shortOfRoom_; }
  // The text of the last failed read (an error reply to a page, or a read past its limits), empty
  // after a good read.
  string const& readError() const { return readError_; }
  // The error code of that reply, 0 after a good read.
  uint32_t readErrorCode() const { return readErrorCode_; }
  // "AMirror-<type>-[a, b]-<ordered>: ", the start of the mirror's log lines.
  string logPrefix() const;

  // The object as T when it is one (dynamic check), else null.
  template <class T>
  T* findAs(uint32_t id) {
    return dynamic_cast<T*>(find(id));
  }

  // For tests and the benchmark: the handlers the messenger dispatches to.
  void onGetall(ob::message const& reply);
  void onNotify(ob::message const& msg);

 protected:
  ~AMirror() override;

 private:
  void getall(uint32_t cursor);
  // One pass over the list: every object marked stale, then the first page.
  void beginPass();
  // Applies one decoded element, which the caller drops next: its texts and lists are taken.
  // A notified one that adds, removes or moves an object while a read runs marks the pass.
  // `wireBytes` is the element's flat size: no field value grows by more than its field's
  // bytes, so a change within that much room of the limit needs no trial. False when the
  // change would pass the budget and was not taken.
  [[nodiscard]] bool applyObject(ob::message& msg, bool notified, uint32_t wireBytes);
  // False when an object of the message found no room in the budget (the others are applied).
  [[nodiscard]] bool applyMessageObjects(ob::message const& msg, bool notified);
  // Takes the object out and gives its bytes back.
  void dropObject(BaseObject* object);
  // Counts the object (held, or new to the mirror) at `now` bytes instead of what it counted.
  void recount(BaseObject* object, uint64_t now);
  // A notice found no room: the list is marked stale and short of room, logged once.
  void noteNoRoom();
  void markShortOfRoom();
  void applyEarly();
  // Whether held notification objects remove an object or move one that the pages brought.
  bool shiftsPages(vector<ob::bytes> const& objs);
  void endPass();
  void endRead(bool failed);
  // Ends a read that failed (`why`, logged unless `log` is false): the objects stay, marked stale
  // for the next read.
  void endFailedRead(char const* why, bool log = true);
  // The end every read shares, whole or failed: the order mended, the first reset announced and
  // those waiting for the read told.
  void finishRead();
  void sweepStale(bool announce);
  void clearStaleMarks();
  // An ordered list whose links do not follow the objects' next ids is linked again from them.
  void mendOrder();

  ref_ptr<ob::ZorvMessenger> messenger_;
  ref_ptr<ob::MessengerHandler> notifyHandler_;
  ref_ptr<ob::MessengerHandler> pendingRead_;
  bool refreshing_ = false;
  uint32_t filter_ = defaultFilter;
  uint32_t singleId_ = BaseObject::noId;
  bool fresh_ = false;
  Callbacks<void()> freshCallbacks_;
  vector<uint32_t> path_;
  // The cursor the outstanding page was asked with, and every cursor asked in this pass: a
  // server that answers naming a cursor asked already (the same one, or 1, 2, 1, 2...) would
  // otherwise be asked for ever.
  uint32_t askedCursor_ = BaseObject::noId;
  set<uint32_t> askedCursors_;
  // Pages, objects and their bytes read in this pass, and their limits.
  uint32_t passPages_ = 0;
  uint32_t passObjects_ = 0;
  uint64_t passBytes_ = 0;
  uint32_t pageLimit_ = defaultPageLimit;
  uint32_t objectLimit_ = defaultObjectLimit;
  uint64_t byteLimit_ = defaultByteLimit;
  // Notifications that came during the first read, applied when it ends, and their bytes.
  vector<ob::message> early_;
  uint32_t earlyBytes_ = 0;
  // The held notifications outgrew their limit in this pass and were dropped.
  bool earlyDropped_ = false;
  bool earlyDropLogged_ = false;
  // A notification added, removed or moved an object while this pass ran. The server's cursor
  // is opaque and may be a position: such a change shifts what lies behind it, and an object at
  // the page boundary is never sent. The list is read once more before anything is swept.
  bool shifted_ = false;
  uint32_t rereads_ = 0;
  // The page that failed has been asked for once more.
  bool pageRetried_ = false;
  bool stale_ = false;
  // A change found no room in this pass (a page or a held notification).
  bool passShort_ = false;
  ref_ptr<MirrorBudget> budget_;
  uint64_t held_ = 0;
  bool shortOfRoom_ = false;
  Callbacks<void()> readCallbacks_;
  string readError_;
  uint32_t readErrorCode_ = 0;
};
