// Regular expressions compiled into an automaton of at most 64 states held as 64-bit state sets;
// a text is searched by moving the whole state set one byte at a time. Nothing is allocated while
// compiling or matching. Patterns and texts are byte strings.
//
// Grammar: a byte matches itself; "\" + any byte matches that byte; "." any byte; "[...]" a
// bracket expression ("[^" negates, a leading "]" and a final "-" are literal, "a-z" ranges,
// "[:name:]" classes alnum cntrl lower space alpha digit print upper blank graph punct xdigit);
// "(" ")" groups; "|" alternatives; one "?", "*" or "+" after an atom or group (a second one, or
// one with nothing before it, is an ordinary byte); "^" and "$" are atoms that can be passed only
// at the start or the end of the text, as often as they stand there ("^^a" is "^a"). Every atom (including
// "^" and "$") takes one state, and every open group reserves one more; more than 63 is refused.
//
// Matching is a search: true when some part of the text matches, unless "^" or "$" anchor it.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/String.h"

struct RegexProgram {
  uint32_t nextState;  // next free state
  uint32_t joinLimit;  // the highest state still free for a group's join (63 at the start)
  uint64_t initial;
  uint64_t accepting;
  uint64_t startAnchored;
  uint64_t endAnchored;
  uint64_t follow[64];  // states reached after a state's byte, empty moves already folded in
  uint64_t bytes[256];  // states that accept a byte value
};

// 0, or -1 when the pattern is not accepted (the program is then not usable).
[[nodiscard]] int regexCompile(RegexProgram& program, char const* begin, char const* end);
bool regexMatch(RegexProgram const& program, char const* begin, char const* end);

class RegExp : public RefCounted {
 public:
  virtual bool isValid() const { return valid_; }
  // Whether the pattern occurs in the text; false for an invalid pattern.
  virtual bool matches(string_view text) const;

 private:
  friend ref_ptr<RegExp> createRegExp(string_view pattern);
  explicit RegExp(string_view pattern);
  void prepare();

  bool valid_ = false;
  RegexProgram program_;
  void findLiterals();

  // Derived from program_ for the search loop: the follow union of every subset of each block of
  // eight states, and the bytes that can start a match when no match is under way.
  uint32_t blocks_ = 0;
  uint64_t followOf_[8][256];
  bool startByte_[256];
  bool everyStart_ = false;
  // Bytes every match must begin with when the pattern is anchored at the start, and the states
  // after them; bytes every match contains somewhere. A text without them is refused at once.
  uint32_t prefixLength_ = 0;
  uint64_t afterPrefix_ = 0;
  char prefix_[64];
  uint32_t requiredLength_ = 0;
  char required_[64];
  // Bytes every match begins with when it may begin anywhere: the search jumps from one place
  // they occur to the next while no match is under way.
  uint32_t leadingLength_ = 0;
  char leading_[64];
};

ref_ptr<RegExp> createRegExp(string_view pattern);
