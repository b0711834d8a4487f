// Filtering 10 MB of log and inventory lines with RegExp, std::regex and RE2 in the same run: each
// benchmark counts the lines a typical filter pattern matches. Before timing, the three engines
// must agree on every count; the benchmark stops with a message when they do not.
//
// RegexOurs/<name> is our engine, RegexStd/<name> std::regex (ECMAScript, its default grammar),
// RegexRe2/<name> RE2 with Latin-1 input so that it, like ours, sees bytes. The patterns keep to
// the part of the grammars the three share (no "\n" in the lines, so "." and "$" mean the same in
// all three); where a spelling differs the table gives each engine its own.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/Regex.h"

namespace {

// Turns each pattern into three benchmarks, one per engine, that search the same generated lines
// and count those with a match. Registration happens before main and only stores names and
// callbacks; the text, the compiled expressions and the agreed counts are made on first use and
// kept in function statics. A run asks for the agreed count before its timed loop, which compiles
// the pattern and searches the text once with all three engines, so the loop itself pays for
// searching alone. The caches of expressions and counts take no lock, so these benchmarks must
// stay single-threaded.
struct Pattern {
  char const* name;
  char const* ours;
  char const* ecma;  // for std::regex
  char const* re2;
};

// The patterns are tied to the text built below, so that lines nearly match as well as match. For
// "interface", GigabitEthernet1/0/45 matches, ge-1/0/45 does not because a dash parts its letters
// from its digits, and TenGigE1/0/0/45 does not because its third number is 0. A change to the
// generated names can therefore empty a pattern's count without any error, as three counts of 0
// still agree.
Pattern const patterns[] = {
    {"word", "timeout", "timeout", "timeout"},
    {"alternation", "error|failed|denied", "error|failed|denied", "error|failed|denied"},
    {"anchored", "^2026-12-14T13:", "^2026-12-14T13:", "^2026-12-14T13:"},
    {"interface", "[[:alpha:]]+[0-9]+/[0-9]+/4[0-7]", "[[:alpha:]]+[0-9]+/[0-9]+/4[0-7]",
     "[[:alpha:]]+[0-9]+/[0-9]+/4[0-7]"},
    {"ip", "172\\.(1[6-9]|2[0-9]|3[01])\\.[0-9]+\\.[0-9]+", "172\\.(1[6-9]|2[0-9]|3[01])\\.[0-9]+\\.[0-9]+",
     "172\\.(1[6-9]|2[0-9]|3[01])\\.[0-9]+\\.[0-9]+"},
    {"mac", "[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:fe:", "[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:fe:",
     "[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:fe:"},
    {"host", "(core|edge)-[a-z]+-[0-9]+\\.dc[2-4]\\..*down$", "(core|edge)-[a-z]+-[0-9]+\\.dc[2-4]\\..*down$",
     "(core|edge)-[a-z]+-[0-9]+\\.dc[2-4]\\..*down$"},
};
constexpr int patternCount = int(sizeof patterns / sizeof patterns[0]);

// A lower bound: the line that reaches it is kept whole, so the text can end slightly above 10
// MiB.
constexpr size_t textBytes = 10u << 20;

struct Line {
  char const* p;
  size_t n;
};

// Log lines from network devices and servers with host names, addresses, interfaces and MAC
// addresses, deterministic from a fixed seed.
struct Corpus {
  std::string text;
  // These point into text, so text must stay unchanged once they are filled; a copied Corpus would
  // still point into the first one's text.
  std::vector<Line> lines;

