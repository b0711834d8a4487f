// Programming-error assertions of the service library: the failed condition with its source and
// line goes to cerr and stays pending for the crash report, then the process aborts.
#pragma once

namespace ob {

[[noreturn]] void serviceAssertFailed(char const* condition, char const* source, int line);
// The text of the assertion that is ending the process, or null. Read by the crash logger.
char const* pendingAssertion();

}  // namespace ob

#define SERVICE_ASSERT(condition, source, line) \
  ((condition) ? (void)0 : ::ob::serviceAssertFailed(#condition, source, line))
