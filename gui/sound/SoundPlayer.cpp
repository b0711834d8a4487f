// The sound player over the media control interface's wave devices.
#include "gui/sound/SoundPlayer.h"

#include <string>

#include "base/MemberListener.h"
#include "base/MsgEvent.h"
#include "platform/WinBase.h"
#include "platform/WinSound.h"
#include "platform/WinUser.h"
#include "runtime/Ostream.h"

namespace {

// The text in UTF-16; invalid sequences become replacement characters.
std::u16string utf16(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  // A length of -1 makes the count include the terminating zero, so 1 means an empty text and 0 a
  // failure.
  if (n <= 1)
    return std::u16string();
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  // Drops the converted terminator: "ab" gives n = 3 and a string of length 2.
  out.resize(size_t(n - 1));
  return out;
}

void printMciError(MCIERROR error) {
  char16_t text[1024] = u"";
  mciGetErrorStringW(error, text, 1024);
  std::string narrow;
  // Only ASCII passes unchanged; any other UTF-16 unit prints as '?'.
  for (size_t i = 0; text[i]; ++i)
    narrow += text[i] < 0x80 ? char(text[i]) : '?';
  cout << "err: " << narrow.c_str() << endl;
}

}  // namespace

SoundPlayer::SoundPlayer() {
  window_ = createMessageWindow(makeListener(this, &SoundPlayer::onNotify), MM_MCINOTIFY);
}

SoundPlayer::~SoundPlayer() = default;

int SoundPlayer::play(const char* path, EventListener* listener) {
  std::u16string file = utf16(path ? path : "");
  std::u16string alias = utf16(std::to_string(nextAlias_++).c_str());
  MCI_OPEN_PARMSW open{};
  open.lpstrDeviceType = u"waveaudio";
  open.lpstrElementName = file.c_str();
  open.lpstrAlias = alias.c_str();
  // The flags say which fields of open are filled in; on success wDeviceID names the device for
  // all later commands.
  if (MCIERROR e =
          mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, DWORD_PTR(&open))) {
    printMciError(e);
    return -1;
  }
  MCI_PLAY_PARMS play{};
  play.dwCallback = window_ ? DWORD_PTR(window_->getHandle()) : 0;
  if (MCIERROR e = mciSendCommandW(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, DWORD_PTR(&play))) {
    printMciError(e);
    // The device is already open here, so a failed start has to close it.
    mciSendCommandW(open.wDeviceID, MCI_CLOSE, 0, 0);
    return -1;
  }
  // Stored only after a successful start, so a failed play leaves no entry behind.
  if (listener)
    listeners_[open.wDeviceID] = listener;
  return int(open.wDeviceID);
}

void SoundPlayer::pause(uint32_t deviceId) {
  mciSendCommandW(deviceId, MCI_PAUSE, 0, 0);
}

void SoundPlayer::resume(uint32_t deviceId) {
  mciSendCommandW(deviceId, MCI_RESUME, 0, 0);
}

void SoundPlayer::stop(uint32_t deviceId) {
  mciSendCommandW(deviceId, MCI_STOP, 0, 0);
  mciSendCommandW(deviceId, MCI_CLOSE, 0, 0);
  listeners_.erase(deviceId);
}

void SoundPlayer::onNotify(IEvent* event) {
  auto* msg = static_cast<IMsgEvent*>(event);
  if (!msg || msg->message != MM_MCINOTIFY)
    return;
  // The notification carries the device id in lParam and the outcome in wParam.
  uint32_t id = uint32_t(msg->lParam);
  // Closed before the lookup, so that sounds played without a listener free their device too.
  mciSendCommandW(id, MCI_CLOSE, 0, 0);
  ref_ptr<EventListener>* held = listeners_.get(id);
  if (!held)
    return;
  // Keeps the listener alive once its map entry is gone. Erasing before the call also lets the
  // listener start another sound without disturbing this lookup.
  ref_ptr<EventListener> listener = *held;
  listeners_.erase(id);
  SoundDoneEvent done(id, msg->wParam == MCI_NOTIFY_SUCCESSFUL);
  listener->onEvent(&done);
}

SoundPlayer* getSoundPlayer() {
  static ref_ptr<SoundPlayer> player(new SoundPlayer());
  return player.get();
}
