// istream: reads bytes, lines, words and numbers from the attached streambuf (Streambuf.h);
// iostream joins it with ostream on one buffer and one ios.
#pragma once

#include <cctype>
#include <climits>

#include "runtime/Ios.h"
#include "runtime/Ostream.h"
#include "runtime/Streambuf.h"
#include "runtime/String.h"

class istream : virtual public ios {
 public:
  explicit istream(streambuf* buffer) { init(buffer); }
  ~istream() override;

  // The next byte, or -1 with end of file and fail set.
  int get();
  istream& get(char& c);
  // At most n - 1 bytes up to the delimiter, which stays in the stream; always NUL-terminated.
  istream& get(char* buffer, unsigned n, char delimiter = '\n');
  // As get, but the delimiter is consumed; a line longer than n - 1 bytes sets fail.
  istream& getline(char* buffer, unsigned n, char delimiter = '\n');
  // Bytes up to the delimiter (consumed, not stored); reaching the end sets end of file and fail
  // even when bytes were stored.
  istream& getline(string& line, char delimiter = '\n');
  istream& read(char* buffer, unsigned n);
  unsigned readsome(char* buffer, unsigned n);
  // The count of bytes the last get, getline, read or readsome took.
  unsigned gcount() const { return count_; }
  int peek();
  istream& ignore(unsigned n = 1, int delimiter = streambuf::eof);
  istream& putback(char c);
  istream& unget();
  int sync();
  istream& seekg(long long position);
  istream& seekg(long long offset, int origin);
  long long tellg();

  istream& operator>>(char* word);
  istream& operator>>(string& word);
  istream& operator>>(char& c);
  istream& operator>>(short& value);
  istream& operator>>(unsigned short& value);
  istream& operator>>(int& value);
  istream& operator>>(unsigned& value);
  istream& operator>>(long& value);
  istream& operator>>(unsigned long& value);
  istream& operator>>(long long& value);
  istream& operator>>(unsigned long long& value);
  istream& operator>>(float& value);
  istream& operator>>(double& value);
  istream& operator>>(long double& value);
  istream& operator>>(ios& (*manipulator)(ios&)) {
    manipulator(*this);
    return *this;
  }

 protected:
  istream() = default;

 private:
  // Sets the bits, and bad as well when the buffer ended on an error rather than a real end.
  void hitEnd(unsigned bits);
  // Skips white space; false (with the state set) when nothing is left to read.
  bool skipWhite();
  // Skips white space, then hands `put(index, byte)` the bytes of one word: up to the next white
  // space, the end, or width() - 1 bytes. Answers how many; none sets failbit.
  template <class Put>
  unsigned extractWord(Put put) {
    if (!skipWhite())
      return 0;
    unsigned limit = width_ > 0 ? static_cast<unsigned>(width_) - 1 : UINT_MAX;
    unsigned stored = 0;
    while (stored < limit) {
      int c = buffer_->sgetc();
      if (c == streambuf::eof) {
        hitEnd(stored == 0 ? (eofbit | failbit) : eofbit);
        break;
      }
      if (std::isspace(c))
        break;
      put(stored++, static_cast<char>(c));
      buffer_->sbumpc();
    }
    if (stored == 0)
      setstate(failbit);
    return stored;
  }
  // The common start of get and getline into a buffer of n bytes: an empty result, and false
  // (with failbit) when nothing may be read.
  bool beginLineRead(char* buffer, unsigned n);
  // Reads one word of at most limit - 1 bytes into area (NUL-terminated) for a number; false
  // when nothing could be read.
  bool readNumberWord(char* area, int limit);
  template <typename T, typename Convert>
  istream& extractNumber(T& value, int limit, Convert convert);
  unsigned count_ = 0;
};

class iostream : public istream, public ostream {
 public:
  explicit iostream(streambuf* buffer) { init(buffer); }
  ~iostream() override;

 protected:
  iostream() = default;
};

// Standard input (StdStreams.cpp).
extern istream cin;
