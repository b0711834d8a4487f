// DBMirror: the client's view of one of the server's database tables. It subscribes to the
// table's path with its listener's query, fetches the rows page by page and hands every fetched,
// added, changed and removed row to the listener. Notifications that come while a fetch runs are
// held and delivered, in arrival order, after the last page, so the listener always sees the
// fetched rows first. Event-loop thread only; the listener may let go of the mirror from inside
// any of its calls.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/db/IDBTableListener.h"
#include "message/Message.h"
#include "message/ZorvMessenger.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Session;

// The fields of the table protocol.
inline constexpr uint32_t FIELD_DB_ROWS = 0x1003F4;       // raw: packed rows, back to back
inline constexpr uint32_t FIELD_DB_ROW_COUNT = 0x1003F5;  // u32: rows in a fetch reply
inline constexpr uint32_t FIELD_DB_QUERY = 0x1003F6;      // string: the listener's query name
inline constexpr uint32_t FIELD_DB_ARGS = 0x1003F7;       // u32 array: the query's arguments

class DBMirror final : public RefCounted {
 public:
  // A fetch reply of this many bytes' worth of rows is a full page: another one is asked for.
  static constexpr uint32_t pageBytes = 61440;
  // The notification command (a plain number) that says the table was emptied.
  static constexpr uint32_t resetCommand = 19;

  // Registers for the table's notifications, subscribes and starts the first fetch. Without a
  // connection nothing is sent and the table stays empty.
  DBMirror(Session* session, uint32_t table, IDBTableListener* listener);

  bool fetching() const { return fetch_ != nullptr; }
  // Why the last fetch ended early (an error reply, a page whose size does not match its row
  // count, a full page that left the listener's read where it was, a page the listener refused
  // as out of the query's order, more rows than the listener's table can hold); empty after a
  // good fetch.
  string const& fetchError() const { return fetchError_; }
  uint32_t queuedCount() const { return queue_.size(); }
  uint32_t table() const { return table_; }
  // "DBMirror(<table> <query>): ", the start of the mirror's log lines.
  string logPrefix() const;

  // The handlers the messenger calls; public for tests.
  void onFetchReply(ob::message const& reply);
  void onNotify(ob::message const& msg);

 private:
  struct Held {
    uint32_t command;
    ob::bytes rows;
  };

  ~DBMirror() override;
  void fetch();
  void finishFetch();
  void deliver(uint32_t command, ob::bytes const& rows);
  void sendSubscription(uint32_t command);

  ref_ptr<Session> session_;
  uint32_t table_;
  // The running fetch request; null when none runs.
  ref_ptr<IBase> fetch_;
  ref_ptr<ob::MessengerHandler> handler_;
  vector<Held> queue_;
  // The arguments of the running (or last) fetch: the next page must ask with other ones.
  vector<uint32_t> fetchArgs_;
  ref_ptr<IDBTableListener> listener_;
  string fetchError_;
  // The rows given to the listener since the read (the pages of one fetch) began.
  uint64_t readRows_ = 0;
};
