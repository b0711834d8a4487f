// ofstream and ifstream: file streams that open a descriptor and own the buffer on it
// (FileBuf.h). A file that cannot be opened leaves the stream bad with no buffer; every later
// operation then does nothing, and callers test the state.
#pragma once

#include "runtime/FileBuf.h"
#include "runtime/Istream.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"

// Whether file streams opened without ios::binary translate line ends (LF written as CR LF, CR LF
// read as LF). On by default, as the client's files expect; the installer turns it off, having
// no text mode.
void setFileTextMode(bool on);
bool fileTextMode();

class ofstream : public ostream {
 public:
  ofstream() { init(nullptr); }
  // mode: ios::app appends (else the file is truncated), ios::binary writes bytes unchanged.
  ofstream(char const* path, unsigned mode);
  ofstream(string const& path, unsigned mode);
  ofstream(ofstream&& other);
  ~ofstream() override;

  void open(char const* path, unsigned mode);
  void close();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  filebuf* file_ = nullptr;
};

class ifstream : public istream {
 public:
  ifstream() { init(nullptr); }
  // mode: ios::binary reads bytes unchanged.
  ifstream(char const* path, unsigned mode);
  ifstream(string const& path, unsigned mode);
  ifstream(ifstream&& other);
  ~ifstream() override;

  void open(char const* path, unsigned mode);
  void close();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  ifilebuf* file_ = nullptr;
};
