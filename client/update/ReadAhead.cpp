// A ring of pieces between a reading thread and the consumer, counted by two semaphores: the
// reader waits for a free piece, the consumer for a full one. Until the reader runs, the
// consumer reads the next pieces itself: a new thread can take a millisecond to be scheduled
// on a busy machine, longer than the digest needs for the first megabyte.
#include "client/update/ReadAhead.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <semaphore>

namespace {

constexpr unsigned ringSize = 4;

// The length of the piece with this index: doubling from the first piece's up to the largest.
size_t pieceLength(unsigned index) {
  size_t length = readAheadFirstPiece;
  while (index-- > 0 && length < readAheadPiece)
    length *= 2;
  return length;
}

// Where the piece with this index starts, relative to the start of the reading.
off_t pieceStart(unsigned index) {
  off_t start = 0;
  for (unsigned i = 0; i < index; ++i)
    start += off_t(pieceLength(i));
  return start;
}

// Reads up to `want` bytes at `at`, or from the descriptor's offset when `at` is negative; the
// length read, 0 at the end, -1 with errno on failure.
ssize_t readPiece(int fd, off_t at, unsigned char* into, size_t want) {
  size_t got = 0;
  while (got < want) {
    ssize_t n =
        at < 0 ? ::read(fd, into + got, want - got) : ::pread(fd, into + got, want - got, at + off_t(got));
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
  // The ring's pieces and, after them, the one the consumer reads into itself.
  Ring(int fd, off_t start)
      : fd(fd), start(start), memory(new unsigned char[(ringSize + 1) * readAheadPiece]) {}
  unsigned char* slot(unsigned index) { return memory.get() + (index % ringSize) * readAheadPiece; }
  unsigned char* ownPiece() { return memory.get() + ringSize * readAheadPiece; }

  static void* run(void* self) {
    static_cast<Ring*>(self)->fill();
    return nullptr;
  }

  // Tells the reader to end: before it runs, it sees the stop as it starts; when it waits for a
  // free piece, the one more lets it go and see the stop.
  void stopReader() {
    stop.store(true, std::memory_order_release);
    free.release();
  }

  // The reader's side: takes over from the first piece the consumer has not claimed, then fills
  // pieces until the end, a failure or a stop.
  void fill() {
    {
      std::lock_guard hold(handOver);
      if (stop.load(std::memory_order_acquire))
        return;
      first = claimed;
      started = true;
    }
    off_t at = start + pieceStart(first);
    for (unsigned index = first;; ++index) {
      free.acquire();
      if (stop.load(std::memory_order_acquire))
        return;
      ssize_t n = readPiece(fd, at, slot(index), pieceLength(index));
      length[index % ringSize] = n;
      if (n < 0)
        error = errno;
      else
        at += n;
      full.release();
      if (n <= 0)
        return;
    }
  }

  int fd;
  off_t start;
  std::unique_ptr<unsigned char[]> memory;
  std::mutex handOver;   // guards claimed, first and started
  unsigned claimed = 0;  // pieces the consumer took to read itself
  unsigned first = 0;    // the reader's first piece
  bool started = false;  // the reader has taken over
  ssize_t length[ringSize] = {};
  int error = 0;  // written before the failed piece is released, read after it is acquired
  // One more than the ring, for stopReader.
  std::counting_semaphore<ringSize + 1> free{ringSize};
  std::counting_semaphore<ringSize> full{0};
  std::atomic<bool> stop{false};
};

using Take = function<bool(unsigned char const*, size_t)>;

// Gives the consumer a piece of n bytes (n < 0: reading failed with errorNumber): true to go on;
// false with the result at the end, on the failure or on a refusal.
bool offer(Take const& take, unsigned char const* bytes, ssize_t n, int errorNumber, int& readError,
           ReadAheadResult& result) {
  if (n < 0) {
    readError = errorNumber;
    result = ReadAheadResult::readFailed;
    return false;
  }
  if (n == 0) {
    result = ReadAheadResult::done;
    return false;
  }
  if (!take(bytes, size_t(n))) {
    result = ReadAheadResult::refused;
    return false;
  }
  return true;
}

ReadAheadResult readHere(int fd, Take const& take, int& readError) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[readAheadPiece]);
  ReadAheadResult result = ReadAheadResult::done;
  for (unsigned index = 0;; ++index) {
    ssize_t n = readPiece(fd, -1, buffer.get(), pieceLength(index));
    if (!offer(take, buffer.get(), n, errno, readError, result))
      return result;
  }
}

// Gives the consumer the pieces the reader fills, from its first one on.
ReadAheadResult takeFromRing(Ring& ring, Take const& take, int& readError) {
  ReadAheadResult result = ReadAheadResult::done;
  for (unsigned index = ring.first;; ++index) {
    ring.full.acquire();
    ssize_t n = ring.length[index % ringSize];
    // The error number is the reader's only for a failed piece, and may be written meanwhile.
    if (!offer(take, ring.slot(index), n, n < 0 ? ring.error : 0, readError, result)) {
      if (result == ReadAheadResult::refused)
        ring.stopReader();
      return result;
    }
    ring.free.release();
  }
}

// Reads and gives the consumer the pieces nobody has claimed yet: true once the reader has taken
// over; false with the result at the end, on a failure or a refusal (the reader is told to stop).
bool takeUntilTheReaderRuns(Ring& ring, Take const& take, int& readError, ReadAheadResult& result) {
  off_t at = ring.start;
  for (;;) {
    unsigned index;
    {
      std::lock_guard hold(ring.handOver);
      if (ring.started)
        return true;
      index = ring.claimed++;
    }
    ssize_t n = readPiece(ring.fd, at, ring.ownPiece(), pieceLength(index));
    if (!offer(take, ring.ownPiece(), n, errno, readError, result)) {
      ring.stopReader();
      return false;
    }
    at += n;
  }
}

}  // namespace

ReadAheadResult readAhead(int fd, Take const& take, int& readError) {
  readError = 0;
  // Pipes and the like are read in order on this thread: the pieces are read at their offsets.
  off_t start = ::lseek(fd, 0, SEEK_CUR);
  if (start < 0)
    return readHere(fd, take, readError);
  Ring ring(fd, start);
  pthread_t reader;
  if (pthread_create(&reader, nullptr, &Ring::run, &ring) != 0)
    return readHere(fd, take, readError);
  ReadAheadResult result = ReadAheadResult::done;
  if (takeUntilTheReaderRuns(ring, take, readError, result))
    result = takeFromRing(ring, take, readError);
  pthread_join(reader, nullptr);
  return result;
}