  Corpus() {
    std::mt19937 rng(2026);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    static char const* const roles[] = {"core-sw", "edge-rt", "acc-sw", "fw", "ap", "srv-db", "srv-web"};
    // One call below serves all five formats with two unsigned values, so a new entry must consume
    // exactly two.
    static char const* const ifKinds[] = {"ge-%u/0/%u", "xe-%u/1/%u", "GigabitEthernet%u/0/%u",
                                          "TenGigE%u/0/0/%u", "eth%u.%u"};
    static char const* const daemons[] = {"ifmgr", "dhcpd", "snmpd", "bgpd", "sshd", "inventory"};
    std::vector<size_t> starts;
    char buf[512];
    while (text.size() < textBytes) {
      char host[64], iface[48], ip[24], peer[24], mac[24];
      std::snprintf(host, sizeof host, "%s-%u.dc%u.example.net", roles[pick(7)], pick(40), 1 + pick(5));
      std::snprintf(iface, sizeof iface, ifKinds[pick(5)], pick(4), pick(48));
      auto address = [&](char* out) {
        switch (pick(3)) {
          case 0:
            std::snprintf(out, 24, "10.%u.%u.%u", pick(256), pick(256), 1 + pick(254));
            break;
          case 1:
            // The second octet runs from 10 to 39, on both sides of the 16 to 31 that the "ip"
            // pattern accepts: 172.20 matches, 172.12 and 172.35 do not.
            std::snprintf(out, 24, "172.%u.%u.%u", 10 + pick(30), pick(256), 1 + pick(254));
            break;
          default:
            std::snprintf(out, 24, "192.168.%u.%u", pick(256), 1 + pick(254));
        }
      };
      address(ip);
      address(peer);
      // The first byte is 00 and the second 1b to 1d, so the "mac" pattern can find its fe only in
      // the third, fourth or fifth byte; the last one has no colon after it.
      std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", 0, 0x1b + pick(3), pick(256), pick(256),
                    pick(256), pick(256));
      int n = std::snprintf(buf, sizeof buf, "2026-12-14T%02u:%02u:%02u.%03u %s %s[%u]: ", pick(24), pick(60),
                            pick(60), pick(1000), host, daemons[pick(6)], 100 + pick(30000));
      // The message overwrites the header's terminator. The header stays well under 100
      // characters, so n is its true length and room cannot wrap around.
      char* m = buf + n;
      size_t room = sizeof buf - size_t(n);
      switch (pick(8)) {
        case 0:
          std::snprintf(m, room, "interface %s (%s) changed state to %s", iface, mac,
                        pick(4) ? "up" : "down");
          break;
        case 1:
          std::snprintf(m, room, "DHCPACK on %s to %s via vlan%u lease %u s", ip, mac, pick(4000),
                        600 * (1 + pick(24)));
          break;
        case 2:
          std::snprintf(m, room, "poll of %s %s after %u ms, retry %u", peer,
                        pick(20) ? "answered" : "timeout", pick(5000), pick(4));
          break;
        case 3:
          std::snprintf(m, room, "neighbor %s state %s, %u prefixes received", peer,
                        pick(10) ? "Established" : "Idle", pick(800000));
          break;
        case 4:
          std::snprintf(m, room, "login by admin from %s port %u %s", ip, 1024 + pick(60000),
                        pick(30) ? "accepted" : (pick(2) ? "failed" : "denied"));
          break;
        case 5:
          std::snprintf(m, room, "%s %s mac %s ip %s serial FX%08u", iface, pick(50) ? "ok" : "error", mac,
                        ip, pick(100000000));
          break;
        case 6:
          std::snprintf(m, room, "link %s on %s speed %u Mb/s duplex full, peer %s", pick(3) ? "up" : "down",
                        iface, pick(2) ? 1000 : 10000, peer);
          break;
        default:
          std::snprintf(m, room, "uplink %s to %s is down", iface, peer);
          break;
      }
      starts.push_back(text.size());
      text += buf;
      text += '\n';
    }
    // The end of the text serves as the start of a line that does not exist, so the last real line
    // gets its length by the same subtraction. With starts 0, 81 and 150 the lines are 80 and 68
    // bytes long, the newline left out.
    starts.push_back(text.size());
    // Offsets become pointers only now, because appending to text may have moved its storage.
    for (size_t i = 0; i + 1 < starts.size(); ++i)
      lines.push_back({text.data() + starts[i], starts[i + 1] - starts[i] - 1});
  }
};

// Built on the first call, outside the timed loops, and handed out by reference so that the line
// pointers stay valid.
Corpus const& corpus() {
  static Corpus const c;
  return c;
}

