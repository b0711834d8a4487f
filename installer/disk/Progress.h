// The console's progress dots: while they run, SIGALRM prints one "." a second and counts the
// seconds in `progressSeconds`, which is also the installer's clock for its device searches.
#pragma once

#include <csignal>

namespace installer {

// Written only by the SIGALRM handler; read by the main flow.
extern volatile sig_atomic_t progressSeconds;

// Installs the handler (SA_RESTART, so blocking calls keep running) and arms a one-second alarm.
void startProgressDots();
// Ends the line of dots and ignores SIGALRM from now on.
void stopProgressDots();
// Prints the text as it stands and starts the dots after it.
void printProgress(const char* text);

}  // namespace installer
