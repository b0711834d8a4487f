// HttpDownload: fetches one file from the update server with a plain HTTP/1.1 GET on the event
// loop: an asynchronous name lookup (the window stays responsive), a Medium connection, the
// reply read by HttpReply and its body streamed into a new private file. Every state change is
// reported as the status text the update window shows.
//
// The download ends in exactly one of `done` and `failed`, reported from the event loop; the
// owner may release the download inside either. Releasing it earlier cancels it silently. A
// host that goes silent (before its head, or between two pieces of the body) for stallMs ends
// it as failed: each piece that arrives starts the wait again.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "client/update/HttpReply.h"
#include "runtime/String.h"

class HostLookup;
class Timer;
namespace ob {
class Medium;
}

class HttpDownload final : public RefCounted {
 public:
  struct Events {
    // The text to show and the percent of the body received so far.
    function<void(string const& status, unsigned percent)> status;
    function<void()> done;
    function<void(string const& reason)> failed;
  };

  // The longest silence of the host once connecting has begun.
  static constexpr uint32_t stallMs = 30000;

  // file: created exclusively (mode 0600); an existing file of that name fails the download.
  HttpDownload(string const& host, uint16_t port, string const& path, string const& file, uint64_t maxBody,
               Events const& events);

  // Looks the host up, then connects and sends the request.
  void start();
  uint64_t received() const { return reply_.received(); }

 private:
  ~HttpDownload() override;
  void onResolved(bool found, uint32_t address);
  void onData(unsigned char const* data, unsigned length);
  void onClose(string const& reason);
  void finish(bool ok, string const& reason);
  void armStallTimer();
  bool write(unsigned char const* data, unsigned length);

  string host_;
  uint16_t port_;
  string path_;
  string file_;
  Events events_;
  HttpReply reply_;
  ref_ptr<HostLookup> lookup_;
  ref_ptr<ob::Medium> medium_;
  ref_ptr<Timer> stall_;
  int fd_ = -1;
  bool finished_ = false;
};
