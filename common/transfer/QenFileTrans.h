// QenFileTrans: copies one file between the local disk and a file store reached over the
// message connection (the server's own store [72, 1], or one behind a path prefix), in
// 4096-byte chunks with one request outstanding. It starts from a 0 ms timer once built,
// reports progress (0-100), done (-2) or failure (-1) through its callback, and cancels a
// transfer still running when released: the remote file is closed and a partial download
// deleted.
//
// A download is written to a private file of its own beside the local path (created
// exclusively, mode 0600, never through a link) and takes the local path's name only once all
// announced bytes arrived; a server that sends more or fewer bytes than it announced fails the
// transfer. A transfer cancelled before its last chunk closes the remote file; the store frees
// the handle itself with the last chunk, so none is closed after it. A download whose
// open announces more than the bytes it may have (the size its file list gives, its type's
// limit) fails at once, and each request that waits longer than the reply deadline for its
// answer fails the transfer: a server that stalls or streams without end costs neither the
// disk nor a transfer that never ends. A least rate bounds the whole transfer: a server that
// answers each request just inside the deadline, a byte at a time, fails it once the transfer
// falls behind that rate, instead of holding its descriptor and remote handle for as long as
// it likes.
//
// The progress callback may release the transfer; event-loop thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/IBase.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "message/Message.h"
#include "message/ZorvMessenger.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class QenFileTrans : public RefCounted {
 public:
  using Progress = function<void(string const&, int)>;

  static constexpr int done = -2;
  static constexpr int failed = -1;
  static constexpr uint32_t chunkSize = 4096;
  static constexpr uint32_t noHandle = 0xFFFFFFFF;
  // How long a request waits for its reply by default.
  static constexpr uint32_t defaultReplyTimeoutMs = 30000;

  // Commands of the file store and their fields (in the message's own namespace).
  static constexpr uint32_t CMD_OPEN_WRITE = 1;
  static constexpr uint32_t CMD_WRITE = 2;
  static constexpr uint32_t CMD_OPEN_READ = 3;
  static constexpr uint32_t CMD_READ = 4;
  static constexpr uint32_t CMD_CLOSE = 5;
  static constexpr uint32_t FIELD_PATH = 1;
  static constexpr uint32_t FIELD_WANTED = 2;
  static constexpr uint32_t FIELD_DATA = 5;
  static constexpr uint32_t FIELD_LAST = 6;
  static constexpr uint32_t FIELD_SIZE = 14;

  // download: read the remote file into the local one; otherwise write the local file to the
  // remote side. prefix: the path to the store's host, [72, 1] is appended.
  QenFileTrans(ob::ZorvMessenger* messenger, string const& localPath, string const& remotePath, bool download,
               Progress const& progress, vector<uint32_t> const& prefix = vector<uint32_t>());
  ~QenFileTrans() override;

  vector<uint32_t> const& destination() const { return destination_; }
  // The most bytes the download may bring (set before the transfer starts; no limit by default).
  void setMaxBytes(uint64_t bytes) { maxBytes_ = bytes; }
  // How long each request may wait for its reply before the transfer fails; 0 waits for ever.
  void setReplyTimeoutMs(uint32_t ms) { replyTimeoutMs_ = ms; }
  // Asked with the size a download's open announces, once that is within the most bytes it may
  // have; a text back refuses the download with it, the remote file closed. The check's owner
  // logs why: the transfer adds no line of its own.
  using OpenCheck = function<string(uint64_t)>;
  void setOpenCheck(OpenCheck const& check) { openCheck_ = check; }
  // The whole-transfer bound (set before the transfer starts): once graceMs have passed since
  // the start, the transfer must have moved at least bytesPerSecond for each second past the
  // grace, or it fails with its remote file closed and a partial download deleted. A transfer
  // of n bytes thus ends within graceMs + n / bytesPerSecond seconds. 0 sets no bound.
  void setLeastRate(uint32_t bytesPerSecond, uint32_t graceMs) {
    leastRate_ = bytesPerSecond;
    rateGraceMs_ = graceMs;
  }

 private:
  void start();
  void onOpen(ob::message const& reply);
  void sendRead();
  void onRead(ob::message const& reply);
  void sendChunk();
  void onWrite(ob::message const& reply);
  // Closes the local file, closes an open remote file and deletes a partial download.
  void cancel();
  void closeLocal();
  void closeRemote();
  void deletePartial();
  void reportPercent(bool log);
  // Queues the check of the least rate for the moment the bytes done so far fall behind it.
  void armRateCheck();
  void onRateCheck();
  // Logs prefix + line and reports (text, failed).
  void fail(string const& line, string const& text);
  void report(string const& text, int value);
  ob::message request(uint32_t command) const;
  string logPrefix() const;

  ref_ptr<ob::ZorvMessenger> messenger_;
  vector<uint32_t> destination_;
  string localPath_;
  string remotePath_;
  bool download_;
  Progress progress_;
  OpenCheck openCheck_;
  ref_ptr<IBase> pending_;  // the start timer, then the request awaiting its reply
  ref_ptr<IBase> rateTimer_;
  uint32_t leastRate_ = 0;
  uint32_t rateGraceMs_ = 0;
  uint64_t startMs_ = 0;
  uint32_t handle_ = noHandle;
  uint64_t total_ = 0;
  uint64_t maxBytes_ = ~uint64_t(0);
  uint32_t replyTimeoutMs_ = defaultReplyTimeoutMs;
  uint64_t done_ = 0;
  uint32_t lastPercent_ = 0;
  int fd_ = -1;
  // The download's private file until it is renamed to the local path.
  string partialPath_;
};
