// Streaming a file through a consumer (a digest) while a second thread reads the next pieces,
// so reading the file and working on it overlap instead of adding up.
#pragma once

#include <cstddef>

#include "base/Function.h"

// The largest piece handed over. The first piece is small, so the consumer starts at once, and
// each next one twice as large up to this: every hand-over costs a wake-up of the other thread,
// which with pieces of a few hundred kilobytes added a tenth to a digest's time.
inline constexpr size_t readAheadPiece = 2u << 20;
inline constexpr size_t readAheadFirstPiece = 64u << 10;

enum class ReadAheadResult {
  done,        // every byte up to the end of the file was taken
  readFailed,  // reading failed; the error number is in readError
  refused,     // the consumer returned false; nothing was offered after that piece
};

// Reads fd from its current offset to its end and gives the consumer the bytes in order, in
// pieces of at most readAheadPiece bytes (never an empty one). A file is read at offsets (its
// own offset stays) on a thread of its own a few pieces ahead, and on this thread until that
// one runs; a descriptor without offsets (a pipe), or any when no thread can be started, is
// read in order on this thread. Returns once the reading thread has ended.
[[nodiscard]] ReadAheadResult readAhead(int fd, function<bool(unsigned char const*, size_t)> const& take,
                                        int& readError);
