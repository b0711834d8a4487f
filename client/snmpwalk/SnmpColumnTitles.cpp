// Column name prefixes over camel-case MIB names.
#include "client/snmpwalk/SnmpColumnTitles.h"

#include <cstring>

namespace {

// Finds the prefix a group of column names shares in two passes: the first shortens a candidate
// until it starts each name, the second moves a cut that falls inside a word back before a
// capital. The title is what remains of a name after that prefix.
bool titleStartsWith(string const& text, string const& prefix) {
  return prefix.size() <= text.size() && std::memcmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool titleIsLower(char c) {
  return c >= 'a' && c <= 'z';
}

bool titleIsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

string snmpColumnPrefix(vector<string> const& names, string const& start) {
  string candidate = names.size() >= 2 ? names[1] : start;
  for (string const& name : names) {
    // Ends at the latest with an empty candidate, which starts any name.
    while (!titleStartsWith(name, candidate))
      candidate.resize(candidate.size() - 1);
  }
  for (string const& name : names) {
    if (name.size() > candidate.size() && titleIsLower(name[candidate.size()])) {
      // ifInOctets and ifIndex share "ifIn", but a "d" follows in ifIndex, so "n" and "I" go and
      // "if" is left.
      while (!candidate.empty()) {
        char last = candidate[candidate.size() - 1];
        candidate.resize(candidate.size() - 1);
        if (titleIsUpper(last))
          break;
      }
      break;
    }
  }
  return candidate;
}

string snmpColumnTitle(string const& name, string const& prefix) {
  if (!titleStartsWith(name, prefix))
    return name;
  return name.substr(prefix.size());
}
