// IDBTableListener: what a DBMirror serves. The listener chooses the query and its arguments and
// receives the table's rows, packed back to back, as they are fetched and as the server announces
// additions, changes and removals.
#pragma once

#include <cstdint>

#include "base/IBase.h"
#include "message/Kinds.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class IDBTableListener : public IBase {
 public:
  // The query name, sent with every subscription and fetch. A fixed name of the listener's: the
  // values that vary travel as arguments, never inside this text.
  virtual string queryText() = 0;
  // The arguments of the subscription (and of its withdrawal).
  virtual vector<uint32_t> subscribeArgs() = 0;
  // The arguments of the next fetch; the listener moves them on from page to page.
  virtual vector<uint32_t> fetchArgs() = 0;
  // The packed size of one row.
  virtual uint32_t rowSize() = 0;
  // The table was emptied on the server; a new fetch follows.
  virtual void onReset() = 0;
  virtual void onRowsFetched(ob::bytes const& rows) = 0;
  virtual void onRowsAdded(ob::bytes const& rows) = 0;
  virtual void onRowsChanged(ob::bytes const& rows) = 0;
  virtual void onRowsRemoved(ob::bytes const& rows) = 0;
  // The last page came (or the fetch failed: DBMirror::fetchError says why) and the notifications
  // held meanwhile were delivered.
  virtual void onFetchComplete() = 0;

  // Why the page onRowsFetched was just given breaks the read, empty when it does not: a row that
  // does not lie strictly after the read's cursor in the query's own order (a server repeating
  // rows, or going back) is not taken, and the mirror ends the read with this text. A listener
  // that pages by anything but a cursor leaves it empty.
  virtual string pageError() { return string(); }
  // The most rows the table can hold: a read that brings more ends with an error, the rows past
  // the limit not given to the listener.
  virtual uint32_t rowLimit() { return defaultRowLimit; }

  static constexpr uint32_t defaultRowLimit = 1000000;
};
