// QenFileTrans (QenFileTrans.h): the open, chunk and close exchanges with a file store.
#include "common/transfer/QenFileTrans.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/LogText.h"
#include "base/Text.h"
#include "base/Time.h"
#include "base/Timer.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/files/TempFiles.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"

QenFileTrans::QenFileTrans(ob::ZorvMessenger* messenger, string const& localPath, string const& remotePath,
                           bool download, Progress const& progress, vector<uint32_t> const& prefix)
    : messenger_(messenger),
      destination_(prefix),
      localPath_(localPath),
      remotePath_(remotePath),
      download_(download),
      progress_(progress) {
  destination_.push_back(72);
  destination_.push_back(1);
  pending_ = new Timer(0, [this] { start(); });
}

QenFileTrans::~QenFileTrans() {
  cancel();
  pending_ = nullptr;
  rateTimer_ = nullptr;
}

string QenFileTrans::logPrefix() const {
  string path("[");
  for (unsigned i = 0; i < destination_.size(); ++i) {
    if (i > 0)
      path += ", ";
    path += formatString("%u", destination_[i]);
  }
  path += "]";
  string described = messenger_ ? messenger_->describe() : string();
  string out(described);
  out += "QenFileTrans(";
  out += path;
  out += download_ ? " read " : " write ";
  // Both paths carry the server's file name.
  out += logSafe(localPath_);
  out += ' ';
  out += logSafe(remotePath_);
  out += "): ";
  return out;
}

ob::message QenFileTrans::request(uint32_t command) const {
  ob::message msg;
  msg.set<ob::U32Array>(ob::SYS_TO, destination_);
  msg.set<ob::U32>(ob::SYS_CMD, command);
  if (handle_ != noHandle)
    msg.set<ob::U32>(ob::STD_ID, handle_);
  return msg;
}

void QenFileTrans::report(string const& text, int value) {
  // An ended transfer is checked no more (the callback may release it).
  if (value < 0)
    rateTimer_ = nullptr;
  if (progress_)
    progress_(text, value);
}

void QenFileTrans::fail(string const& line, string const& text) {
  cout << logPrefix() << line << '\n';
  report(text, failed);
}

void QenFileTrans::start() {
  ref_ptr<QenFileTrans> hold(this);
  pending_ = nullptr;
  startMs_ = getTickMs64();
  armRateCheck();
  if (download_) {
    // The data goes to a file of our own beside the target; the target's name is taken only
    // when everything arrived. A name in the private temporary form is one the start-up
    // clean-up removes should this run end before it could.
    string dir = parentDirectory(localPath_);
    partialPath_ = tempFileName(dir.empty() ? string("./") : dir, "part");
    fd_ = createPrivateFile(partialPath_);
    if (fd_ < 0) {
      partialPath_.clear();
      fail("could not open for writing", "could not open file for writing");
      return;
    }
  } else {
    total_ = fileSize(localPath_);
    fd_ = total_ == noFileSize ? -1 : ::open(localPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      fail("could not open for reading", "could not open file for reading");
      return;
    }
  }
  ob::message msg = request(download_ ? CMD_OPEN_READ : CMD_OPEN_WRITE);
  msg.set<ob::String>(FIELD_PATH, remotePath_);
  pending_ = messenger_
                 ->send(
                     msg, [this](ob::message const& reply) { onOpen(reply); }, replyTimeoutMs_)
                 .get();
}

void QenFileTrans::onOpen(ob::message const& reply) {
  ref_ptr<QenFileTrans> hold(this);
  if (ob::isErrorReply(reply)) {
    closeLocal();
    // An upload's local file is the user's own and stays.
    deletePartial();
    string text = ob::replyErrorText(reply);
    cout << logPrefix() << "onOpen " << logSafe(text) << '\n';
    report(text, failed);
    return;
  }
  uint32_t handle;
  if (!reply.tryGet<ob::U32>(ob::STD_ID, handle) || handle == noHandle) {
    closeLocal();
    deletePartial();
    fail("onOpen no file handle in the reply", "no file handle in the reply");
    return;
  }
  handle_ = handle;
  if (download_) {
    total_ = reply.get<ob::U64>(FIELD_SIZE);
    // The announced size bounds the download: a server announcing a terabyte for a file listed
    // at a thousand bytes filled the temporary folder for as long as it liked.
    if (total_ > maxBytes_) {
      cancel();
      fail(formatString("onOpen the file announces %llu bytes, more than the %llu it may have",
                        (unsigned long long)total_, (unsigned long long)maxBytes_),
           "the file is larger than it may be");
      return;
    }
    string refusal = openCheck_ ? openCheck_(total_) : string();
    if (!refusal.empty()) {
      cancel();
      report(refusal, failed);
      return;
    }
    sendRead();
  } else {
    sendChunk();
  }
}

void QenFileTrans::sendRead() {
  ob::message msg = request(CMD_READ);
  msg.set<ob::U32>(FIELD_WANTED, chunkSize);
  pending_ = messenger_
                 ->send(
                     msg, [this](ob::message const& reply) { onRead(reply); }, replyTimeoutMs_)
                 .get();
}

