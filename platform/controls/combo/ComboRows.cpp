// The combo box's rows: plain vector edits that keep the current and top rows on the rows they
// named, and the prefix search of type-ahead.
#include "platform/controls/combo/ComboRows.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

char16_t folded(char16_t c) {
  if (c >= u'A' && c <= u'Z')
    return char16_t(c - u'A' + u'a');
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)  // Latin-1 capitals
    return char16_t(c + 0x20);
  return c;
}

// The sorted order: unit by unit without case, a shorter text before the longer it starts.
bool sortsBefore(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return folded(x) < folded(y); });
}

bool startsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (folded(text[i]) != folded(prefix[i]))
      return false;
  return true;
}

}  // namespace

int ComboRows::add(std::u16string text, std::uintptr_t data) {
  rows_.push_back({std::move(text), data});
  return count() - 1;
}

int ComboRows::addSorted(std::u16string text) {
  auto at = std::upper_bound(rows_.begin(), rows_.end(), text,
                             [](const std::u16string& t, const Row& r) { return sortsBefore(t, r.text); });
  return insert(int(at - rows_.begin()), std::move(text));
}

int ComboRows::insert(int index, std::u16string text, std::uintptr_t data) {
  if (index == none)
    return add(std::move(text), data);
  if (index < 0 || index > count())
    return none;
  rows_.insert(rows_.begin() + index, Row{std::move(text), data});
  if (current_ >= index)
    ++current_;
  if (top_ > index)
    ++top_;
  return index;
}

int ComboRows::remove(int index) {
  if (!valid(index))
    return none;
  rows_.erase(rows_.begin() + index);
  if (current_ == index)
    current_ = none;
  else if (current_ > index)
    --current_;
  if (top_ > index || top_ >= count())
    top_ = std::max(0, top_ - 1);
  return count();
}

void ComboRows::clear() {
  rows_.clear();
  current_ = none;
  top_ = 0;
  typed_.clear();
}

bool ComboRows::setCurrent(int index) {
  if (!valid(index)) {
    current_ = none;
    return false;
  }
  current_ = index;
  return true;
}

bool ComboRows::setTop(int index) {
  if (!valid(index))
    return false;
  top_ = index;
  return true;
}

int ComboRows::typeAhead(char16_t c, int from, std::uint64_t nowMs, bool words) {
  if (typed_.empty() || nowMs - typedAtMs_ >= typePauseMs || !words)
    typed_.clear();
  typedAtMs_ = nowMs;
  typed_ += c;
  int n = count();
  if (n == 0)
    return none;
  // A word of one letter repeated ("aaa") keeps walking the rows of that letter.
  bool sameLetter =
      std::all_of(typed_.begin(), typed_.end(), [&](char16_t t) { return folded(t) == folded(c); });
  std::u16string word = sameLetter ? std::u16string(1, c) : typed_;
  int start = valid(from) ? from + (sameLetter ? 1 : 0) : 0;
  for (int i = 0; i < n; ++i) {
    int row = (start + i) % n;
    if (startsWithNoCase(rows_[std::size_t(row)].text, word))
      return row;
  }
  return none;
}

}  // namespace platform
