// A ring of pieces between a reading thread and the consumer, counted by two semaphores: the
// reader waits for a free piece, the consumer for a full one.
#include "client/update/ReadAhead.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <semaphore>

#include "base/RefPtr.h"
#include "base/Thread.h"

namespace {

constexpr unsigned ringSize = 4;

// The length of the piece with this index: doubling from the first piece's up to the largest.
size_t pieceLength(unsigned index) {
  size_t length = readAheadFirstPiece;
  while (index-- > 0 && length < readAheadPiece)
    length *= 2;
  return length;
}

// Reads one piece of up to `want` bytes; the length read, 0 at the end, -1 with errno on failure.
ssize_t readPiece(int fd, unsigned char* into, size_t want) {
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, into + got, want - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    got += size_t(n);
  }
  return ssize_t(got);
}

struct Ring {
  explicit Ring(int fd) : fd(fd), memory(new unsigned char[ringSize * readAheadPiece]) {}
  unsigned char* piece(unsigned index) { return memory.get() + (index % ringSize) * readAheadPiece; }

  // The reader's side: fills pieces until the end, a failure or a stop.
  void fill() {
    for (unsigned index = 0;; ++index) {
      free.acquire();
      if (stop.load(std::memory_order_acquire))
        return;
      ssize_t n = readPiece(fd, piece(index), pieceLength(index));
      length[index % ringSize] = n;
      if (n < 0)
        error = errno;
      full.release();
      if (n <= 0)
        return;
    }
  }

  int fd;
  std::unique_ptr<unsigned char[]> memory;
  ssize_t length[ringSize] = {};
  int error = 0;  // written before the failed piece is released, read after it is acquired
  std::counting_semaphore<ringSize> free{ringSize};
  std::counting_semaphore<ringSize> full{0};
  std::atomic<bool> stop{false};
};

ReadAheadResult readHere(int fd, function<bool(unsigned char const*, size_t)> const& take, int& readError) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[readAheadPiece]);
  for (unsigned index = 0;; ++index) {
    ssize_t n = readPiece(fd, buffer.get(), pieceLength(index));
    if (n < 0) {
      readError = errno;
      return ReadAheadResult::readFailed;
    }
    if (n == 0)
      return ReadAheadResult::done;
    if (!take(buffer.get(), size_t(n)))
      return ReadAheadResult::refused;
  }
}

}  // namespace

ReadAheadResult readAhead(int fd, function<bool(unsigned char const*, size_t)> const& take, int& readError) {
  readError = 0;
  Ring ring(fd);
  ref_ptr<Thread> reader = new Thread([&ring](unsigned) {
    ring.fill();
    return 0;
  });
  if (!reader->started())
    return readHere(fd, take, readError);
  ReadAheadResult result = ReadAheadResult::done;
  for (unsigned index = 0;; ++index) {
    ring.full.acquire();
    ssize_t n = ring.length[index % ringSize];
    if (n < 0) {
      readError = ring.error;
      result = ReadAheadResult::readFailed;
      break;
    }
    if (n == 0)
      break;
    if (!take(ring.piece(index), size_t(n))) {
      // The reader may be waiting for a free piece: one more lets it see the stop and end.
      ring.stop.store(true, std::memory_order_release);
      ring.free.release();
      result = ReadAheadResult::refused;
      break;
    }
    ring.free.release();
  }
  reader = nullptr;  // waits for the reader to end
  return result;
}
