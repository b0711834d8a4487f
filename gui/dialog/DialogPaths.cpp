// The file dialogs' path rules.
#include "gui/dialog/DialogPaths.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/files/PathText.h"
#include "runtime/Vector.h"

// Turns what a request proposes or a user types into folder and file paths. A folder is handed on
// with its closing "/", so that a name can be appended as it stands, and an extension comes
// without its dot. The start folder alone depends on the environment and the disk: the desktop and
// home folders must exist as folders before they are taken, and "/" is the last resort.
void splitProposedPath(string const& path, string& folder, string& name) {
  char const* text = path.c_str();
  char const* slash = std::strrchr(text, '/');
  if (!slash) {
    folder = string();
    name = path;
    return;
  }
  folder = string(text, size_t(slash - text + 1));
  name = string(slash + 1);
}

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isFolder(string const& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

string slashEnded(string const& path) {
  return path.empty() || path.c_str()[path.size() - 1] == '/' ? path : path + "/";
}

// The desktop entry of a user-dirs.dirs file: XDG_DESKTOP_DIR="$HOME/Desktop" with $HOME
// expanded; empty when the file or the line is missing.
string desktopFromUserDirs(string const& file, string const& home) {
  FILE* in = std::fopen(file.c_str(), "r");
  if (!in)
    return string();
  string found;
  char line[4096];
  // Lines that do not begin with the key are passed over, and the last usable line wins. A value
  // that is neither under $HOME nor absolute is skipped.
  while (std::fgets(line, sizeof line, in)) {
    char const key[] = "XDG_DESKTOP_DIR=";
    if (std::strncmp(line, key, sizeof key - 1) != 0)
      continue;
    char* value = line + sizeof key - 1;
    if (*value == '"')
      ++value;
    char* end = value + std::strcspn(value, "\"\r\n");
    *end = 0;
    if (std::strncmp(value, "$HOME", 5) == 0)
      found = home + (value + 5);
    else if (value[0] == '/')
      found = value;
  }
  std::fclose(in);
  return found;
}

}  // namespace

bool hasExtension(string const& name, string const& extension) {
  size_t n = name.size(), e = extension.size();
  // The name needs room for the dot too, which keeps tail[-1] inside the text. For "data.csv" and
  // "csv" the tail starts at 8 - 3 = 5 and the dot is at 4.
  if (e == 0 || n < e + 1)
    return false;
  char const* tail = name.c_str() + (n - e);
  if (tail[-1] != '.')
    return false;
  for (size_t i = 0; i < e; ++i) {
    if (lowerAscii(tail[i]) != lowerAscii(extension.c_str()[i]))
      return false;
  }
  return true;
}

string withExtension(string const& name, string const& extension) {
  if (extension.empty() || extension == "*" || hasExtension(name, extension))
    return name;
  return name + "." + extension;
}

bool isPlainFileName(string const& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  // A NUL inside the name would make the system see a shorter name than the one checked here.
  if (std::strlen(name.c_str()) != name.size())
    return false;
  return std::strchr(name.c_str(), '/') == nullptr;
}

string defaultStartFolder() {
  char const* home = std::getenv("HOME");
  string homeDir = home && *home ? string(home) : string();
  char const* config = std::getenv("XDG_CONFIG_HOME");
  string configDir = config && *config ? string(config) : homeDir.empty() ? string() : homeDir + "/.config";
  if (!configDir.empty()) {
    string desktop = desktopFromUserDirs(configDir + "/user-dirs.dirs", homeDir);
    if (isFolder(desktop))
      return slashEnded(desktop);
  }
  if (isFolder(homeDir))
    return slashEnded(homeDir);
  return "/";
}

// From "/home/a/" and "../b/./c.txt" the parts become home and a, ".." takes a away, "." adds
// nothing, and the result is "/home/b/c.txt".
string resolveTypedPath(string const& folder, string const& typed) {
  string whole = !typed.empty() && typed[0] == '/' ? typed : folder + typed;
  vector<string> parts;
  string part;
  auto take = [&] {
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part = string();
  };
  char const* text = whole.c_str();
  for (unsigned i = 0; i < whole.size(); ++i) {
    char c = text[i];
    if (c == '/')
      take();
    else
      part += c;
  }
  take();
  string out;
  for (string const& p : parts)
    out += "/" + p;
  // The test for an empty result comes first, so an empty path is never indexed at size - 1.
  if (out.empty() || text[whole.size() - 1] == '/')
    out += "/";
  return out;
}
