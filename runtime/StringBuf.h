// stringbuf: a stream buffer over a string that it holds; ostringstream and istringstream are the
// streams that own one. Writing grows the string by its own length (at least 20 bytes) at a time.
#pragma once

#include "runtime/Istream.h"
#include "runtime/Ostream.h"
#include "runtime/Streambuf.h"
#include "runtime/String.h"

class stringbuf : public streambuf {
 public:
  // mode: ios::out and ios::in say which areas span the string; ios::app starts writing at its
  // end.
  explicit stringbuf(unsigned mode = ios::in | ios::out) : stringbuf(string(), mode) {}
  stringbuf(string const& text, unsigned mode);
  ~stringbuf() override;

  // With output mode, the bytes from the put start to the put pointer; else the held string.
  string str() const;
  // Replaces the held string and spans the areas over it again.
  void str(string const& text);

  int underflow() override;
  int overflow(int c) override;

 private:
  string text_;
  unsigned mode_;
};

class ostringstream : public ostream {
 public:
  explicit ostringstream(unsigned mode = ios::out) : ostringstream(string(), mode) {}
  explicit ostringstream(string const& text, unsigned mode = ios::out) : buf_(text, mode | ios::out) {
    init(&buf_);
  }
  ~ostringstream() override;

  string str() const { return buf_.str(); }
  void str(string const& text) { buf_.str(text); }
  stringbuf* rdbuf() const { return const_cast<stringbuf*>(&buf_); }

 private:
  stringbuf buf_;
};

class istringstream : public istream {
 public:
  explicit istringstream(string const& text, unsigned mode = ios::in) : buf_(text, mode | ios::in) {
    init(&buf_);
  }
  ~istringstream() override;

  string str() const { return buf_.str(); }
  void str(string const& text) { buf_.str(text); }
  stringbuf* rdbuf() const { return const_cast<stringbuf*>(&buf_); }

 private:
  stringbuf buf_;
};