void QenFileTrans::onRead(ob::message const& reply) {
  ref_ptr<QenFileTrans> hold(this);
  if (ob::isErrorReply(reply)) {
    handle_ = noHandle;
    closeLocal();
    deletePartial();
    string text = ob::replyErrorText(reply);
    cout << logPrefix() << "readChunk: " << logSafe(text) << '\n';
    report(text, failed);
    return;
  }
  ob::bytes const& data = reply.get<ob::Raw>(FIELD_DATA);
  bool last = reply.get<ob::Bool>(FIELD_LAST);
  // The store frees the handle when it sends the end of the file and may give its number to the
  // next open at once: a close sent after this chunk, whatever becomes of the transfer, could
  // end another transfer (it did, when a finished download closed its handle).
  if (last)
    handle_ = noHandle;
  // The announced size bounds what is written: a server that sends more (or, at the end,
  // fewer) bytes than it announced gets no complete-looking file out of us.
  if (data.size() > chunkSize || done_ + data.size() > total_) {
    cancel();
    fail(data.size() > chunkSize ? "readChunk: more data than asked for"
                                 : "readChunk: more data than announced",
         "server sent more data than announced");
    return;
  }
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd_, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    written += size_t(n);
  }
  if (written != data.size()) {
    cancel();
    fail("write failed", "write to local file failed");
    return;
  }
  done_ += data.size();
  if (!last) {
    reportPercent(true);
    // The callback may have released the transfer (hold keeps it alive until here).
    if (fd_ >= 0)
      sendRead();
    return;
  }
  if (done_ != total_) {
    cancel();
    fail("readChunk: less data than announced", "server sent less data than announced");
    return;
  }
  bool stored = ::fsync(fd_) == 0;
  closeLocal();
  stored = stored && ::rename(partialPath_.c_str(), localPath_.c_str()) == 0;
  if (!stored) {
    cancel();
    fail("write failed", "write to local file failed");
    return;
  }
  partialPath_.clear();
  report("done", done);
}

void QenFileTrans::sendChunk() {
  char buffer[chunkSize];
  size_t got = 0;
  while (got < chunkSize) {
    ssize_t n = ::read(fd_, buffer + got, chunkSize - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      cancel();
      fail("read failed", "read local file failed");
      return;
    }
    if (n == 0)
      break;
    got += size_t(n);
  }
  ob::message msg = request(CMD_WRITE);
  msg.set<ob::Raw>(FIELD_DATA, ob::bytes(reinterpret_cast<unsigned char*>(buffer),
                                         reinterpret_cast<unsigned char*>(buffer) + got));
  if (got < chunkSize) {
    // A file whose size is a multiple of the chunk ends with an empty chunk flagged last.
    msg.set<ob::Bool>(FIELD_LAST, true);
    closeLocal();
  }
  pending_ = messenger_
                 ->send(
                     msg, [this](ob::message const& reply) { onWrite(reply); }, replyTimeoutMs_)
                 .get();
  done_ += got;
  reportPercent(false);
}

void QenFileTrans::onWrite(ob::message const& reply) {
  ref_ptr<QenFileTrans> hold(this);
  if (ob::isErrorReply(reply)) {
    closeLocal();
    string text = ob::replyErrorText(reply);
    cout << logPrefix() << "writeChunk: " << logSafe(text) << '\n';
    report(text, failed);
    return;
  }
  if (fd_ >= 0) {
    sendChunk();
    return;
  }
  // The last chunk was acknowledged; the store closed the file with it.
  handle_ = noHandle;
  report("done", done);
}

void QenFileTrans::reportPercent(bool log) {
  uint64_t percent = total_ == 0 ? 100 : done_ * 100 / total_;
  // A local file that grew while it was sent would count past 100.
  if (percent > 100)
    percent = 100;
  if (percent == lastPercent_)
    return;
  lastPercent_ = uint32_t(percent);
  if (log)
    cout << logPrefix() << "read prog " << lastPercent_ << '\n';
  report(formatString("%u%%", lastPercent_), int(lastPercent_));
}

void QenFileTrans::armRateCheck() {
  if (leastRate_ == 0)
    return;
  // The first moment the rate owes more than the bytes done: (t - grace) x rate / 1000 reaches
  // done + 1.
  uint64_t due = startMs_ + rateGraceMs_ + ((done_ + 1) * 1000 + leastRate_ - 1) / leastRate_;
  uint64_t now = getTickMs64();
  uint64_t delay = due > now ? due - now : 0;
  rateTimer_ = new Timer(uint32_t(delay > 0x7FFFFFFF ? 0x7FFFFFFF : delay), [this] { onRateCheck(); });
}

void QenFileTrans::onRateCheck() {
  ref_ptr<QenFileTrans> hold(this);
  rateTimer_ = nullptr;
  uint64_t elapsed = getTickMs64() - startMs_;
  uint64_t owed = elapsed > rateGraceMs_ ? (elapsed - rateGraceMs_) * leastRate_ / 1000 : 0;
  if (done_ >= owed) {
    armRateCheck();
    return;
  }
  // The request in flight is withdrawn: its answer, should it still come, finds nothing.
  pending_ = nullptr;
  cancel();
  fail(formatString("moved %llu bytes in %llu ms, less than the %u bytes a second a transfer must keep after "
                    "its first %u ms",
                    (unsigned long long)done_, (unsigned long long)elapsed, leastRate_, rateGraceMs_),
       "the transfer is too slow");
}

void QenFileTrans::closeLocal() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

void QenFileTrans::closeRemote() {
  if (handle_ == noHandle || !messenger_)
    return;
  ob::message msg = request(CMD_CLOSE);
  messenger_->send(msg);
  handle_ = noHandle;
}

void QenFileTrans::deletePartial() {
  if (!partialPath_.empty())
    ::unlink(partialPath_.c_str());
  partialPath_.clear();
}

void QenFileTrans::cancel() {
  closeLocal();
  closeRemote();
  deletePartial();
}
