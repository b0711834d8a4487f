// The regular-expression compiler and the bit-parallel search.
#include "base/Regex.h"

#include <cstring>

namespace {

inline uint64_t bit(uint32_t state) {
  return uint64_t(1) << state;
}

// What a piece of pattern contributes: the states it can begin with, the states it can end
// with, and whether it can match nothing. The follow masks are filled as pieces are joined, so
// every empty path (through "?", "*", nested groups, empty alternatives) is folded in at once.
struct Piece {
  uint64_t first = 0;
  uint64_t last = 0;
  bool nullable = true;
};

struct Compiler {
  RegexProgram& p;
  char const* pos;
  char const* end;

  void followWith(uint64_t from, uint64_t to) {
    for (; from; from &= from - 1)
      p.follow[__builtin_ctzll(from)] |= to;
  }

  // Takes the next state for an atom whose bytes (or anchor) are set at state n; a state may not
  // reach the join limit, which keeps one state free for every open group and the end.
  bool takeState(Piece& piece) {
    uint32_t n = p.nextState;
    if (n + 1 > p.joinLimit)
      return false;
    p.nextState = n + 1;
    piece.first = piece.last = bit(n);
    piece.nullable = false;
    return true;
  }

  bool byteAtom(unsigned char c, Piece& piece) {
    if (p.nextState >= 64)
      return false;
    p.bytes[c] |= bit(p.nextState);
    return takeState(piece);
  }

  void addRange(bool* set, unsigned lo, unsigned hi) {
    for (unsigned c = lo; c <= hi; ++c)
      set[c] = true;
  }

  bool addClass(bool* set, char const* name, size_t n) {
    auto is = [&](char const* word) { return std::strlen(word) == n && std::memcmp(word, name, n) == 0; };
    if (is("alnum")) {
      addRange(set, '0', '9');
      addRange(set, 'A', 'Z');
      addRange(set, 'a', 'z');
    } else if (is("cntrl")) {
      addRange(set, 0, 31);
      set[127] = true;
    } else if (is("lower")) {
      addRange(set, 'a', 'z');
    } else if (is("space")) {
      addRange(set, 9, 13);
      set[32] = true;
    } else if (is("alpha")) {
      addRange(set, 'A', 'Z');
      addRange(set, 'a', 'z');
    } else if (is("digit")) {
      addRange(set, '0', '9');
    } else if (is("print")) {
      addRange(set, 32, 126);
    } else if (is("upper")) {
      addRange(set, 'A', 'Z');
    } else if (is("blank")) {
      set[9] = set[32] = true;
    } else if (is("graph")) {
      addRange(set, 33, 126);
    } else if (is("punct")) {
      addRange(set, 33, 47);
      addRange(set, 58, 64);
      addRange(set, 91, 96);
      addRange(set, 123, 126);
    } else if (is("xdigit")) {
      addRange(set, '0', '9');
      addRange(set, 'A', 'F');
      addRange(set, 'a', 'f');
    } else {
      return false;
    }
    return true;
  }

  // pos is just after "[".
  bool bracket(Piece& piece) {
    bool set[256] = {};
    bool negate = false;
    if (pos < end && *pos == '^') {
      negate = true;
      ++pos;
    }
    bool first = true;
    for (;;) {
      if (pos == end)
        return false;
      unsigned char c = static_cast<unsigned char>(*pos);
      if (c == ']' && !first) {
        ++pos;
        break;
      }
      first = false;
      if (c == '[' && pos + 1 < end && (pos[1] == '.' || pos[1] == '='))
        return false;
      if (c == '[' && pos + 1 < end && pos[1] == ':') {
        char const* name = pos + 2;
        char const* q = name;
        while (q + 1 < end && !(q[0] == ':' && q[1] == ']'))
          ++q;
        if (q + 1 >= end)
          return false;
        if (!addClass(set, name, size_t(q - name)))
          return false;
        pos = q + 2;
        continue;
      }
      ++pos;
      if (pos + 1 < end && *pos == '-' && pos[1] != ']') {
        unsigned char last = static_cast<unsigned char>(pos[1]);
        if (last < c)
          return false;
        addRange(set, c, last);
        pos += 2;
      } else {
        set[c] = true;
      }
    }
    if (p.nextState >= 64)
      return false;
    for (unsigned c = 0; c < 256; ++c)
      if (set[c] != negate)
        p.bytes[c] |= bit(p.nextState);
    return takeState(piece);
  }

