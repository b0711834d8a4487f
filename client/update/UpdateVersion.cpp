// Version texts and the update request.
#include "client/update/UpdateVersion.h"

#include "runtime/Vector.h"

namespace {

// The numbers of a valid version text.
vector<uint32_t> versionNumbers(string const& text) {
  // "6.43" pushes 6 at the dot and 43 after the loop. Nothing is checked here, so the text must
  // have passed isValidVersionText.
  vector<uint32_t> numbers;
  uint32_t n = 0;
  for (char c : text) {
    if (c == '.') {
      numbers.push_back(n);
      n = 0;
    } else {
      n = n * 10 + uint32_t(c - '0');
    }
  }
  numbers.push_back(n);
  return numbers;
}

}  // namespace

bool isValidVersionText(string const& text) {
  if (text.empty() || text.size() > 32)
    return false;
  unsigned digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Nine digits reach at most 999999999, which fits the uint32_t that versionNumbers builds.
      if (++digits > 9)
        return false;
    } else if (c == '.' && digits > 0) {
      // A dot needs a digit before it, which refuses ".6" and "6..4"; the final test refuses "6.".
      digits = 0;
    } else {
      return false;
    }
  }
  return digits > 0;
}

int compareVersions(string const& a, string const& b) {
  vector<uint32_t> x = versionNumbers(a), y = versionNumbers(b);
  unsigned n = x.size() > y.size() ? x.size() : y.size();
  for (unsigned i = 0; i < n; ++i) {
    uint32_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q)
      return p < q ? -1 : 1;
  }
  return 0;
}

// Inserts the version unescaped, so it must be validated first.
string updatePackagePath(string const& version) {
  return "/qendrova/" + version + "/zorv-" + version + ".tgz";
}

string updateRequestText(string const& path, string const& host) {
  return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: Zorv\r\n\r\n";
}
