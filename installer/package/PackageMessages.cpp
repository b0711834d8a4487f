// PackageManager's console: the status line and progress bar, prefixed messages that scroll
// above the status, the log behind them and the postlog file that keeps it across a reboot,
// the package table and the debug dump.
#include "installer/package/PackageManager.h"
#include "installer/package/PackageReader.h"
#include "installer/util/FdIo.h"

#include "base/Version.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <ctime>

namespace {

constexpr unsigned kLineLimit = 255;  // longest message line
constexpr int kBarEnd = 76;           // the progress bar's closing bracket stands in this column

}  // namespace

void PackageManager::setStatus(const string& text) {
  // Repeated calls with the same text draw nothing, so showProgress can be called often and the
  // terminal is touched only when the line changes.
  if (quiet_ || text == status_)
    return;
  out_ << "\033[?25l\r" << text;
  // Blanks cover the tail of a longer old status: going from 20 characters to 12 writes 8 blanks.
  // This needs the old status_, which is therefore replaced last.
  for (unsigned i = text.size(); i < status_.size(); ++i)
    out_ << ' ';
  out_ << "\r\033[?25h";
  out_.flush();
  status_ = text;
}

void PackageManager::showProgress(const string& text, const PackageReader& reader) {
  const int lead = int(text.size()) + 2;
  // The bar gets what the text leaves over: 10 characters of text give lead 12 and width 64. Text
  // of 74 characters or more leaves an empty pair of brackets.
  const int width = kBarEnd - lead > 0 ? kBarEnd - lead : 0;
  const uint64_t done = reader.currentOffset() + (reader.currentLength() - reader.bytesLeft());
  const uint64_t total = reader.totalSize();
  // The product is formed before the division, so the fraction is not lost: width 64 at half of
  // the total gives 32. An unknown total of 0 shows an empty bar.
  uint64_t filled = total ? uint64_t(width) * done / total : 0;
  if (filled > uint64_t(width))
    filled = uint64_t(width);
  string line(text);
  line += " [";
  line.append(unsigned(filled), '#');
  line.append(unsigned(width - int(filled)), ' ');
  line += "]";
  setStatus(line);
}

void PackageManager::vmessage(const char* prefix, const char* format, va_list arguments) {
  char body[kLineLimit + 1];
  const int length = vsnprintf(body, sizeof body, format, arguments);
  // After a formatting failure the buffer's content can't be relied on, so only the prefix is
  // printed and logged.
  if (length < 0)
    body[0] = 0;
  string line(prefix ? prefix : "");
  line += body;
  // The body alone may fill the limit, so the joined line is cut again: after "WARNING: " at most
  // 246 characters of text remain.
  if (line.size() > kLineLimit)
    line.resize(kLineLimit);
  if (!quiet_) {
    // The status stands on the line where the message must go. It is blanked first, then drawn
    // again below the message from status_, which stays unchanged.
    if (!status_.empty())
      out_ << '\r' << string(79, ' ') << '\r';
    out_ << line << '\n' << status_;
    out_.flush();
  }
  log_.push_back(line);
}

void PackageManager::message(const char* prefix, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vmessage(prefix, format, arguments);
  va_end(arguments);
}

void PackageManager::error(const char* format, ...) {
  // An error takes the status down for good, unlike a warning, which leaves it standing below the
  // message.
  setStatus(string());
  va_list arguments;
  va_start(arguments, format);
  vmessage("ERROR: ", format, arguments);
  va_end(arguments);
}

void PackageManager::warning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vmessage("WARNING: ", format, arguments);
  va_end(arguments);
}

void PackageManager::info(const char* format, ...) {
  setStatus(string());
  va_list arguments;
  va_start(arguments, format);
  vmessage(nullptr, format, arguments);
  va_end(arguments);
}

