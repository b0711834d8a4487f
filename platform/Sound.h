// Settings of the sound and speech calls that have no Win32 counterpart: the programs that play
// a wave file and that speak. Both are started with an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The words of the command that plays one sound; the file's path is appended as the last
// argument. The default plays on ALSA's default device: {"aplay", "-q"}.
void setSoundPlayerCommand(std::vector<std::string> command);
const std::vector<std::string>& soundPlayerCommand();

// The words of the speech engine's command; its speed ("-s", words a minute) and amplitude
// ("-a") are appended, and the text is written to its standard input. The default is
// {"espeak-ng"}; a command whose program is not found leaves the voice uncreated.
void setSpeechCommand(std::vector<std::string> command);
const std::vector<std::string>& speechCommand();

}  // namespace platform
