// PackageManager: the one object of a process that knows the installed packages of the target
// system. It decides what may be installed, in which order, and what a schedule of enables,
// disables and uninstalls really does, and it is the only voice of the package code on the
// console (status line, progress bar, prefixed messages) with a log of every message.
#pragma once

#include "installer/package/InstalledPackage.h"
#include "runtime/Istream.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

#include <cstdarg>
#include <cstdint>

class PackageReader;
class PackageFile;
class streambuf;
struct FileSet;

// Packages of the old system carried over to a new installation: name -> install it disabled.
// A package found here is installed with the state its user had chosen.
using PackageSelection = map<string, bool>;

// Where the package database and the per-boot schedules live on the running installation.
extern const char* const packageDatabaseRoot;  // "/flash/var/pdb/"
extern const char* const scheduleRoot;         // "/ram/pdb/"

// Answers of PackageManager::installStream: 0 installed; else why nothing was.
enum InstallStreamResult : int {
  STREAM_INSTALLED = 0,
  STREAM_BROKEN = 1,     // a header, record, file or signature failed
  STREAM_REFUSED = 2,    // the install check refused the package or bundle
  STREAM_NO_MEMBER = 3,  // a bundle of which no member was installed
};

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

  // The process's manager, made on first use (not guarded: made before any work starts).
  static PackageManager& instance();
  // Deletes the process's manager and its installed packages; the next instance() makes anew.
  static void destroyInstance();

  // Database and installing. Nothing here changes a target file: every file written, replaced
  // or removed is entered into the caller's file set, which the caller applies only when the
  // whole install succeeded, and discards otherwise.

  // Keeps the quiet flag and architecture, then reads the installed set from the database
  // under packageDatabaseRoot (the kept package images first, then the other directories).
  void openRepository(bool quiet, const string& architecture);
  // Fills the package from its database directory and its per-boot schedule.
  void readDatabase(InstalledPackage& package);
  // Writes the package's database record through the set's temporaries; false (after the
  // install error line) when a file could not be written.
  [[nodiscard]] bool writeMeta(InstalledPackage& package, FileSet& set, bool rootRelative);
  // Installs one package whose header parts the reader has read: its files (part 4), the
  // signature check (part 9) and its record. Root-relative installs under "." instead of
  // "/flash". False after one "installation of %s failed: ..." line.
  [[nodiscard]] bool installPackage(InstalledPackage& package, FileSet& set, PackageReader& reader,
                                    bool rootRelative);
  // Installs a package stream (one package or a bundle) read from `stream`; every byte taken
  // also reaches `copy` when given. `databasePath` receives the database directory of a
  // package whose record keeps only its state (part 21), else stays empty; `bootImage` tells
  // that the stream carried the boot image. An InstallStreamResult.
  [[nodiscard]] int installStream(FileSet& set, istream& stream, unsigned flags,
                                  const PackageSelection& selection, streambuf* copy, string& databasePath,
                                  bool& bootImage);
  // Plans the schedule held in the packages' states and carries it out into the set. Report
  // level 0 is silent, 1 reports disables and enables, 2 also uninstalls. True when the plan
  // removed, disabled or enabled anything.
  bool applySchedule(FileSet& set, int reportLevel);
  // Carry out a plan's lists (see applySchedule). Uninstalled packages leave the installed set
  // and are deleted.
  void disableOrUninstall(vector<InstalledPackage*>& removals, FileSet& set, int reportLevel);
  void enablePackage(vector<InstalledPackage*>& enables, FileSet& set, bool report);
  // After an install: the schedule silently, then every package too old for the system
  // uninstalled with report.
  void pruneOldPackages(FileSet& set);
  // The boot-time install from the package directories of the installed system (not used by

  // The key every reader made for an install checks signatures with, instead of the build's
  // (tests and tools; 32 bytes, copied).
  void setVerificationKey(const uint8_t key[32]);
  // Gives the reader the manager's key when one was set.
  void prepareReader(PackageReader& reader) const;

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

  // Installing (see installStream). installOne answers the package that stands installed
  // under the name afterwards (null when none), and in `status` an InstallStreamResult.
  InstalledPackage* installOne(FileSet& set, PackageReader& reader, unsigned flags,
                               const PackageSelection& selection, const InstalledPackage* bundle,
                               string& databasePath, bool& bootImage, int& status);
  int installBundle(FileSet& set, PackageReader& reader, unsigned flags, const PackageSelection& selection,
                    string& databasePath, bool& bootImage);
  [[nodiscard]] bool extractFiles(InstalledPackage& package, FileSet& set, PackageReader& reader,
                                  bool rootRelative, const string& display, const string& status);
  // The database directory may take a new record: nothing but a removal pending for it, and
  // absent or a directory. A pending removal is dropped (its old files are removed instead).
  [[nodiscard]] bool databaseUsable(FileSet& set, const string& directory);
  // Enters the removal of everything the package installed into the set; the package leaves
  // the installed set and is deleted.
  void uninstallInto(InstalledPackage* package, FileSet& set);
  [[nodiscard]] bool writeDatabaseFile(FileSet& set, const string& path, const string& text,
                                       unsigned estimate, const string& display, const char* what);
  // One install error line, chosen by the system error of the failed write.
  void reportWriteError(const string& display, const char* path, int error);
  // The name-version a message shows: the bundle's for a bundle member.
  string displayName(const InstalledPackage& package) const;

  ostream& out_;
  vector<InstalledPackage*> installed_;
  string architecture_{"i386"};
  string status_;
  vector<string> log_;
  bool quiet_ = false;
  bool haveKey_ = false;
  uint8_t key_[32] = {};
};

// The package directory's ".ulm" and ".ubx" files (names beginning with "." left out), each
// loaded into a new PackageFile appended to `out` (owned by the caller); a file that does not
// load gives ERROR "broken package %s" through the manager and is left out.
void loadDirectory(PackageManager& manager, const char* directory, vector<PackageFile*>& out);
// The database directory of a package: packageDatabaseRoot + name + "/", with "." before it
// when root-relative.
string packageDbPath(const string& name, bool rootRelative = false);
// Whether a package name can name a database directory and a disabled tree: not empty, not
// "." or "..", and no "/", control character or byte 0x7F.
bool isSafePackageName(const string& name);
