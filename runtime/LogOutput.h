// Where the program's log goes. Every diagnostic line is written to `cout`; a program whose
// standard output carries lines made to be parsed (the sampler's page lines, a benchmark's JSON
// report, what a check script reads) sends `cout` to standard error instead, so the two never share
// a stream. On the way each line goes out in one write, as soon as it ends: lines of several
// sources sharing the descriptor (threads, child processes, the C library's own stderr) do not
// tear each other, and a run that stops early has written every line it finished. The log is read
// on a terminal and carries text from outside (a server's names and answers, files): the sink
// escapes every control in every line, whoever wrote it.
#pragma once

#include "runtime/Streambuf.h"

// Writes the log form of the n bytes at in to out (room for 4 * n bytes) and answers its length:
// each byte of a C0 control (newline included), DEL, a C1 control written in UTF-8 (U+0080 to
// U+009F), or of anything that is not well-formed UTF-8 (a lone 0x9B is a C1 control to an 8-bit
// terminal) becomes "\xNN" (two upper-case hex digits); every other byte, the rest of UTF-8
// included, stays as it is. keepTab leaves tabs as they are (the sink: a tab moves the cursor
// and commands nothing, and the program's own lines, its module list, use it).
unsigned escapeLogBytes(char const* in, unsigned n, char* out, bool keepTab = false);

// How many of the n bytes at text end before a UTF-8 sequence that the bytes cut short (n when
// none is): a long line split there keeps each character whole in one piece.
unsigned wholeUtf8Prefix(char const* text, unsigned n);

// A line-whole, escaping output to a descriptor. It has no put area of its own, so that every byte
// comes through overflow or xsputn: a line leaves in one write when its newline arrives, escaped
// (escapeLogBytes) but for that newline and tabs. A flush writes the unfinished line too. A single line
// longer than lineLimit goes out in pieces of at most that size.
class LineWriteBuf : public streambuf {
 public:
  static constexpr unsigned firstSize = 256;
  static constexpr unsigned lineLimit = 65536;

  explicit LineWriteBuf(int handle);
  ~LineWriteBuf() override;
  LineWriteBuf(LineWriteBuf const&) = delete;
  LineWriteBuf& operator=(LineWriteBuf const&) = delete;

  int sync() override;
  unsigned xsputn(char const* bytes, unsigned n) override;
  int overflow(int c) override;
  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;

 private:
  // Takes the bytes in, writing each line as it ends and pieces of a line beyond the limit.
  bool put(char const* bytes, unsigned n);
  // One write of the first n bytes held, escaped, the rest moved to the start.
  bool writeFirst(unsigned n);
  bool grow();

  char first_[firstSize];
  char* area_ = first_;
  unsigned size_ = firstSize;
  unsigned held_ = 0;
  int handle_;
};

// Points `cout` at standard error through a LineWriteBuf, for the rest of the run (the buffer is
// never destroyed: log lines may come from static objects' destructors). Calling it again changes
// nothing.
void sendLogToStandardError();
