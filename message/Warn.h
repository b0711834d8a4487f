// The message library's one diagnostic line, kept apart so the writer does not pull in streams.
#pragma once

namespace ob {
// Writes one line to the program's error stream.
void warn(char const* line);
}  // namespace ob
