// DBMirror: subscription, paged fetches and notifications of one database table.
#include "common/db/DBMirror.h"

#include "base/LogText.h"
#include "base/Text.h"
#include "common/session/Session.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

DBMirror::DBMirror(Session* session, uint32_t table, IDBTableListener* listener)
    : session_(session), table_(table), listener_(listener) {
  if (ob::ZorvMessenger* messenger = session_->messenger())
    handler_ = messenger->addHandler([this](ob::message const& msg) { onNotify(msg); });
  sendSubscription(ob::CMD_SUBSCRIBE);
  fetch();
}

DBMirror::~DBMirror() {
  sendSubscription(ob::CMD_UNSUBSCRIBE);
  listener_ = nullptr;
  queue_ = vector<Held>();
  handler_ = nullptr;
  fetch_ = nullptr;
  session_ = nullptr;
}

string DBMirror::logPrefix() const {
  return formatString("DBMirror(%u %s): ", table_, listener_ ? listener_->queryText().c_str() : "");
}

void DBMirror::sendSubscription(uint32_t command) {
  if (!handler_ || !listener_)
    return;
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, command);
  msg.set<ob::U32Array>(ob::SYS_FROM, vector<uint32_t>{handler_->id()});
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, table_});
  msg.set<ob::String>(FIELD_DB_QUERY, listener_->queryText());
  msg.set<ob::U32Array>(FIELD_DB_ARGS, listener_->subscribeArgs());
  (void)session_->request(msg, Session::ReplyCallback());
}

void DBMirror::fetch() {
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, ob::CMD_GETALL);
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, table_});
  msg.set<ob::String>(FIELD_DB_QUERY, listener_->queryText());
  fetchArgs_ = listener_->fetchArgs();
  msg.set<ob::U32Array>(FIELD_DB_ARGS, fetchArgs_);
  fetch_ = session_->request(msg, [this](ob::message const& reply) { onFetchReply(reply); });
}

void DBMirror::onFetchReply(ob::message const& reply) {
  // The listener may let go of the mirror from any of its calls; finish this reply first.
  ref_ptr<DBMirror> keep(this);
  fetch_ = nullptr;
  if (ob::isErrorReply(reply)) {
    // An error is not an empty table: the rows fetched so far stay, and the reason is kept and
    // logged instead of passing for a complete (and empty) answer.
    fetchError_ = ob::replyErrorText(reply);
    cout << logPrefix() << "fetch failed: " << logSafe(fetchError_) << '\n';
    finishFetch();
    return;
  }
  ob::bytes rows = reply.get<ob::Raw>(FIELD_DB_ROWS, ob::bytes());
  uint32_t count = reply.get<ob::U32>(FIELD_DB_ROW_COUNT, 0);
  uint32_t pageSize = rows.size();
  uint32_t rowSize = listener_->rowSize();
  // A read holds at most the rows its table can: a server that pages on for ever (each page
  // moving the cursor by one row) otherwise fetched without end, and kept every row.
  uint32_t limit = listener_->rowLimit();
  bool tooMany = false;
  if (rowSize) {
    uint64_t pageRows = rows.size() / rowSize;
    if (readRows_ + pageRows > limit) {
      tooMany = true;
      pageRows = limit > readRows_ ? limit - readRows_ : 0;
      rows.resize(unsigned(pageRows * rowSize));
    }
    readRows_ += pageRows;
  }
  listener_->onRowsFetched(rows);
  if (!listener_ || fetch_)
    return;  // the listener restarted the table (or was dropped) meanwhile
  uint32_t fullPage = rowSize ? pageBytes / rowSize : 0;
  bool full = fullPage && count == fullPage;
  // A page counts as full only when it really holds a full page of rows: a count that the bytes
  // do not back (or a row too large for any page, whose "full page" is 0 rows) would otherwise
  // ask again for ever.
  bool consistent = uint64_t(count) * rowSize == pageSize;
  // A full page asks for the next one from where the listener's read has got to; a page that
  // did not move it on (a server repeating a page) would be asked for again for ever.
  bool moved = listener_->fetchArgs() != fetchArgs_;
  string error;
  if (!consistent)
    error = formatString("page of %u bytes does not hold %u rows of %u bytes", pageSize, count, rowSize);
  else if (tooMany)
    error = formatString("the read passed the %u rows the table can hold", limit);
  else
    error = listener_->pageError();
  if (error.empty() && full && !moved)
    error = "a full page did not move the read on";
  if (error.empty() && full) {
    fetch();
    return;
  }
  fetchError_ = error;
  if (!error.empty())
    cout << logPrefix() << fetchError_ << '\n';
  finishFetch();
}

void DBMirror::finishFetch() {
  vector<Held> held;
  held.swap(queue_);
  for (Held const& h : held) {
    deliver(h.command, h.rows);
    // A reset among the listener's reactions starts a new fetch; what is left waits for it.
    if (fetch_ || !listener_)
      return;
  }
  listener_->onFetchComplete();
}

void DBMirror::deliver(uint32_t command, ob::bytes const& rows) {
  if (command == ob::CMD_ADDOBJ)
    listener_->onRowsAdded(rows);
  else if (command == ob::CMD_SETOBJ)
    listener_->onRowsChanged(rows);
  else if (command == ob::CMD_REMOVEOBJ)
    listener_->onRowsRemoved(rows);
}

void DBMirror::onNotify(ob::message const& msg) {
  ref_ptr<DBMirror> keep(this);
  if (!listener_)
    return;
  uint32_t command = msg.get<ob::U32>(ob::SYS_CMD, 0);
  if (command == resetCommand) {
    queue_ = vector<Held>();
    readRows_ = 0;
    listener_->onReset();
    fetch_ = nullptr;
    fetchError_ = string();
    fetch();
    return;
  }
  if (fetch_) {
    queue_.push_back(Held{command, msg.get<ob::Raw>(FIELD_DB_ROWS, ob::bytes())});
    return;
  }
  deliver(command, msg.get<ob::Raw>(FIELD_DB_ROWS, ob::bytes()));
}
