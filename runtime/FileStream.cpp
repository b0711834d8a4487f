// ofstream and ifstream: opening, closing and moving file streams.
#include "runtime/FileStream.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>

namespace {
std::atomic<bool> translateText{true};
}

void setFileTextMode(bool on) {
  translateText = on;
}

bool fileTextMode() {
  return translateText;
}

ofstream::ofstream(char const* path, unsigned mode) {
  open(path, mode);
}

ofstream::ofstream(string const& path, unsigned mode) {
  open(path.c_str(), mode);
}

// The descriptor and the buffer change owner together. The source is left closed and without a
// buffer, so its destructor neither closes the descriptor nor deletes the buffer now used here.
ofstream::ofstream(ofstream&& other) : fd_(other.fd_), file_(other.file_) {
  other.fd_ = -1;
  other.file_ = nullptr;
  other.init(nullptr);
  init(file_);
}

ofstream::~ofstream() {
  close();
  delete file_;
}

void ofstream::open(char const* path, unsigned mode) {
  if (fd_ >= 0)
    close();
  // close() keeps the buffer object, so one from an earlier open may still be here even when the
  // descriptor is already gone.
  delete file_;
  file_ = nullptr;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((mode & app) ? O_APPEND : O_TRUNC);
  fd_ = ::open(path, flags, 0666);
  if (fd_ < 0) {
    init(nullptr);
    return;
  }
  // The text mode setting is read once, at opening; changing it later does not affect this stream.
  file_ = new filebuf(fd_, !(mode & binary) && fileTextMode());
  init(file_);
}

void ofstream::close() {
  if (fd_ < 0)
    return;
  flush();
  // Also when the stream is no longer good: what the buffer holds still belongs in the file.
  if (file_->pubsync() != 0)
    setstate(badbit);
  // The buffer outlives the descriptor until the next open or the destructor, and its own
  // destructor syncs once more; with -1 in place, that cannot write to a file that has since
  // received the same number.
  file_->detach();
  ::close(fd_);
  fd_ = -1;
}

ifstream::ifstream(char const* path, unsigned mode) {
  open(path, mode);
}

ifstream::ifstream(string const& path, unsigned mode) {
  open(path.c_str(), mode);
}

ifstream::ifstream(ifstream&& other) : fd_(other.fd_), file_(other.file_) {
  other.fd_ = -1;
  other.file_ = nullptr;
  other.init(nullptr);
  init(file_);
}

ifstream::~ifstream() {
  close();
  delete file_;
}

void ifstream::open(char const* path, unsigned mode) {
  if (fd_ >= 0)
    close();
  delete file_;
  file_ = nullptr;
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    init(nullptr);
    return;
  }
  file_ = new ifilebuf(fd_, !(mode & binary) && fileTextMode());
  init(file_);
}

// Safe to repeat: the destructor calls this even after an explicit close, and the negative
// descriptor makes the second call return at once.
void ifstream::close() {
  if (fd_ < 0)
    return;
  file_->detach();
  ::close(fd_);
  fd_ = -1;
}
