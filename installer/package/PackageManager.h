// PackageManager: the one object of a process that knows the installed packages of the target
// system. It decides what may be installed, in which order, and what a schedule of enables,
// disables and uninstalls really does, and it is the only voice of the package code on the
// console (status line, progress bar, prefixed messages) with a log of every message.
#pragma once

#include "installer/package/InstalledPackage.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

#include <cstdarg>
#include <cstdint>

class PackageReader;

// Flags of choosePackages: which outcomes the caller accepts and which stay silent.
enum ChooseFlags : unsigned {
  CHOOSE_ACCEPT_UPGRADE = 0x01,
  CHOOSE_DOWNGRADE = 0x02,
  CHOOSE_QUIET_UNMET = 0x08,
  CHOOSE_QUIET_CONFLICT = 0x10,
  CHOOSE_QUIET_SAME = 0x20,
};

// Result bits of choosePackages.
enum ChooseResult : unsigned {
  CHOSEN_UPGRADE = 0x01,
  CHOSEN_OLDER = 0x02,
  CHOSEN_UNMET = 0x08,  // wrong architecture or a missing dependency
  CHOSEN_CONFLICT = 0x10,
  CHOSEN_SAME = 0x20,
};

class PackageManager {
 public:
  // Messages go to `out` (the console's standard output in the installer).
  explicit PackageManager(ostream& out = cout);
  ~PackageManager();
  PackageManager(const PackageManager&) = delete;
  PackageManager& operator=(const PackageManager&) = delete;

  // The installed set, in database order. The manager owns the packages.
  const vector<InstalledPackage*>& installed() const { return installed_; }
  void addInstalled(InstalledPackage* package) { installed_.push_back(package); }
  void clearInstalled();
  InstalledPackage* findInstalled(const string& name) const;

  const string& architecture() const { return architecture_; }
  void setArchitecture(const string& architecture) { architecture_ = architecture; }
  bool quiet() const { return quiet_; }
  void setQuiet(bool quiet) { quiet_ = quiet; }

  // Decisions.

  // The install check: result bits (ChooseResult) for installing the package beside the
  // installed set; the caller installs when result & (~flags | CHOSEN_SAME) is 0. At most one
  // message per call, and none for what the flags silence.
  unsigned choosePackages(const Package& package, unsigned flags);
  // Drops packages that a related newer one (older one, when preferring older) supersedes,
  // then places each after the last package it depends on or that conflicts with it.
  void orderPackages(vector<Package*>& list, bool preferOlder, bool report);
  // Settles P's conflicts with the active packages (see the source); P's state may be refused.
  void checkConflicts(InstalledPackage& package, bool report);
  // Plans the schedule held in the packages' states. False (every state reset) when nothing
  // would stay enabled. `removals`: states 1 and 3, last installed first; `enables`: state 2
  // in install order.
  [[nodiscard]] bool checkDependents(vector<InstalledPackage*>& removals, vector<InstalledPackage*>& enables,
                                     bool report);
  // Installed packages other than placeholders that satisfy or provide for the entry; disabled
  // ones only when asked.
  void collectCandidates(const PackageEntry& entry, vector<InstalledPackage*>& out,
                         bool includeDisabled) const;
  // The first enabled installed package that conflicts with the package.
  InstalledPackage* findConflicting(const Package& package) const;
  // The first enabled package of that name or providing it; else the last disabled one.
  InstalledPackage* findProvider(const string& name) const;

  // Console.

  // The one-line status under the messages; the empty text clears it. Silent when quiet.
  void setStatus(const string& text);
  // The status as text + " [" + a bar of the reader's progress through its file + "]".
  void showProgress(const string& text, const PackageReader& reader);
  // A line, cut to 255 characters, above the status; always logged, printed unless quiet.
  void message(const char* prefix, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The package table.
  void printList(const vector<InstalledPackage*>& list);
  // Debug text of one package, and of a list.
  void dump(const InstalledPackage& package);
  void dumpAll(const vector<InstalledPackage*>& list);
  // The log kept across a reboot: reads the file's lines into the log, then reserves the file
  // with 4096 zero bytes; saving writes the log over a reserved file or appends to it.
  [[nodiscard]] bool loadPostlog(const char* path = "/flash/postlog");
  [[nodiscard]] bool savePostlog(const char* path = "/flash/postlog");

  const string& status() const { return status_; }
  const vector<string>& log() const { return log_; }
  // The process-wide mark that loadPostlog reserved the file (tests reset it).
  static bool postlogReserved;

 private:
  void vmessage(const char* prefix, const char* format, va_list arguments);
  // Makes the first candidate of an unmet dependency of the package stay or become active, and
  // the dependencies of every candidate it rescues, `depth` levels at most.
  void keepDependencies(InstalledPackage& package, bool report, unsigned depth);
  // One scan of the spreading of removals; true when a state changed.
  bool spreadRemovals();
  void settleBundles();

  ostream& out_;
  vector<InstalledPackage*> installed_;
  string architecture_{"i386"};
  string status_;
  vector<string> log_;
  bool quiet_ = false;
};
