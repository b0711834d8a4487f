// The CSV writer: fields encoded straight into a fixed block, the rows written at the last
// release, and the temporary file beside the target synced and renamed over it.
#include "client/CsvWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "common/files/TempFiles.h"
#include "runtime/Ostream.h"

namespace csv_writer {

// The first bytes with which a spreadsheet starts a formula (or, for tab and CR, with which it
// may skip to one).
bool startsFormula(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// The bytes that may end a cell for some reader: the separators spreadsheets use (comma,
// semicolon, tab) and the line breaks. Each one starts a new part of the text that such a
// reader may take for a cell of its own, and so for a formula.
bool splitsCells(char c) {
  return c == ',' || c == ';' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A plain number: an optional sign, digits with at most one decimal point, an optional exponent.
// A spreadsheet reads it as the number it is, not as a formula, so the guard leaves it alone: a
// guarded "-70" became the text "'-70" and a column of signal strengths no longer summed.
bool isPlainNumber(string const& text) {
  char const* p = text.begin();
  char const* end = text.end();
  if (p != end && (*p == '-' || *p == '+'))
    ++p;
  bool digits = false;
  bool point = false;
  for (; p != end && (isDigit(*p) || (*p == '.' && !point)); ++p) {
    digits = digits || isDigit(*p);
    point = point || *p == '.';
  }
  if (!digits)
    return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '-' || *p == '+'))
      ++p;
    if (p == end || !isDigit(*p))
      return false;
    while (p != end && isDigit(*p))
      ++p;
  }
  return p == end;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool needsQuotes(string const& text, bool guarded) {
  // A guarded text begins with the "'", so its own first byte no longer stands first.
  if ((!guarded && isBlank(text.front())) || isBlank(text.back()))
    return true;
  for (char c : text) {
    if (c == '"' || splitsCells(c))
      return true;
  }
  return false;
}

// The temporary file's folder: the target's own, so that the final rename never crosses file
// systems; "./" for a bare name.
string folderOf(string const& target) {
  string folder = parentDirectory(target);
  return folder.empty() ? string("./") : folder;
}

}  // namespace csv_writer

using namespace csv_writer;

CsvWriter::CsvWriter(string const& target, IEnum* source) : target_(target), source_(source) {
  block_.resize(blockSize);
  string folder = folderOf(target);
  // Names from tempFileName differ within this process; another process may hold one by
  // chance, so a taken name moves on to the next.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    temporary_ = tempFileName(folder, string());
    fd_ = createPrivateFile(temporary_);
    if (fd_ < 0 && errno != EEXIST)
      break;
  }
  if (fd_ < 0) {
    fail("cannot create a file in " + folderOf(target), errno);
    temporary_.clear();
  }
}

CsvWriter::~CsvWriter() {
  CsvResult result = finish();
  if (!result.ok)
    cout << "ERROR: CSV export to " << target_ << " failed: " << result.error << endl;
  if (done_)
    done_(result);
}

void CsvWriter::addColumn(ValueFunction const& value, string const& title) {
  columns_.push_back(value);
  writeField(title);
}

void CsvWriter::writeField(string const& text) {
  if (!atLineStart_)
    putByte(',');
  atLineStart_ = false;
  if (text.empty())
    return;
  bool guarded = formulaGuard_ && startsFormula(text.front()) && !isPlainNumber(text);
  bool quoted = needsQuotes(text, guarded);
  if (quoted)
    putByte('"');
  if (guarded)
    putByte('\'');
  char const* run = text.begin();
  char const* end = text.end();
  for (char const* p = run; p != end; ++p) {
    // A reader that splits at ";" or a tab (or ignores the quotes) makes a cell of each part:
    // "x;=1+1;" once became a formula cell there, the guard having looked at the first byte only.
    if (formulaGuard_ && p != text.begin() && splitsCells(p[-1]) && startsFormula(*p) && !splitsCells(*p)) {
      put(run, uint32_t(p - run));
      putByte('\'');
      run = p;
    }
    if (*p == '"') {
      // The run up to and including the quote, then the quote once more.
      put(run, uint32_t(p + 1 - run));
      putByte('"');
      run = p + 1;
    } else if (*p == '\n' && (p == text.begin() || p[-1] != '\r')) {
      // A line feed ends in the file as CR LF; one that has its CR already keeps the one CR
      // (doubling it would change the text a reader gets back).
      put(run, uint32_t(p - run));
      putByte('\r');
      run = p;
    }
  }
  put(run, uint32_t(end - run));
  if (quoted)
    putByte('"');
}

void CsvWriter::endLine() {
  putByte('\r');
  putByte('\n');
  atLineStart_ = true;
}

void CsvWriter::put(char const* bytes, uint32_t size) {
  while (size > 0) {
    if (used_ == blockSize)
      flush();
    uint32_t n = blockSize - used_ < size ? blockSize - used_ : size;
    memcpy(block_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
}

void CsvWriter::flush() {
  char const* data = block_.data();
  uint32_t size = used_;
  used_ = 0;
  if (fd_ < 0 || !error_.empty())
    return;
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      fail("cannot write " + temporary_, n < 0 ? errno : ENOSPC);
      return;
    }
    data += n;
    size -= uint32_t(n);
  }
}

void CsvWriter::fail(string const& step, int error) {
  if (!error_.empty())
    return;
  error_ = step;
  error_ += ": ";
  error_ += strerror(error);
}

CsvResult CsvWriter::finish() {
  CsvResult result;
  result.target = target_;
  endLine();
  // Without a file there is nothing to fill: the rows are not even asked for.
  if (fd_ >= 0 && source_) {
    for (BaseObject* object = source_->next(nullptr); object && error_.empty();
         object = source_->next(object)) {
      for (uint32_t i = 0; i < columns_.size(); ++i)
        writeField(columns_[i](object));
      endLine();
    }
  }
  flush();
  if (fd_ >= 0) {
    // Private while it is written; the export then gets the mode any file the user makes gets
    // (the umask's), where it kept 0600.
    if (error_.empty() && ::fchmod(fd_, mode_t(userFileMode())) != 0)
      fail("cannot set the mode of " + temporary_, errno);
    if (error_.empty() && ::fsync(fd_) != 0)
      fail("cannot sync " + temporary_, errno);
    if (::close(fd_) != 0)
      fail("cannot close " + temporary_, errno);
    fd_ = -1;
    if (error_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
      fail("cannot rename " + temporary_ + " to " + target_, errno);
    if (error_.empty()) {
      // The rename itself reaches the disk only with its folder.
      int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
      }
    } else {
      ::unlink(temporary_.c_str());
    }
  }
  columns_.clear();
  source_ = nullptr;
  result.ok = error_.empty();
  result.error = error_;
  return result;
}

CsvWriter* createCsvWriter(string const& target, IEnum* source) {
  return new CsvWriter(target, source);
}