  // One alternative: atoms and groups, each with at most one quantifier, until the end of the
  // pattern, a ")" or a "|".
  bool sequence(Piece& seq) {
    seq = Piece();
    Piece item;
    bool haveItem = false;
    auto join = [&] {
      if (!haveItem)
        return;
      followWith(seq.last, item.first);
      if (seq.nullable)
        seq.first |= item.first;
      seq.last = item.nullable ? seq.last | item.last : item.last;
      seq.nullable = seq.nullable && item.nullable;
      haveItem = false;
    };
    bool quantifiable = false;
    while (pos < end && *pos != ')' && *pos != '|') {
      char c = *pos;
      if (quantifiable && (c == '?' || c == '*' || c == '+')) {
        ++pos;
        if (c != '?')
          followWith(item.last, item.first);
        if (c != '+')
          item.nullable = true;
        quantifiable = false;  // a further quantifier is an ordinary byte
        continue;
      }
      join();
      ++pos;
      switch (c) {
        case '\\':
          if (pos == end)
            return false;
          if (!byteAtom(static_cast<unsigned char>(*pos++), item))
            return false;
          break;
        case '.':
          if (p.nextState >= 64)
            return false;
          for (unsigned b = 0; b < 256; ++b)
            p.bytes[b] |= bit(p.nextState);
          if (!takeState(item))
            return false;
          break;
        case '[':
          if (!bracket(item))
            return false;
          break;
        case '^':
        case '$':
          if (p.nextState >= 64)
            return false;
          (c == '^' ? p.startAnchored : p.endAnchored) |= bit(p.nextState);
          if (!takeState(item))
            return false;
          break;
        case '(': {
          if (p.joinLimit == 0 || p.joinLimit - 1 < p.nextState)
            return false;
          --p.joinLimit;
          if (!alternatives(item))
            return false;
          if (pos == end || *pos != ')')
            return false;
          ++pos;
          ++p.joinLimit;
          break;
        }
        default:
          if (!byteAtom(static_cast<unsigned char>(c), item))
            return false;
          break;
      }
      haveItem = true;
      quantifiable = true;
    }
    join();
    return true;
  }

  // Alternatives separated by "|".
  bool alternatives(Piece& all) {
    all = Piece();
    all.nullable = false;
    for (;;) {
      Piece alt;
      if (!sequence(alt))
        return false;
      all.first |= alt.first;
      all.last |= alt.last;
      all.nullable = all.nullable || alt.nullable;
      if (pos == end || *pos != '|')
        return true;
      ++pos;
    }
  }
};

// The states s leads to by passing anchors of the given set without reading a byte. Anchors may
// stand in a row ("^^a", "a$$", "^(^a)"): each one passed may lead to the next.
uint64_t passAnchors(RegexProgram const& p, uint64_t s, uint64_t anchors) {
  for (;;) {
    uint64_t more = s;
    for (uint64_t a = s & anchors; a; a &= a - 1)
      more |= p.follow[__builtin_ctzll(a)];
    if (more == s)
      return s;
    s = more;
  }
}

// The states at the start of the text: "^" can be passed there, and "$" too when the text is empty.
uint64_t startStates(RegexProgram const& p, bool emptyText) {
  return passAnchors(p, p.initial, p.startAnchored | (emptyText ? p.endAnchored : 0));
}

// Whether the state set s, at the end of the text, accepts, possibly after passing "$" states
// (and "^" ones when the end is also the start).
bool acceptsAtEnd(RegexProgram const& p, uint64_t s, bool emptyText) {
  return (passAnchors(p, s, p.endAnchored | (emptyText ? p.startAnchored : 0)) & p.accepting) != 0;
}

}  // namespace

int regexCompile(RegexProgram& program, char const* begin, char const* end) {
  std::memset(&program, 0, sizeof program);
  if (begin == end)
    return 0;
  program.joinLimit = 63;
  Compiler c{program, begin, end};
  Piece whole;
  if (!c.alternatives(whole) || c.pos != end)
    return -1;
  // The state after the last atom accepts.
  uint64_t accept = bit(program.nextState);
  c.followWith(whole.last, accept);
  program.initial = whole.first | (whole.nullable ? accept : 0);
  program.accepting = accept;
  return 0;
}

bool regexMatch(RegexProgram const& p, char const* begin, char const* end) {
  if (p.initial == 0)
    return true;
  uint64_t s = startStates(p, begin == end);
  uint64_t anywhere = p.initial & ~p.startAnchored;
  for (char const* q = begin; q != end; ++q) {
    s |= anywhere;
    if (s == 0)
      return false;
    if (s & p.accepting)
      return true;
    uint64_t next = 0;
    for (uint64_t a = s & p.bytes[static_cast<unsigned char>(*q)]; a; a &= a - 1)
      next |= p.follow[__builtin_ctzll(a)];
    s = next;
  }
  return acceptsAtEnd(p, s | anywhere, begin == end);
}

RegExp::RegExp(string_view pattern) {
  valid_ = regexCompile(program_, pattern.begin(), pattern.end()) == 0;
  if (valid_)
    prepare();
}

void RegExp::prepare() {
  uint32_t states = program_.nextState + 1;
  blocks_ = (states + 7) / 8;
  for (uint32_t b = 0; b < blocks_; ++b)
    for (unsigned subset = 0; subset < 256; ++subset) {
      uint64_t u = 0;
      for (unsigned i = 0; i < 8; ++i)
        if (subset & (1u << i) && b * 8 + i < 64)
          u |= program_.follow[b * 8 + i];
      followOf_[b][subset] = u;
    }
  uint64_t anywhere = program_.initial & ~program_.startAnchored;
  everyStart_ = (anywhere & program_.accepting) != 0;
  for (unsigned c = 0; c < 256; ++c)
    startByte_[c] = (program_.bytes[c] & anywhere) != 0;
  findLiterals();
}

