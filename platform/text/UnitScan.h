// Scans over UTF-16 text (internal) that read many units per step, for texts of a megabyte that
// an edit control is handed whole: the length of a terminated text, and where a line ends.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// The number of units before the terminating zero.
std::size_t unitLength(const char16_t* text);
// The same, and in `lineEnds` (emptied first) the position of every CR and LF before the zero,
// in order: a text taken in whole is split into paragraphs without being read again.
std::size_t unitLength(const char16_t* text, std::vector<int>* lineEnds);

// The first unit in [from, to) that is a CR or an LF; `to` when there is none.
int findLineEnd(const char16_t* text, int from, int to);

}  // namespace platform
