// Path texts of local files (PathText.h).
#include "common/files/PathText.h"

#include <cstring>

string joinPath(string const& a, string const& b) {
  string out(a);
  out += b;
  return out;
}

string withTrailingBackslash(string const& path) {
  if (path.empty() || path[path.size() - 1] == pathSeparator)
    return path;
  string out(path);
  out += pathSeparator;
  return out;
}

namespace {

// The length without one trailing separator.
unsigned trimmedLength(string const& path) {
  unsigned n = path.size();
  if (n > 0 && path[n - 1] == pathSeparator)
    --n;
  return n;
}

// The position of the last separator within the first n bytes, or npos.
unsigned lastSeparator(string const& path, unsigned n) {
  for (unsigned i = n; i > 0; --i) {
    if (path[i - 1] == pathSeparator)
      return i - 1;
  }
  return string::npos;
}

string replaced(string const& path, char from, char to) {
  string out(path);
  for (unsigned i = 0; i < out.size(); ++i) {
    if (out[i] == from)
      out[i] = to;
  }
  return out;
}

}  // namespace

string parentDirectory(string const& path) {
  unsigned at = lastSeparator(path, trimmedLength(path));
  return at == string::npos ? string() : path.substr(0, at + 1);
}

string baseName(string const& path) {
  unsigned n = trimmedLength(path);
  unsigned at = lastSeparator(path, n);
  return at == string::npos ? string() : path.substr(at + 1, n - at - 1);
}

string toWindowsPath(string const& path) {
  return replaced(path, '/', '\\');
}

string toUnixPath(string const& path) {
  return replaced(path, '\\', '/');
}

string safeFileName(string const& name) {
  if (name == ".")
    return "-";
  if (name == "..")
    return "--";
  string out(name);
  for (unsigned i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || (c < 0x80 && std::strchr("\\/:*?\"<>|", c)))
      out[i] = '-';
  }
  return out;
}
