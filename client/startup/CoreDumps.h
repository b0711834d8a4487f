// Keeping the program out of core dumps: it holds server passwords (typed, remembered or from
// the environment) and the key that opens the remembered ones, all of which a core file would
// carry to disk or to a crash collector.
#pragma once

// Marks the process as not dumpable (no core file, no collector, no other process of the user
// reading its memory) and sets its core size limit to 0. False when the mark could not be set.
[[nodiscard]] bool keepOutOfCoreDumps();