void PackageManager::printList(const vector<InstalledPackage*>& list) {
  out_.width(16);
  out_ << "Name"
       << "    ";
  out_.width(13);
  out_ << "Version"
       << " ";
  out_.width(20);
  out_ << "Built";
  out_.width(40);
  out_ << "Note" << '\n';
  // The rule is as long as the header's columns together: 16 + 4 + 13 + 1 + 20 + 40 = 94.
  out_ << string(94, '-') << '\n';
  for (const InstalledPackage* package : list) {
    out_.width(16);
    // X marks a disabled package and B one that came in a bundle. With the blanks around them they
    // fill the four columns the header leaves after the name.
    out_ << package->name << " " << (package->disabled ? "X" : " ")
         << (package->bundleRef.name.empty() ? "  " : "B ");
    out_.width(13);
    out_ << versionToString(package->version) << " ";
    char built[64] = "";
    const time_t when = time_t(package->buildTime);
    struct tm parts;
    // The time is shown in UTC. When it can't be converted or formatted the column stays blank,
    // since strftime leaves the buffer undefined when it returns 0.
    if (gmtime_r(&when, &parts) == nullptr || strftime(built, sizeof built, "%b/%d/%Y %H:%M:%S", &parts) == 0)
      built[0] = 0;
    out_.width(20);
    out_ << built << " ";
    out_.width(40);
    out_ << package->note << '\n';
  }
  out_.flush();
}

void PackageManager::dump(const InstalledPackage& package) {
  out_ << "package <" << package.name << "> version=" << versionToString(package.version) << '\n';
  if (package.disabled)
    out_ << "   disabled\n";
  if (package.userForced)
    out_ << "   user-forced\n";
  out_ << "  deps=\n";
  for (const PackageEntry& entry : package.depends)
    out_ << "    <" << entry.name << "> min=" << versionToString(entry.minVersion)
         << " max=" << versionToString(entry.maxVersion) << '\n';
  out_ << "  files=\n";
  for (const string& path : package.files)
    out_ << "    " << path << '\n';
  out_.flush();
}

void PackageManager::dumpAll(const vector<InstalledPackage*>& list) {
  for (const InstalledPackage* package : list)
    dump(*package);
  out_ << '\n';
  out_.flush();
}

bool PackageManager::loadPostlog(const char* path) {
  if (FILE* file = fopen(path, "r")) {
    string line;
    // The character is kept as an int so that a 0xFF byte in the file is not taken for EOF.
    for (int c; (c = fgetc(file)) != EOF;) {
      if (c == '\n') {
        log_.push_back(line);
        line.clear();
      } else {
        line.push_back(char(c));
      }
    }
    // The zero bytes of a reserved file that nothing was saved into are no log line.
    if (!line.empty() && line[0] != 0)
      log_.push_back(line);
    fclose(file);
  }
  // The open truncates the file, so it must come after the reading; from here on the old lines
  // exist only in log_.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  static const char zeros[4096] = {};
  const bool written = writeAll(fd, zeros, sizeof zeros);
  const bool closed = close(fd) == 0;
  // The mark follows the open, not the write: even after a failed write the old content is gone
  // from the file, so savePostlog has to write the whole log instead of appending.
  postlogReserved = true;
  return written && closed;
}

bool PackageManager::savePostlog(const char* path) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  // In a reserved file the log already holds the earlier lines, so appending would leave the zeros
  // in front; the file is rewritten, even for an empty log.
  if (postlogReserved) {
    flags |= O_TRUNC;
  } else {
    // Without a reservation an empty log is a success that neither creates nor touches the file.
    if (log_.empty())
      return true;
    flags |= O_APPEND;
  }
  const int fd = open(path, flags, 0644);
  if (fd < 0)
    return false;
  sync();
  bool written = true;
  for (const string& line : log_) {
    // After the first failure nothing more is written, so no later line follows a gap.
    written = written && writeAll(fd, line.data(), line.size()) && writeAll(fd, "\n", 1);
  }
  // The close stands first in the condition so that the descriptor is released even when a write
  // failed.
  return close(fd) == 0 && written;
}
