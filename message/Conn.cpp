// Closed reports of connections.
#include "message/Conn.h"

namespace ob {

Conn::Conn() {
  closed_.create();
}

Conn::~Conn() = default;

void Conn::reportClosed(string reason) {
  // Holding ourselves keeps the list's owner alive while its subscribers may release us.
  ref_ptr<Conn> hold(this);
  closed_.fireOnce(reason);
}

void Conn::reportClosedLater(string const& reason) {
  deferred_ = nullptr;
  deferred_ = new Timer(0, [this, reason]() {
    // The timer stays in deferred_ (dropping it here would free this lambda under us).
    reportClosed(reason);
  });
}

}  // namespace ob
