// ob::Looper's side of the socket: frames are a u32 length in host order and the flat message;
// a descriptor travels as SCM_RIGHTS with the first byte of its frame, and its frame ends the send.
// Link failures end the process: the loader starts services again.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/Ostream.h"
#include "service/FdPassing.h"
#include "service/Looper.h"

namespace ob {

namespace {
constexpr unsigned MAX_IOV = 1024;
constexpr unsigned MAX_FDS = 8;
}  // namespace

void Looper::compactInput() {
  std::memmove(input_.data(), input_.data() + readPos_, writePos_ - readPos_);
  for (unsigned i = 0; i < pendingCount_; ++i)
    pendingFds_[i].end = pendingFds_[i].end > readPos_ ? pendingFds_[i].end - readPos_ : 0;
  writePos_ -= readPos_;
  readPos_ = 0;
}

void Looper::receivedFd(int fd, uint32_t end) {
  // Two from one read would belong to one frame; past the table's room the oldest goes.
  if (pendingCount_ > 0 && pendingFds_[pendingCount_ - 1].end == end) {
    cerr << "WARNING: received double fd\n" << flush;
    ::close(pendingFds_[pendingCount_ - 1].fd);
    --pendingCount_;
  } else if (pendingCount_ == MAX_PENDING_FDS) {
    cerr << "WARNING: received double fd\n" << flush;
    ::close(pendingFds_[0].fd);
    std::memmove(pendingFds_, pendingFds_ + 1, (MAX_PENDING_FDS - 1) * sizeof(PendingFd));
    --pendingCount_;
  }
  pendingFds_[pendingCount_++] = {fd, end};
}

int Looper::takeFdOfFrame(uint32_t frameEnd) {
  int fd = -1;
  unsigned taken = 0;
  while (taken < pendingCount_ && pendingFds_[taken].end <= frameEnd) {
    if (fd >= 0) {
      // A second descriptor for the same frame: the older one goes.
      cerr << "WARNING: received double fd\n" << flush;
      ::close(fd);
    }
    fd = pendingFds_[taken++].fd;
  }
  if (taken) {
    pendingCount_ -= taken;
    std::memmove(pendingFds_, pendingFds_ + taken, pendingCount_ * sizeof(PendingFd));
  }
  return fd;
}

bool Looper::read_raw(bool wait, uint32_t limit) {
  for (;;) {
    if (readPos_ == writePos_) {
      compactInput();
      if (input_.size() > INPUT_BUFFER)
        input_.resize(INPUT_BUFFER);
    }
    if (writePos_ == input_.size()) {
      compactInput();
      if (writePos_ == input_.size())
        input_.resize(input_.size() * 2);
    }
    iovec iov{input_.data() + writePos_, input_.size() - writePos_};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MAX_FDS)];
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd_, &mh, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n > 0) {
      // A descriptor belongs to the frame that holds the last byte of this read (not to the frame
      // that ends the data received so far: a carrier cut by the buffer's end, or taken after later
      // reads, gave it to a later message).
      uint32_t end = writePos_ + uint32_t(n);
      for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
          continue;
        unsigned count = unsigned((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (unsigned i = 0; i < count; ++i) {
          int fd;
          std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
          receivedFd(fd, end);
        }
      }
      writePos_ += uint32_t(n);
      return true;
    }
    if (n == 0) {
      cerr << "LOOPER: read_raw read failed: EOF\n" << flush;
      std::abort();
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      cerr << "LOOPER: read_raw read failed: " << int(n) << ", errno: " << errno << "\n" << flush;
      std::abort();
    }
    if (!wait)
      return false;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, limit == 0 ? -1 : int(limit) * 10);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0) {
      cerr << "LOOPER:: read_raw pool failed: errno=" << errno << "\n" << flush;
      std::abort();
    }
    if (r == 0)
      return false;
  }
}

bool Looper::hasCompleteFrame() const {
  uint32_t avail = writePos_ - readPos_;
  if (avail < 4)
    return false;
  uint32_t length;
  std::memcpy(&length, input_.data() + readPos_, 4);
  return avail - 4 >= length;
}

bool Looper::takeFrame(message& out) {
  for (;;) {
    uint32_t avail = writePos_ - readPos_;
    if (avail < 4)
      return false;
    uint32_t length;
    std::memcpy(&length, input_.data() + readPos_, 4);
    if (length > MAX_MSG_LEN) {
      // Nothing sends such a frame: the link is out of step.
      cerr << "LOOPER: read_raw frame too long: " << length << "\n" << flush;
      std::abort();
    }
    if (avail - 4 < length) {
      // A frame larger than the room left: make the buffer hold all of it.
      if (readPos_ + 4 + length > input_.size()) {
        compactInput();
        if (4 + length > input_.size())
          input_.resize(4 + length);
      }
      return false;
    }
    message m;
    bool good = m.parse(input_.data() + readPos_ + 4, length);
    readPos_ += 4 + length;
    int fd = takeFdOfFrame(readPos_);
    if (!good) {
      cerr << "LOOPER WARNING: malformed message of " << length << " bytes dropped\n" << flush;
      if (fd >= 0)
        ::close(fd);  // dropped with its message
      continue;
    }
    if (fd >= 0)
      m.set<U32>(SYS_FD, uint32_t(fd));
    if (verbose_ >= 1) {
      cout << "rx: ";
      m.dump(cout);
      cout << flush;
    }
    out = std::move(m);
    return true;
  }
}

