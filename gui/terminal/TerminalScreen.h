// TerminalScreen: the model behind the terminal widget. It interprets the byte stream of a remote
// console (a VT102 subset: controls, ESC and ESC [ sequences, line drawing, a scrolling region
// with line insertion and deletion, the alternate screen), keeps text, attributes, cursor, modes
// and a scroll-back history, and answers status queries through its output listener. It makes no
// window or system call.
//
// Bounds that hold whatever the stream holds: the cursor stays on the screen, rows and columns
// are at least 1, the screen never holds more lines than rows, the history stays within its limit
// and a sequence is abandoned (its characters shown as text) past 128 collected characters.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/terminal/TerminalBuffer.h"
#include "runtime/String.h"

struct TerminalCursor {
  int column = 0;
  int row = 0;
  TerminalAttributes attributes;
  bool g0Graphics = false;
  bool g1Graphics = true;
};

class TerminalScreen : public RefCounted {
 public:
  static constexpr unsigned mainHistoryLimit = 1000;
  static constexpr unsigned maxSequence = 128;

  TerminalScreen();

  // Runs the bytes through the parser; answers the cells that changed (screen coordinates), the
  // old and the new cursor cell included when the cursor moved.
  Rect feed(char const* bytes, unsigned length);
  Rect feed(string const& bytes) { return feed(bytes.data(), bytes.size()); }

  void setRows(int rows);
  void setColumns(int columns);

  // 0 is the oldest history line, history() + r screen row r; rows not held read as an empty line.
  TerminalLine const& lineAt(int absoluteRow) const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursorColumn() const { return cursor_.column; }
  int cursorRow() const { return cursor_.row; }
  unsigned history() const { return current_->history(); }
  // Screen lines the active buffer holds: never more than rows.
  unsigned screenLines() const { return current_->screenLines(); }
  bool cursorKeysApplication() const { return cursorKeysApplication_; }
  bool insertMode() const { return insertMode_; }
  bool wrapPending() const { return wrapPending_; }
  bool alternateActive() const { return current_ == &alternate_; }
  TerminalAttributes currentAttributes() const { return cursor_.attributes; }
  int regionTop() const { return regionTop_; }
  int regionBottom() const { return regionBottom_; }

  // The output listener hears each byte string to send as a ValueEvent<string>; the change
  // listener hears a null event when the history or the active buffer changed. Both are held.
  void setOutputListener(EventListener* listener) { outputListener_ = listener; }
  void setChangeListener(EventListener* listener) { changeListener_ = listener; }
  // Called once per BEL byte; the view rings the bell and limits how often.
  void setBellHandler(function<void()> handler) { bell_ = std::move(handler); }

  // Hands the bytes to the output listener, or drops them without one.
  void send(string const& bytes);

 private:
  enum class State { ground, escape, sequence };

  void run(char const* bytes, unsigned length);
  void control(uint8_t b);
  void putChar(uint8_t b);
  void escapeChar(uint8_t c);
  void sequenceChar(uint8_t c);
  void escapeDispatch(uint8_t c);
  void sequenceDispatch(uint8_t c);
  void checkSequenceLength();

  void setAttributes(vector<int> const& params);
  void setPrivateMode(int n, bool on);
  void setMode(int n, bool on);
  void setRegion(int top, int bottom);
  void eraseInScreen(int mode);
  void eraseInLine(int mode);
  void deleteCharacters(int count);
  int lineCount(int count) const;
  void insertLines(int count);
  void deleteLines(int count);
  void index();
  void reverseIndex();
  void alignmentTest();
  void reset();
  void sendCursorReport(bool privateForm);
  void ensureCell();
  void notifyChanged();

  void addDirty(Rect const& r) { dirty_ = Rect::unionOf(dirty_, r); }
  void addDirtyRows(int top, int bottom) { addDirty(Rect(0, top, columns_, bottom)); }
  Rect wholeScreen() const { return Rect(0, 0, columns_, rows_); }
  void clampCursor();

  TerminalBuffer main_{mainHistoryLimit};
  TerminalBuffer alternate_{0};
  TerminalBuffer* current_ = &main_;
  TerminalLine emptyLine_;
  int columns_ = 80;
  int rows_ = 24;
  TerminalCursor cursor_;
  TerminalCursor savedCursor_;
  int regionTop_ = 0;
  int regionBottom_ = 23;
  int shift_ = 0;
  bool wrapPending_ = false;
  bool cursorKeysApplication_ = false;
  bool insertMode_ = false;
  Rect dirty_;
  string sequence_;
  State state_ = State::ground;
  ref_ptr<EventListener> outputListener_;
  ref_ptr<EventListener> changeListener_;
  function<void()> bell_;
};