// Most filter patterns hold a run of plain bytes that every match must contain ("timeout",
// "172.", ":fe:"), and anchored ones usually begin with one. Looking for that run with memcmp or
// memmem refuses most texts far faster than moving the state set over them.
void RegExp::findLiterals() {
  RegexProgram const& p = program_;
  uint32_t states = p.nextState;  // the accepting state is the last one
  int only[64];                   // the one byte a state accepts, or -1
  uint64_t passable = p.startAnchored | p.endAnchored;
  for (uint32_t n = 0; n < states; ++n) {
    unsigned count = 0;
    for (unsigned c = 0; c < 256; ++c)
      if (p.bytes[c] & bit(n)) {
        only[n] = int(c);
        ++count;
      }
    if (count)
      passable |= bit(n);
    if (count != 1)
      only[n] = -1;
  }

  // The bytes taken one by one from state n on, while each state has a single successor that
  // accepts a single byte; every path through n reads them in a row.
  auto chain = [&](uint32_t n, char* out, uint64_t& after, uint64_t& members) {
    uint32_t length = 0;
    members = 0;
    for (;;) {
      out[length++] = char(only[n]);
      members |= bit(n);
      after = p.follow[n];
      if (after == 0 || (after & (after - 1)) != 0)
        break;
      uint32_t next = uint32_t(__builtin_ctzll(after));
      if (next >= states || only[next] < 0 || (members & after))
        break;
      n = next;
    }
    return length;
  };

  uint64_t prefixStates = 0;
  if (p.initial && (p.initial & ~p.startAnchored) == 0) {
    uint64_t first = 0;
    for (uint64_t a = p.initial; a; a &= a - 1)
      first |= p.follow[__builtin_ctzll(a)];
    if (first && (first & (first - 1)) == 0) {
      uint32_t n = uint32_t(__builtin_ctzll(first));
      if (n < states && only[n] >= 0)
        prefixLength_ = chain(n, prefix_, afterPrefix_, prefixStates);
    }
  }

  uint64_t leadingStates = 0;
  uint64_t anywhere = p.initial & ~p.startAnchored;
  if (anywhere && (anywhere & (anywhere - 1)) == 0) {
    uint32_t n = uint32_t(__builtin_ctzll(anywhere));
    uint64_t after;
    if (n < states && only[n] >= 0)
      leadingLength_ = chain(n, leading_, after, leadingStates);
  }

  // A state every match passes: the accepting state cannot be reached without it.
  auto unavoidable = [&](uint32_t d) {
    uint64_t allowed = ~bit(d);
    uint64_t reach = p.initial & allowed;
    for (;;) {
      uint64_t more = reach;
      for (uint64_t a = reach & passable; a; a &= a - 1)
        more |= p.follow[__builtin_ctzll(a)];
      more &= allowed;
      if (more == reach)
        break;
      reach = more;
    }
    return (reach & p.accepting) == 0;
  };
  for (uint32_t n = 0; n < states; ++n) {
    if (only[n] < 0 || ((prefixStates | leadingStates) & bit(n)) || !unavoidable(n))
      continue;
    char run[64];
    uint64_t after, members;
    uint32_t length = chain(n, run, after, members);
    if (length > requiredLength_) {
      requiredLength_ = length;
      std::memcpy(required_, run, length);
    }
  }
}

bool RegExp::matches(string_view text) const {
  if (!valid_)
    return false;
  RegexProgram const& p = program_;
  if (p.initial == 0 || everyStart_)
    return true;
  auto q = reinterpret_cast<unsigned char const*>(text.begin());
  auto end = reinterpret_cast<unsigned char const*>(text.end());
  uint64_t s = 0;
  if (prefixLength_) {
    if (text.size() < prefixLength_ || std::memcmp(q, prefix_, prefixLength_) != 0)
      return false;
    q += prefixLength_;
    s = afterPrefix_;
  } else {
    s = startStates(p, q == end);
  }
  if (requiredLength_ && !memmem(text.begin(), text.size(), required_, requiredLength_))
    return false;
  uint64_t anywhere = p.initial & ~p.startAnchored;
  while (q != end) {
    s |= anywhere;
    if (s == 0)
      return false;
    if (s & p.accepting)
      return true;
    if (s == anywhere) {
      // Nothing under way: skip to where a match can start.
      if (leadingLength_) {
        auto hit = static_cast<unsigned char const*>(memmem(q, size_t(end - q), leading_, leadingLength_));
        q = hit ? hit : end;
      } else {
        while (q != end && !startByte_[*q])
          ++q;
      }
      if (q == end)
        break;
    }
    uint64_t live = s & p.bytes[*q++];
    uint64_t next = 0;
    for (uint32_t b = 0; b < blocks_; ++b)
      next |= followOf_[b][(live >> (8 * b)) & 0xFF];
    s = next;
  }
  return acceptsAtEnd(p, s | anywhere, text.size() == 0);
}

ref_ptr<RegExp> createRegExp(string_view pattern) {
  return ref_ptr<RegExp>(new RegExp(pattern));
}
