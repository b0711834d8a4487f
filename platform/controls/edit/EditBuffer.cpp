// The EDIT control's text model: selection, one-level undo and caret moves.
#include "platform/controls/edit/EditBuffer.h"

#include <algorithm>

namespace platform {
namespace {

bool isLineEnd(char16_t c) {
  return c == u'\r' || c == u'\n';
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Classes a double click and the word moves tell apart.
enum class CharClass { Word, Blank, LineEnd };

// Whatever is neither a line end nor a blank counts as Word, so punctuation belongs to the word it
// touches: a double click in "foo, bar" at 1 takes "foo,". Both halves of a surrogate pair are
// Word too, so a run never ends between them.
CharClass classOf(char16_t c) {
  return isLineEnd(c) ? CharClass::LineEnd : isBlank(c) ? CharClass::Blank : CharClass::Word;
}

}  // namespace

std::u16string EditBuffer::selectedText() const {
  return text_.substr(std::size_t(selectionStart()), std::size_t(selectionEnd() - selectionStart()));
}

int EditBuffer::snap(int pos) const {
  pos = std::clamp(pos, 0, length());
  // Only an inner position can split anything: in "a\r\nb" position 2 becomes 1, while a lone CR
  // or LF is left alone.
  if (pos > 0 && pos < length()) {
    char16_t before = text_[std::size_t(pos - 1)], at = text_[std::size_t(pos)];
    if ((isHighSurrogate(before) && isLowSurrogate(at)) || (before == u'\r' && at == u'\n'))
      return pos - 1;
  }
  return pos;
}

bool EditBuffer::setText(std::u16string_view text) {
  bool changed = text != std::u16string_view(text_);
  // Taken before the assignment, while length() still gives the old text's length.
  change_ = Change{0, length(), int(text.size())};
  text_.assign(text);
  anchor_ = caret_ = 0;
  canUndo_ = false;
  undoRemoved_.clear();
  lastKind_ = Kind::Other;
  return changed;
}

void EditBuffer::setSelection(int start, int end) {
  if (start < 0) {
    anchor_ = caret_;
    return;
  }
  if (end < 0)
    end = length();
  select(start, end);
}

void EditBuffer::select(int anchor, int caret) {
  anchor_ = snap(anchor);
  caret_ = snap(caret);
  // Ends the run, so typing after a selection move starts a new undo step even if the caret comes
  // back to the same place.
  lastKind_ = Kind::Other;
}

void EditBuffer::moveCaret(int to, bool extend) {
  caret_ = snap(to);
  if (!extend)
    anchor_ = caret_;
  lastKind_ = Kind::Other;
}

// Every edit except setText() and undo() comes through here. The range is not checked: callers
// pass 0 <= start <= end <= length().
bool EditBuffer::replace(int start, int end, std::u16string_view with, Kind kind) {
  if (start == end && with.empty())
    return false;
  std::u16string removed = text_.substr(std::size_t(start), std::size_t(end - start));
  // Typing on at the end of the last typed run, or deleting on at its edge, joins its step.
  bool joinTyping = kind == Kind::Typing && lastKind_ == Kind::Typing && canUndo_ && removed.empty() &&
                    start == undoStart_ + undoInserted_;
  // A backspace ends where the step starts, a forward delete starts there; undoInserted_ must be
  // 0, since a step that also put text in cannot be described by its removed text alone.
  bool joinDeleting = kind == Kind::Deleting && lastKind_ == Kind::Deleting && canUndo_ && with.empty() &&
                      undoInserted_ == 0 && (end == undoStart_ || start == undoStart_);
  if (joinTyping) {
    undoInserted_ += int(with.size());
  } else if (joinDeleting) {
    // Backspacing twice from the end of "abc" first stores "c" at 2, then puts "b" in front: "bc"
    // at 1. Forward deletes append instead, and the start stays.
    if (end == undoStart_) {
      undoRemoved_.insert(0, removed);
      undoStart_ = start;
    } else {
      undoRemoved_ += removed;
    }
  } else {
    undoStart_ = start;
    undoInserted_ = int(with.size());
    undoRemoved_ = std::move(removed);
  }
  canUndo_ = true;
  text_.replace(std::size_t(start), std::size_t(end - start), with);
  // Covers this edit alone, even when the undo step has grown over several.
  change_ = Change{start, end - start, int(with.size())};
  anchor_ = caret_ = start + int(with.size());
  lastKind_ = kind;
  return true;
}

bool EditBuffer::replaceSelection(std::u16string_view with, Kind kind) {
  return replace(selectionStart(), selectionEnd(), with, kind);
}

bool EditBuffer::deleteBackward() {
  // Kind::Other keeps a removed selection a step of its own, which later single deletes do not
  // join.
  if (hasSelection())
    return replace(selectionStart(), selectionEnd(), {}, Kind::Other);
  if (caret_ == 0)
    return false;
  return replace(previousChar(caret_), caret_, {}, Kind::Deleting);
}

bool EditBuffer::deleteForward() {
  if (hasSelection())
    return replace(selectionStart(), selectionEnd(), {}, Kind::Other);
  if (caret_ == length())
    return false;
  return replace(caret_, nextChar(caret_), {}, Kind::Deleting);
}

// Swaps the step's two sides and leaves canUndo_ set, which is what makes a second call redo. With
// "X" typed at 3, the first call takes it out and stores "X" with 0 units inserted; the next puts
// it back.
bool EditBuffer::undo() {
  if (!canUndo_)
    return false;
  int start = undoStart_;
  std::u16string back = std::move(undoRemoved_);
  undoRemoved_ = text_.substr(std::size_t(start), std::size_t(undoInserted_));
  text_.replace(std::size_t(start), std::size_t(undoInserted_), back);
  // Needs the old undoInserted_, so it comes before that is overwritten.
  change_ = Change{start, undoInserted_, int(back.size())};
  undoInserted_ = int(back.size());
  // What came back is selected, as after a paste that is undone and done again.
  anchor_ = start;
  caret_ = start + int(back.size());
  lastKind_ = Kind::Other;
  return true;
}

int EditBuffer::previousChar(int pos) const {
  pos = snap(pos);
  if (pos <= 0)
    return 0;
  // The second snap crosses a pair whole: from 3 in "a\r\nb", 2 becomes 1.
  return snap(pos - 1);
}

int EditBuffer::nextChar(int pos) const {
  pos = snap(pos);
  if (pos >= length())
    return length();
  char16_t c = text_[std::size_t(pos)];
  if (pos + 1 < length() && ((isHighSurrogate(c) && isLowSurrogate(text_[std::size_t(pos + 1)])) ||
                             (c == u'\r' && text_[std::size_t(pos + 1)] == u'\n')))
    return pos + 2;
  return pos + 1;
}

int EditBuffer::previousWord(int pos, bool whole) const {
  if (whole)
    return 0;
  pos = snap(pos);
  // Back over blanks, then over the word before them; a line end is a stop of its own.
  while (pos > 0 && classOf(text_[std::size_t(pos - 1)]) == CharClass::Blank)
    --pos;
  // From the start of a line this lands before the line end, not in the last word above.
  if (pos > 0 && classOf(text_[std::size_t(pos - 1)]) == CharClass::LineEnd)
    return previousChar(pos);
  while (pos > 0 && classOf(text_[std::size_t(pos - 1)]) == CharClass::Word)
    --pos;
  return pos;
}

int EditBuffer::nextWord(int pos, bool whole) const {
  if (whole)
    return length();
  pos = snap(pos);
  if (pos < length() && classOf(text_[std::size_t(pos)]) == CharClass::LineEnd)
    return nextChar(pos);
  while (pos < length() && classOf(text_[std::size_t(pos)]) == CharClass::Word)
    ++pos;
  // Trailing blanks are skipped but a line end is not: "one  two" goes from 0 to 5, "one \r\n"
  // from 0 to 4.
  while (pos < length() && classOf(text_[std::size_t(pos)]) == CharClass::Blank)
    ++pos;
  return pos;
}

void EditBuffer::wordAt(int pos, bool whole, int* start, int* end) const {
  if (whole || text_.empty()) {
    *start = 0;
    *end = length();
    return;
  }
  // The text is not empty here, so stepping back from its end finds a character. In "ab\r\n"
  // position 2 gives "ab"; on an empty line the line end itself is taken.
  pos = snap(pos);
  // At the end of a line the word before the caret is meant.
  if (pos == length() || (pos > 0 && classOf(text_[std::size_t(pos)]) == CharClass::LineEnd &&
                          classOf(text_[std::size_t(pos - 1)]) != CharClass::LineEnd))
    pos = previousChar(pos);
  CharClass c = classOf(text_[std::size_t(pos)]);
  if (c == CharClass::LineEnd) {
    *start = pos;
    *end = nextChar(pos);
    return;
  }
  int s = pos, e = pos;
  while (s > 0 && classOf(text_[std::size_t(s - 1)]) == c)
    --s;
  while (e < length() && classOf(text_[std::size_t(e)]) == c)
    ++e;
  *start = s;
  *end = e;
}

}  // namespace platform
