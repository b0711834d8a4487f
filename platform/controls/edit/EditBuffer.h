// The EDIT control's text model (internal), free of windows and fonts: UTF-16 text, the anchor
// and the caret of the selection, one level of undo, and the moves a caret makes (by character,
// never into a surrogate pair or a CR LF; by word). Positions are UTF-16 units, as EM_SETSEL's.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class EditBuffer {
 public:
  // What the last edit did to the text, for the layout to follow: `removed` units at `start`
  // gave way to `inserted` units.
  struct Change {
    int start = 0;
    int removed = 0;
    int inserted = 0;
  };
  // How an edit joins the undo step before it: typing and deleting in a row make one step.
  enum class Kind { Other, Typing, Deleting };

  const std::u16string& text() const { return text_; }
  int length() const { return int(text_.size()); }
  int anchor() const { return anchor_; }
  int caret() const { return caret_; }
  int selectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int selectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool hasSelection() const { return anchor_ != caret_; }
  std::u16string selectedText() const;
  const Change& lastChange() const { return change_; }

  // Replaces the whole text; the caret goes to 0 and the undo step is forgotten. Answers
  // whether the text differs from before.
  bool setText(std::u16string_view text);
  // EM_SETSEL: (0, -1) selects everything, a negative start removes the selection (the caret
  // stays), a negative end stands for the end; positions past the end are the end.
  void setSelection(int start, int end);
  // Anchor and caret as given, clamped and moved off the middle of a pair or a CR LF.
  void select(int anchor, int caret);
  // Moves the caret; with `extend` the anchor stays, else the selection collapses there.
  void moveCaret(int to, bool extend);

  // Edits; each answers whether the text changed (then lastChange() tells how).
  bool replaceSelection(std::u16string_view with, Kind kind = Kind::Other);
  bool deleteBackward();  // the selection, else the character before the caret
  bool deleteForward();   // the selection, else the character after it
  // Puts back what the last step replaced; undoing again redoes it.
  bool undo();
  bool canUndo() const { return canUndo_; }

  // Moves by one character: a surrogate pair and a CR LF are one.
  int previousChar(int pos) const;
  int nextChar(int pos) const;
  // Word moves (Ctrl+arrows): the start of the word before, the start of the next word; with
  // `whole` (a password) the text is one word.
  int previousWord(int pos, bool whole) const;
  int nextWord(int pos, bool whole) const;
  // The word, run of blanks or line end under a position (a double click).
  void wordAt(int pos, bool whole, int* start, int* end) const;
  // The position itself, or the start of the pair or CR LF it falls into.
  int snap(int pos) const;

  static bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
  static bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

 private:
  bool replace(int start, int end, std::u16string_view with, Kind kind);

  std::u16string text_;
  int anchor_ = 0;
  int caret_ = 0;
  Change change_;
  // The undo step: `undoInserted_` units at `undoStart_` stand where `undoRemoved_` stood.
  bool canUndo_ = false;
  int undoStart_ = 0;
  int undoInserted_ = 0;
  std::u16string undoRemoved_;
  Kind lastKind_ = Kind::Other;
};

}  // namespace platform
