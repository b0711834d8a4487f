// ostream: formats values onto the attached streambuf (Streambuf.h), with the format state of ios.
// Every insertion ends in one padded write; a stream whose state is not 0 writes nothing.
#pragma once

#include "runtime/Ios.h"
#include "runtime/Streambuf.h"
#include "runtime/String.h"

class ostream : virtual public ios {
 public:
  explicit ostream(streambuf* buffer) { init(buffer); }
  ~ostream() override;

  ostream& put(char c);
  ostream& write(char const* bytes, unsigned n);
  ostream& flush();
  ostream& seekp(long long position);
  ostream& seekp(long long offset, int origin);
  long long tellp();

  ostream& operator<<(bool value);
  ostream& operator<<(short value) { return *this << static_cast<int>(value); }
  ostream& operator<<(unsigned short value) { return *this << static_cast<unsigned>(value); }
  ostream& operator<<(int value);
  ostream& operator<<(unsigned value);
  ostream& operator<<(long value) { return *this << static_cast<long long>(value); }
  ostream& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
  ostream& operator<<(long long value);
  ostream& operator<<(unsigned long long value);
  ostream& operator<<(double value);
  ostream& operator<<(void const* pointer);
  ostream& operator<<(streambuf* source);
  ostream& operator<<(ostream& (*manipulator)(ostream&)) { return manipulator(*this); }
  ostream& operator<<(ios& (*manipulator)(ios&)) {
    manipulator(*this);
    return *this;
  }

  // Writes n bytes padded to the width with the fill character, then resets the width to 0 and
  // the adjustment to right: left adjustment lasts one insertion.
  void writePadded(char const* bytes, unsigned n);

 protected:
  // For derived streams that attach their buffer after construction.
  ostream() = default;

 private:
  void writeInteger(unsigned long long magnitude, bool negative);
};

ostream& operator<<(ostream& os, char const* text);
ostream& operator<<(ostream& os, char c);
ostream& operator<<(ostream& os, string const& text);
ostream& operator<<(ostream& os, string_view text);

ostream& endl(ostream& os);
ostream& flush(ostream& os);
ios& hex(ios& s);
ios& dec(ios& s);
ios& showbase(ios& s);

// The diagnostic streams on standard output and standard error (StdStreams.cpp). They exist
// before any other static object is built and after every other one is gone.
extern ostream cout;
extern ostream cerr;
