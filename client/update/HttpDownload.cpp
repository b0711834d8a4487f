// The update's HTTP download.
#include "client/update/HttpDownload.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Debug.h"
#include "base/Timer.h"
#include "client/update/UpdateVersion.h"
#include "common/files/FileTool.h"
#include "common/session/HostLookup.h"
#include "message/Medium.h"

HttpDownload::HttpDownload(string const& host, uint16_t port, string const& path, string const& file,
                           uint64_t maxBody, Events const& events)
    : host_(host), port_(port), path_(path), file_(file), events_(events), reply_(maxBody) {}

HttpDownload::~HttpDownload() {
  if (medium_) {
    medium_->setDataCallback(ob::ByteMedium::DataCallback());
    medium_->setCloseCallback(ob::ByteMedium::CloseCallback());
  }
  medium_ = nullptr;
  lookup_ = nullptr;
  stall_ = nullptr;
  if (fd_ >= 0)
    ::close(fd_);
}

void HttpDownload::start() {
  events_.status("resolving " + host_, 0);
  // Releasing the lookup cancels it, so the answer never reaches a download that is gone; a
  // counted capture would keep a cancelled download alive until the answer and let it go on.
  HttpDownload* self = this;
  lookup_ = new HostLookup(host_, [self](bool found, uint32_t address) { self->onResolved(found, address); });
}

void HttpDownload::onResolved(bool found, uint32_t address) {
  lookup_ = nullptr;
  if (finished_)
    return;
  if (!found) {
    finish(false, "cannot resolve address, check your internet connection");
    return;
  }
  fd_ = createPrivateFile(file_);
  if (fd_ < 0) {
    finish(false, "cannot create " + file_ + ": " + getLastErrorText());
    return;
  }
  events_.status("connecting to " + host_, 0);
  medium_ = new ob::Medium();
  // The medium is owned here; its callbacks reach this object only while it holds the medium.
  HttpDownload* self = this;
  medium_->setDataCallback(
      [self](unsigned char const* data, unsigned length) { self->onData(data, length); });
  medium_->setCloseCallback([self](string reason) { self->onClose(reason); });
  armStallTimer();
  medium_->connect(address, port_);
  string request = updateRequestText(path_, host_);
  medium_->send(reinterpret_cast<unsigned char const*>(request.data()), request.size(), true);
}

// A host that sends the head and a few bytes and then nothing held the update window for
// ever: the wait for each piece is bounded, and every piece starts it again.
void HttpDownload::armStallTimer() {
  HttpDownload* self = this;  // the timer is owned here: released, it never fires
  stall_ = new Timer(stallMs, [self] {
    char text[96];
    std::snprintf(text, sizeof text, "no data from the update server for %u seconds",
                  unsigned(stallMs / 1000));
    self->finish(false, text);
  });
}

bool HttpDownload::write(unsigned char const* data, unsigned length) {
  while (length > 0) {
    ssize_t n = ::write(fd_, data, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      debugLog("could not write " + file_ + ": " + getLastErrorText());
      return false;
    }
    data += n;
    length -= unsigned(n);
  }
  return true;
}

void HttpDownload::onData(unsigned char const* data, unsigned length) {
  if (finished_ || !data)
    return;
  bool hadHead = reply_.state() != HttpReply::State::head;
  ref_ptr<HttpDownload> hold(this);
  armStallTimer();
  HttpReply::State state =
      reply_.feed(data, length, [this](unsigned char const* d, unsigned n) { return write(d, n); });
  if (!hadHead && reply_.state() != HttpReply::State::head && !reply_.head().empty())
    debugLog(reply_.head());
  if (state == HttpReply::State::failed) {
    finish(false, reply_.error());
    return;
  }
  if (state == HttpReply::State::head)
    return;
  char text[48];
  std::snprintf(text, sizeof text, "downloading %u%% complete", reply_.percent());
  events_.status(text, reply_.percent());
  if (state == HttpReply::State::complete)
    finish(true, string());
}

void HttpDownload::onClose(string const& reason) {
  if (finished_)
    return;
  debugLog("on medium fail " + reason);
  finish(false, reason.empty() ? string("connection closed") : reason);
}

void HttpDownload::finish(bool ok, string const& reason) {
  if (finished_)
    return;
  finished_ = true;
  stall_ = nullptr;
  if (medium_) {
    medium_->setDataCallback(ob::ByteMedium::DataCallback());
    medium_->setCloseCallback(ob::ByteMedium::CloseCallback());
    medium_ = nullptr;
  }
  if (fd_ >= 0) {
    if (ok && ::fsync(fd_) != 0) {
      ok = false;
      debugLog("could not write " + file_ + ": " + getLastErrorText());
    }
    ::close(fd_);
    fd_ = -1;
  }
  ref_ptr<HttpDownload> hold(this);
  if (ok)
    events_.done();
  else
    events_.failed(reason);
}
