// The speaker over the platform's voice.
#include "gui/sound/Speaker.h"

#include <string>

#include "base/Debug.h"
#include "base/RefPtr.h"
#include "platform/WinBase.h"
#include "platform/WinSpeech.h"
#include "runtime/Ostream.h"

// Wraps one COM voice, acquired here and released in the destructor; COM must be initialised on
// the thread first. If creation fails, voice_ stays null and speak returns at once. Otherwise
// speak converts UTF-8 to UTF-16 and hands it to the voice.
Speaker::Speaker() {
  HRESULT hr = CoCreateInstance(CLSID_SpVoice, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_ISpVoice, reinterpret_cast<void**>(&voice_));
  if (FAILED(hr)) {
    voice_ = nullptr;
    cout << "cci: " << int(hr) << endl;
  }
}

Speaker::~Speaker() {
  if (voice_)
    voice_->Release();
}

void Speaker::speak(const char* text, int rate, int volume) {
  if (!voice_ || !text || !*text)
    return;
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n == 0) {
    cout << "MultiByteToWideChar1: " << getLastErrorText().c_str() << endl;
    return;
  }
  std::u16string wide(size_t(n), u'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n) == 0) {
    cout << "MultiByteToWideChar2: " << getLastErrorText().c_str() << endl;
    return;
  }
  // The voice counts from -10 to 10, so 0 becomes -10, 10 becomes 0 and 20 becomes 10.
  voice_->SetRate(rate - 10);
  voice_->SetVolume(USHORT(volume));
  // SPF_ASYNC returns without waiting for the speech to end.
  voice_->Speak(wide.c_str(), SPF_ASYNC, nullptr);
}

Speaker* getSpeaker() {
  static ref_ptr<Speaker> speaker(new Speaker());
  return speaker.get();
}