void Looper::queueFrame(message const& msg) {
  if (verbose_ >= 1) {
    cout << "tx: ";
    msg.dump(cout);
    cout << flush;
  }
  int passFd = -1;
  uint32_t bound = msg.flattenedSize();
  OutFrame frame;
  frame.data.resize(4 + bound);
  uint32_t length = bound;
  if (msg.has<U32>(SYS_FD)) {
    // The number means nothing to the peer: the descriptor itself goes as ancillary data.
    message copy = msg;
    passFd = int(copy.get<U32>(SYS_FD));
    copy.erase<U32>(SYS_FD);
    copy.flattenInto(frame.data.data() + 4, length);
  } else {
    msg.flattenInto(frame.data.data() + 4, length);
  }
  if (length > MAX_MSG_LEN) {
    cerr << "LOOPER WARNING: write message too long\n" << flush;
    return;
  }
  if (passFd >= 0) {
    // The link sends its own copy, closed once it has gone: the caller's may be closed at once,
    // and a message for both this process and the loader hands the number to a local handler too,
    // whose close before the deferred flush sent EBADF or whatever file took the number next.
    passFd = ::fcntl(passFd, F_DUPFD_CLOEXEC, 0);
    if (passFd < 0) {
      cerr << "LOOPER WARNING: descriptor not passed (errno " << errno << "), message dropped\n" << flush;
      return;
    }
  }
  frame.data.resize(4 + length);
  std::memcpy(frame.data.data(), &length, 4);
  frame.fd = passFd;
  queuedBytes_ += 4 + length;
  ++queuedFrames_;
  output_.push_back(std::move(frame));
  if (queuedBytes_ > 1023)
    writeFlush(true);
  else
    scheduleFlush();
}

void Looper::scheduleFlush() {
  if (flushScheduled_)
    return;
  flushScheduled_ = true;
  addDeferred([this] {
    flushScheduled_ = false;
    if (fd_ >= 0)
      writeFlush(false);
  });
}

void Looper::writeFlush(bool wait) {
  while (!output_.empty() && fd_ >= 0) {
    iovec iov[MAX_IOV];
    unsigned count = 0;
    int passFd = -1;
    for (OutFrame& f : output_) {
      if (count == MAX_IOV)
        break;
      bool carries = f.fd >= 0;
      if (carries && count > 0)
        break;  // its descriptor goes with the next call, with its first byte
      iov[count].iov_base = f.data.data() + f.sent;
      iov[count].iov_len = f.data.size() - f.sent;
      ++count;
      if (carries) {
        // A carrier ends its send: the reader's read ends with the segment that brings the
        // descriptor, and frames behind it in the same send would share that segment.
        passFd = f.fd;
        break;
      }
    }
    msghdr mh{};
    mh.msg_iov = iov;
    mh.msg_iovlen = count;
    FdControl control;
    if (passFd >= 0)
      attachFd(mh, control, passFd);
    ssize_t n = ::sendmsg(fd_, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait) {
          if (!wantWrite_) {
            wantWrite_ = true;
            (void)setSocketEvents(fd_, POLLIN | POLLOUT);
          }
          return;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
          cerr << "LOOPER: writeFlush write failed: " << -1 << ", errno: " << errno << "\n" << flush;
          std::abort();
        }
        continue;
      }
      cerr << "LOOPER: writeFlush write failed: " << int(n) << ", errno: " << errno << "\n" << flush;
      std::abort();
    }
    if (n == 0) {
      cerr << "LOOPER: writeFlush write failed: EOF\n" << flush;
      std::abort();
    }
    if (passFd >= 0) {
      // The descriptor went with the first byte.
      ::close(passFd);
      output_.front().fd = -1;
    }
    size_t left = size_t(n);
    while (left > 0) {
      OutFrame& f = output_.front();
      size_t rest = f.data.size() - f.sent;
      if (left < rest) {
        f.sent += uint32_t(left);
        queuedBytes_ -= unsigned(left);
        break;
      }
      left -= rest;
      queuedBytes_ -= unsigned(rest);
      --queuedFrames_;
      output_.pop_front();
    }
  }
  if (wantWrite_ && fd_ >= 0) {
    wantWrite_ = false;
    (void)setSocketEvents(fd_, POLLIN);
  }
}

void Looper::onSocket(int, int events) {
  if (events & POLLOUT)
    writeFlush(false);
  if (events & (POLLIN | POLLHUP | POLLERR)) {
    read_raw(false, 0);
    processFrames();
  }
}

}  // namespace ob