struct Engines {
  ref_ptr<RegExp> ours;
  std::regex library;
  std::unique_ptr<RE2> re2;
};

RE2::Options re2Options() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  o.set_log_errors(false);
  return o;
}

Engines const& engines(int i) {
  static std::unique_ptr<Engines> cache[patternCount];
  if (!cache[i]) {
    auto e = std::make_unique<Engines>();
    Pattern const& p = patterns[i];
    e->ours = createRegExp(p.ours);
    // The benchmarks need only a yes or no per line, so nosubs spares the library from recording
    // groups.
    e->library = std::regex(p.ecma, std::regex::ECMAScript | std::regex::optimize | std::regex::nosubs);
    e->re2 = std::make_unique<RE2>(p.re2, re2Options());
    // std::regex reports a bad pattern by throwing from its constructor, so only the other two are
    // asked here.
    if (!e->ours->isValid() || !e->re2->ok()) {
      std::fprintf(stderr, "RegexBench: pattern %s does not compile\n", p.name);
      std::exit(1);
    }
    cache[i] = std::move(e);
  }
  return *cache[i];
}

size_t countOurs(RegExp const& r) {
  size_t count = 0;
  for (Line const& l : corpus().lines)
    count += r.matches(string_view(l.p, unsigned(l.n)));
  return count;
}

size_t countStd(std::regex const& r) {
  size_t count = 0;
  for (Line const& l : corpus().lines)
    count += std::regex_search(l.p, l.p + l.n, r);
  return count;
}

// PartialMatch, like regex_search above, accepts a match anywhere in the line; a full match would
// make the counts differ.
size_t countRe2(RE2 const& r) {
  size_t count = 0;
  for (Line const& l : corpus().lines)
    count += RE2::PartialMatch(re2::StringPiece(l.p, l.n), r);
  return count;
}

// The matching-line count the three engines agree on; stops the program when they do not.
size_t agreedCount(int i) {
  static size_t counts[patternCount];
  static bool known[patternCount];
  if (!known[i]) {
    Engines const& e = engines(i);
    size_t a = countOurs(*e.ours), b = countStd(e.library), c = countRe2(*e.re2);
    // Equal totals are the whole test: the engines could pick different lines and still pass if
    // the numbers came out the same.
    if (a != b || a != c) {
      std::fprintf(stderr,
                   "RegexBench: pattern %s: %zu lines match with RegExp, %zu with std::regex, %zu with RE2\n",
                   patterns[i].name, a, b, c);
      std::exit(1);
    }
    counts[i] = a;
    known[i] = true;
  }
  return counts[i];
}

template <class Count>
void run(benchmark::State& state, int i, Count count) {
  size_t expected = agreedCount(i);
  size_t got = 0;
  for (auto _ : state) {
    // The lookup finds an engine that agreedCount has already compiled, so no compilation is
    // timed.
    got = count(engines(i));
    benchmark::DoNotOptimize(got);
  }
  // Looks at the last iteration's count only.
  if (got != expected)
    state.SkipWithError("count differs from the agreed one");
  // The size includes one newline per line, which no engine is given to search.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus().text.size()));
  state.counters["lines"] = double(corpus().lines.size());
  state.counters["matching"] = double(expected);
}

// Initializing this constant performs the registration, before main looks for benchmarks to run.
// The index is captured by value because the callbacks run long after the loop has ended.
int const registered = [] {
  for (int i = 0; i < patternCount; ++i) {
    std::string name = patterns[i].name;
    benchmark::RegisterBenchmark(("RegexOurs/" + name).c_str(), [i](benchmark::State& s) {
      run(s, i, [](Engines const& e) { return countOurs(*e.ours); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("RegexStd/" + name).c_str(), [i](benchmark::State& s) {
      run(s, i, [](Engines const& e) { return countStd(e.library); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("RegexRe2/" + name).c_str(), [i](benchmark::State& s) {
      run(s, i, [](Engines const& e) { return countRe2(*e.re2); });
    })->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
