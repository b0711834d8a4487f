// The two halves of the update's hand-over.
#include "client/update/HandOver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/Debug.h"
#include "base/Utf.h"
#include "client/update/UpdatePackage.h"
#include "common/files/FileTool.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"

namespace {

bool exists(string const& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes the folders above a relative name inside root.
bool makeParents(string const& root, string const& name) {
  unsigned slash = name.rfind('/');
  if (slash == string::npos)
    return true;
  return createDirectoryParents(root + name.substr(0, slash));
}

// A rename that never replaces what is at the target: a general move deletes a target in the
// way, and with a change of layout that target was a folder of the user's files (or the
// previous version's, already kept in "old/").
bool moveLogged(string const& from, string const& to) {
  bool ok = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  debugLog("move " + from + " -> " + to + (ok ? " ok" : " failed: " + getLastErrorText()));
  return ok;
}

bool isFolder(string const& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes a folder that holds nothing but empty folders (what a change of layout leaves once the
// previous version's files went to "old/"), deepest first, recording each one removed; false,
// with the rest left, when anything else is inside: a file there is the user's.
bool removeEmptyFolders(string const& path, vector<string>& removed) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir)
    return false;
  vector<string> children;
  bool onlyFolders = true;
  while (dirent* entry = ::readdir(dir)) {
    string name(entry->d_name);
    if (name == "." || name == "..")
      continue;
    if (!isFolder(path + "/" + name)) {
      onlyFolders = false;
      break;
    }
    children.push_back(path + "/" + name);
  }
  ::closedir(dir);
  if (!onlyFolders) {
    debugLog("update: " + path + " holds files of no version, it stays");
    return false;
  }
  for (string const& child : children) {
    if (!removeEmptyFolders(child, removed))
      return false;
  }
  if (::rmdir(path.c_str()) != 0) {
    debugLog("update: cannot remove " + path + ": " + getLastErrorText());
    return false;
  }
  removed.push_back(path);
  return true;
}

bool listed(vector<string> const& names, string const& name) {
  for (string const& n : names) {
    if (n == name)
      return true;
  }
  return false;
}

// A parameters text ShellExecuteW splits back into these arguments; an argument with a blank is
// quoted, one that holds a double quote cannot be passed and is left out with a log line.
string joinParameters(vector<string> const& args) {
  string text;
  for (string const& a : args) {
    if (a.find('"') != string::npos) {
      debugLog("update: an argument with a double quote is not passed on");
      continue;
    }
    if (!text.empty())
      text += " ";
    if (a.empty() || a.find_first_of(" \t") != string::npos)
      text += "\"" + a + "\"";
    else
      text += a;
  }
  return text;
}

}  // namespace

ProgramStarter shellProgramStarter() {
  return [](string const& program, vector<string> const& args, string const& dir) {
    WString file(program), parameters(joinParameters(args)), directory(dir);
    HINSTANCE result =
        ShellExecuteW(nullptr, u"open", file.c_str(), parameters.c_str(), directory.c_str(), SW_SHOWNORMAL);
    if (reinterpret_cast<uintptr_t>(result) <= 32) {
      debugLog("ShellExecute: " + getLastErrorText());
      return false;
    }
    return true;
  };
}

bool doUpdate(string const& progDir, vector<string> const& extraArgs, ProgramStarter const& start) {
  // Only the checked copy in a staging folder may replace the installation: the folder's name
  // and the marker written after the package's checks both have to be there.
  static char const staging[] = "/new/";
  if (progDir.size() <= 5 || progDir.compare(progDir.size() - 5, 5, staging) != 0) {
    debugLog("update: " + progDir + " is no staging folder, nothing is installed");
    return false;
  }
  if (!exists(progDir + updateMarkerName)) {
    debugLog("update: " + progDir + " holds no checked package, nothing is installed");
    return false;
  }
  string install = progDir.substr(0, progDir.size() - 4);
  if (!setCurrentDirectory(install)) {
    debugLog("update: cannot enter " + install);
    return false;
  }
  vector<ManifestEntry> entries;
  string error;
  if (!checkManifest(progDir, entries, error)) {
    debugLog("update: " + error + ", nothing is installed");
    return false;
  }
  // The previous version's files: only these leave the installation. A manifest that cannot be
  // read leaves them all in place; only the files being replaced are moved aside then.
  vector<ManifestEntry> previous;
  if (exists(install + manifestName)) {
    string text;
    FILE* f = std::fopen((install + manifestName).c_str(), "rb");
    if (f) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, unsigned(n));
      std::fclose(f);
    }
    if (!parseManifest(text, previous, error)) {
      debugLog("update: the installed MANIFEST is not used: " + error);
      previous.clear();
    }
  }
  vector<string> aside;
  for (ManifestEntry const& e : previous)
    aside.push_back(e.name);
  for (ManifestEntry const& e : entries) {
    if (!listed(aside, e.name))
      aside.push_back(e.name);
  }
  aside.push_back(manifestName);

  string old = install + "old/";
  if (!deleteNode(old) || !createDirectory(old)) {
    debugLog("update: cannot prepare " + old + ", nothing is installed");
    return false;
  }
  // Only files go aside, never a folder: a version that turns a folder into a file (lib/ into
  // lib) once moved the whole folder onto old/lib, over the previous version's files already
  // kept there and with the user's own files inside, which the next update deleted with old/.
  vector<string> saved, placed, removed;
  bool ok = true;
  for (string const& name : aside) {
    if (!exists(install + name) || isFolder(install + name))
      continue;
    if (!makeParents(old, name) || !moveLogged(install + name, old + name)) {
      ok = false;
      break;
    }
    saved.push_back(name);
  }
  vector<string> incoming;
  for (ManifestEntry const& e : entries)
    incoming.push_back(e.name);
  incoming.push_back(manifestName);
  for (unsigned i = 0; ok && i < incoming.size(); ++i) {
    string const& name = incoming[i];
    // A folder where a file goes is taken away only when nothing but empty folders is left in
    // it; one holding any other file stops the install, and everything goes back.
    if (isFolder(install + name) && !removeEmptyFolders(install + name, removed)) {
      ok = false;
      break;
    }
    if (!makeParents(install, name) || !moveLogged(progDir + name, install + name)) {
      ok = false;
      break;
    }
    placed.push_back(name);
  }
  if (!ok) {
    // The previous version is put back as it was.
    debugLog("update: installing failed, the previous version is put back");
    for (unsigned i = placed.size(); i-- > 0;)
      (void)moveLogged(install + placed[i], progDir + placed[i]);
    for (unsigned i = removed.size(); i-- > 0;)
      (void)createDirectory(removed[i]);
    for (unsigned i = saved.size(); i-- > 0;) {
      // A folder the install made where a previous file stood goes again when it is empty.
      if (isFolder(install + saved[i]))
        (void)::rmdir((install + saved[i]).c_str());
      (void)(makeParents(install, saved[i]) && moveLogged(old + saved[i], install + saved[i]));
    }
    return false;
  }
  vector<string> args;
  args.push_back("--finish-update");
  for (string const& a : extraArgs)
    args.push_back(a);
  if (!start(install + programFileName, args, install))
    return false;
  return true;
}

void finishUpdate(string const& progDir) {
  string staging = progDir + "new";
  if (!deleteNode(staging))
    debugLog("finish update: cannot delete " + staging + ": " + getLastErrorText());
}
