// The rows of a combo box apart from its window (internal): the strings in the order they were
// put in (or sorted, for CBS_SORT), the current row, the top row of the dropped list, and type-ahead over the
// strings. Indexes that name no row are refused here, so that the procedure answers CB_ERR for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ComboRows {
 public:
  static constexpr int none = -1;
  // Type-ahead starts a new word after this long without a character.
  static constexpr std::uint64_t typePauseMs = 1000;

  int count() const { return int(rows_.size()); }
  bool valid(int index) const { return index >= 0 && index < count(); }
  const std::u16string& text(int index) const { return rows_[std::size_t(index)].text; }
  // The value an owner-drawn combo box without CBS_HASSTRINGS keeps in place of a string.
  std::uintptr_t data(int index) const { return rows_[std::size_t(index)].data; }

  // Appends a row; answers its index.
  int add(std::u16string text, std::uintptr_t data = 0);
  // Puts a row after those that sort before it or equal to it, letters compared without case
  // (CBS_SORT); answers its index.
  int addSorted(std::u16string text);
  // Puts a row before `index` (-1: at the end); answers its index, or none past the end.
  int insert(int index, std::u16string text, std::uintptr_t data = 0);
  // Takes a row out; answers the rows left, or none for a bad index. The current row taken out
  // leaves no current row; rows after it move up, and the current and top rows with them.
  int remove(int index);
  void clear();

  int current() const { return current_; }
  // Makes a row current; none, or an index that names no row, leaves no current row and answers false.
  bool setCurrent(int index);
  int top() const { return top_; }
  // The first row the list shows; false for an index that names no row.
  bool setTop(int index);

  // Type-ahead: adds a character to the word typed so far (a new word after a pause) and
  // answers the row the word leads to, or none. A word's first letter looks from the row after
  // `from` on, so that one letter pressed again walks through the rows it starts; longer words
  // look from `from` itself. Both wrap around, and letters compare without case. Words are for
  // sorted rows (`words`); in unsorted ones each letter looks on its own, as on Win32.
  int typeAhead(char16_t c, int from, std::uint64_t nowMs, bool words = true);

 private:
  struct Row {
    std::u16string text;
    std::uintptr_t data = 0;
  };
  std::vector<Row> rows_;
  int current_ = none;
  int top_ = 0;
  std::u16string typed_;
  std::uint64_t typedAtMs_ = 0;
};

}  // namespace platform
