// The broken-invariant exit of the event, thread and timer code. It reports through the
// program's assertion handler once one is installed; until then it writes the condition to cerr
// and stops.
#pragma once

using AssertHandler = void (*)(char const* condition, char const* function, char const* file, int line);

// Installs the handler (null restores the plain report and stop).
void setBaseAssertHandler(AssertHandler handler);

// Never returns when the handler ends the program, which every real handler does.
void baseAssertFailed(char const* condition, char const* function, char const* file, int line);
