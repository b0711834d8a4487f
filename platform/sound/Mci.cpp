// The media control interface for wave files: each open device is a file; playing it starts a
// player process, and the player's end is posted as MM_MCINOTIFY. Pausing and resuming stop and
// continue the process; stopping or closing ends it.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Child.h"
#include "platform/Sound.h"
#include "platform/WinSound.h"
#include "platform/WinUser.h"
#include "platform/system/Text.h"

namespace platform {

namespace {

std::vector<std::string>& playerCommand() {
  static std::vector<std::string> command{"aplay", "-q"};
  return command;
}

struct Device {
  std::u16string alias;
  std::string path;
  pid_t player = -1;      // while a player runs
  HWND notify = nullptr;  // the window that hears the end of the play, when one asked
};

struct Devices {
  std::map<MCIDEVICEID, Device> open;
  MCIDEVICEID next = 1;
};

Devices& devices() {
  static Devices d;
  return d;
}

void post(HWND window, WPARAM how, MCIDEVICEID id) {
  if (window)
    PostMessageW(window, MM_MCINOTIFY, how, LPARAM(id));
}

HWND callbackOf(DWORD_PTR flags, DWORD_PTR parameters) {
  if (!(flags & MCI_NOTIFY) || !parameters)
    return nullptr;
  return reinterpret_cast<HWND>(reinterpret_cast<const MCI_GENERIC_PARMS*>(parameters)->dwCallback);
}

// A wave file starts with a RIFF header of form WAVE; anything else the player would refuse
// only after the caller had been told the sound plays.
MCIERROR checkWaveFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? MCIERR_FILE_NOT_FOUND : MCIERR_INVALID_FILE;
  char head[12];
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n != ssize_t(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return MCIERR_INVALID_FILE;
  return 0;
}

// Ends a running player. A paused one is continued first, or the termination would wait until
// something continued it.
void endPlayer(Device& d) {
  if (d.player <= 0)
    return;
  kill(d.player, SIGCONT);
  kill(d.player, SIGTERM);
  d.player = -1;
}

// The player's end: the device, if still open and still playing this player, posts its result.
void playerEnded(MCIDEVICEID id, pid_t pid, int status) {
  auto it = devices().open.find(id);
  if (it == devices().open.end() || it->second.player != pid)
    return;  // stopped or closed: the caller has been told already
  Device& d = it->second;
  d.player = -1;
  bool played = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  HWND notify = d.notify;
  d.notify = nullptr;
  post(notify, played ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE, id);
}

MCIERROR openDevice(DWORD_PTR flags, MCI_OPEN_PARMSW* p) {
  if (!p)
    return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_OPEN_TYPE) || !p->lpstrDeviceType)
    return MCIERR_MISSING_PARAMETER;
  if (!equalsNoCase(fromW(p->lpstrDeviceType), u"waveaudio"))
    return MCIERR_INVALID_DEVICE_NAME;
  if (!(flags & MCI_OPEN_ELEMENT) || !p->lpstrElementName)
    return MCIERR_MISSING_PARAMETER;
  std::u16string alias = (flags & MCI_OPEN_ALIAS) && p->lpstrAlias ? fromW(p->lpstrAlias) : u"";
  if (!alias.empty())
    for (const auto& [id, d] : devices().open)
      if (equalsNoCase(d.alias, alias))
        return MCIERR_DUPLICATE_ALIAS;
  std::string path = toU8(fromW(p->lpstrElementName));
  if (MCIERROR e = checkWaveFile(path))
    return e;
  MCIDEVICEID id = devices().next++;
  devices().open[id] = Device{alias, path};
  p->wDeviceID = id;
  post(callbackOf(flags, DWORD_PTR(p)), MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

MCIERROR play(MCIDEVICEID id, Device& d, DWORD_PTR flags, DWORD_PTR parameters) {
  HWND notify = callbackOf(flags, parameters);
  if (d.player > 0) {
    // Playing already: a paused player goes on, and the newer request takes over the notice.
    kill(d.player, SIGCONT);
    if (d.notify && notify)
      post(d.notify, MCI_NOTIFY_SUPERSEDED, id);
    if (notify)
      d.notify = notify;
    return 0;
  }
  std::vector<std::string> argv = playerCommand();
  argv.push_back(d.path);
  pid_t pid = sound::startChild(argv, -1, [id](pid_t ended, int status) { playerEnded(id, ended, status); });
  if (pid <= 0)
    return MCIERR_CANNOT_LOAD_DRIVER;
  d.player = pid;
  d.notify = notify;
  return 0;
}

}  // namespace

void setSoundPlayerCommand(std::vector<std::string> command) {
  playerCommand() = std::move(command);
}

const std::vector<std::string>& soundPlayerCommand() {
  return playerCommand();
}

}  // namespace platform

using namespace platform;

MCIERROR mciSendCommandW(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
  if (message == MCI_OPEN)
    return openDevice(flags, reinterpret_cast<MCI_OPEN_PARMSW*>(parameters));
  auto it = devices().open.find(id);
  if (it == devices().open.end())
    return MCIERR_INVALID_DEVICE_ID;
  Device& d = it->second;
  switch (message) {
    case MCI_PLAY:
      return play(id, d, flags, parameters);
    case MCI_PAUSE:
      if (d.player > 0)
        kill(d.player, SIGSTOP);
      break;
    case MCI_RESUME:
      if (d.player > 0)
        kill(d.player, SIGCONT);
      break;
    case MCI_STOP:
    case MCI_CLOSE: {
      HWND pending = d.player > 0 ? d.notify : nullptr;
      endPlayer(d);
      d.notify = nullptr;
      post(pending, MCI_NOTIFY_ABORTED, id);
      if (message == MCI_CLOSE)
        devices().open.erase(it);
      break;
    }
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
  post(callbackOf(flags, parameters), MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

BOOL mciGetErrorStringW(MCIERROR error, LPWSTR text, UINT length) {
  const char* what = nullptr;
  switch (error) {
    case MCIERR_INVALID_DEVICE_ID:
      what = "The device is not open.";
      break;
    case MCIERR_UNRECOGNIZED_COMMAND:
      what = "The device does not know this command.";
      break;
    case MCIERR_INVALID_DEVICE_NAME:
      what = "No such device type: only waveaudio plays here.";
      break;
    case MCIERR_CANNOT_LOAD_DRIVER:
      what = "The sound player could not be started.";
      break;
    case MCIERR_INVALID_FILE:
      what = "The file is not a wave file, or cannot be read.";
      break;
    case MCIERR_FILE_NOT_FOUND:
      what = "The file does not exist.";
      break;
    case MCIERR_DUPLICATE_ALIAS:
      what = "An open device has that alias already.";
      break;
    case MCIERR_MISSING_PARAMETER:
      what = "The command lacks a device type or a file.";
      break;
    case MCIERR_NULL_PARAMETER_BLOCK:
      what = "The command has no parameters.";
      break;
    default:
      return FALSE;
  }
  if (!text || length == 0)
    return FALSE;
  std::u16string w = toU16(what);
  size_t n = std::min<size_t>(w.size(), length - 1);
  std::memcpy(text, w.data(), n * sizeof(char16_t));
  text[n] = 0;
  return TRUE;
}
