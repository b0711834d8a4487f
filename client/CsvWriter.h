// CsvWriter: the objects of an enumeration as comma-separated values, one header line of column
// titles and one line per object, every line ended with CR LF. The owner adds the columns and lets
// go; the rows are written when the last reference is released. The file is filled under a
// private temporary name beside the target (0600, made exclusively, never through a link), synced
// and renamed over the target, so the target is replaced only by a complete export and never by a
// copy across file systems. The outcome is logged when it fails and handed to the done callback.
// Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

struct CsvResult {
  bool ok = false;
  string target;
  // Why the export failed (the step and the system's error text); empty when it succeeded.
  string error;
};

class CsvWriter : public RefCounted {
 public:
  using ValueFunction = function<string(BaseObject*)>;
  using DoneCallback = function<void(CsvResult const&)>;

  CsvWriter(string const& target, IEnum* source);

  // Appends a column: its title becomes the next field of the header line.
  virtual void addColumn(ValueFunction const& value, string const& title);

  // Fields that begin with "=", "+", "-", "@", a tab or a carriage return are written with a "'"
  // in front, and so is every "=", "+", "-" or "@" right after a comma, semicolon, tab or line
  // break inside a field (a reader splitting there makes a cell of it). On by default: names and
  // comments come from the server, and a spreadsheet that opens the file would run such a field
  // as a formula. Off writes every text as it stands.
  void setFormulaGuard(bool on) { formulaGuard_ = on; }
  bool formulaGuard() const { return formulaGuard_; }
  // Called once, when the last release has written (or failed to write) the file.
  void setDoneCallback(DoneCallback const& done) { done_ = done; }

  // Writes one field of the current line: a "," before all but the first, a "'" before each part
  // a spreadsheet would take for a formula (while the guard is on), then the text, between double
  // quotes with its quotes doubled when it holds a quote, a comma, a semicolon, a tab or a line
  // break, or begins or ends with a blank. A line feed reaches the file as CR LF.
  void writeField(string const& text);

  string const& temporaryPath() const { return temporary_; }

 protected:
  // Writes the rows and installs the file.
  ~CsvWriter() override;

 private:
  void endLine();
  void put(char const* bytes, uint32_t size);
  void putByte(char c) {
    if (used_ == blockSize)
      flush();
    block_[used_++] = c;
  }
  void flush();
  void fail(string const& step, int error);
  [[nodiscard]] CsvResult finish();

  string target_;
  string temporary_;
  ref_ptr<IEnum> source_;
  vector<ValueFunction> columns_;
  DoneCallback done_;
  int fd_ = -1;
  bool atLineStart_ = true;
  bool formulaGuard_ = true;
  // The first failure; later steps are skipped.
  string error_;
  // Writes go out in blocks: memory stays bounded by one block and one row's texts.
  static constexpr uint32_t blockSize = 64 * 1024;
  vector<char> block_;
  uint32_t used_ = 0;
};

// A new writer (count 0) on the target path over the source; the caller takes the first reference.
[[nodiscard]] CsvWriter* createCsvWriter(string const& target, IEnum* source);
