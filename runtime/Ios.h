// ios: the formatting state and error state shared by every stream, and the attached buffer.
// It is the virtual base of ostream and istream, so one stream object holds exactly one ios.
#pragma once

class streambuf;

class ios {
 public:
  // Streams point at their own buffers: never moved by a byte copy.
  using pinned_in_memory = void;

  // Format flags.
  static constexpr unsigned boolalpha = 0x01;
  static constexpr unsigned dec = 0x02;
  static constexpr unsigned hex = 0x04;
  static constexpr unsigned oct = 0x08;
  static constexpr unsigned left = 0x10;
  static constexpr unsigned internal = 0x20;
  static constexpr unsigned right = 0x40;
  static constexpr unsigned showbase = 0x80;
  static constexpr unsigned scientific = 0x200;
  static constexpr unsigned basefield = 0x0E;
  static constexpr unsigned adjustfield = 0x70;

  // State bits.
  static constexpr unsigned goodbit = 0;
  static constexpr unsigned badbit = 1;
  static constexpr unsigned eofbit = 2;
  static constexpr unsigned failbit = 4;

  // Open modes of string and file streams.
  static constexpr unsigned app = 0x01;
  static constexpr unsigned binary = 0x04;
  static constexpr unsigned in = 0x08;
  static constexpr unsigned out = 0x10;

  // Seek origins and directions.
  static constexpr int beg = 0;
  static constexpr int cur = 1;
  static constexpr int end = 2;
  static constexpr unsigned seekIn = 8;
  static constexpr unsigned seekOut = 16;

  ios() = default;
  ios(ios const&) = delete;
  ios& operator=(ios const&) = delete;
  virtual ~ios();

  void init(streambuf* buffer);
  streambuf* rdbuf() const { return buffer_; }
  // Attaches another buffer and returns the old one; the state is reset (bad without a buffer).
  streambuf* rdbuf(streambuf* buffer);

  unsigned flags() const { return flags_; }
  unsigned flags(unsigned f);
  unsigned setf(unsigned f);
  unsigned setf(unsigned f, unsigned mask);
  unsigned unsetf(unsigned f);
  int precision() const { return precision_; }
  int precision(int p);
  int width() const { return width_; }
  int width(int w);
  char fill() const { return fill_; }
  char fill(char c);

  unsigned rdstate() const { return state_; }
  void clear(unsigned state = goodbit);
  void setstate(unsigned bits) { clear(state_ | bits); }
  bool good() const { return state_ == 0; }
  bool eof() const { return (state_ & eofbit) != 0; }
  bool fail() const { return (state_ & (failbit | badbit)) != 0; }
  bool bad() const { return (state_ & badbit) != 0; }
  bool operator!() const { return fail(); }
  explicit operator bool() const { return !fail(); }

  // User data: a process-wide index, and the word it names in this stream (zero until set).
  static int xalloc();
  long& iword(int index);

 protected:
  unsigned flags_ = dec;
  int precision_ = 6;
  int width_ = 0;
  char fill_ = ' ';
  unsigned state_ = goodbit;
  streambuf* buffer_ = nullptr;
  long* words_ = nullptr;
  int wordCount_ = 0;
};
