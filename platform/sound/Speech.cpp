// The voice: texts queued and spoken one after another by a speech engine process, each with the
// rate and volume set when it was queued. The text reaches the engine on its standard input, so
// that nothing in it can be taken for an option.
#include <signal.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "Child.h"
#include "platform/Loop.h"
#include "platform/Sound.h"
#include "platform/WinSpeech.h"
#include "platform/system/Text.h"

namespace platform {

namespace {

std::vector<std::string>& engineCommand() {
  static std::vector<std::string> command{"espeak-ng"};
  return command;
}

struct Utterance {
  std::string text;
  LONG rate;
  USHORT volume;
};

// What the engine's exit callbacks share with the voice: it outlives the voice while a text is
// being spoken.
struct SpeechQueue {
  std::deque<Utterance> waiting;
  pid_t speaking = -1;
  bool closed = false;
};

// The engine's words a minute for a rate of -10 to 10: a third of the normal 175 at -10, three
// times it at 10, within what the engine accepts.
int wordsPerMinute(LONG rate) {
  double wpm = 175.0 * std::pow(3.0, double(rate) / 10.0);
  return std::clamp(int(std::lround(wpm)), 80, 450);
}

// The text in a memory file: any length reaches the engine without the program waiting on a pipe.
int textFile(const std::string& text) {
  int fd = memfd_create("speech", MFD_CLOEXEC);
  if (fd < 0)
    return -1;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += size_t(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

void speakNext(const std::shared_ptr<SpeechQueue>& q) {
  while (q->speaking <= 0 && !q->closed && !q->waiting.empty()) {
    Utterance u = std::move(q->waiting.front());
    q->waiting.pop_front();
    std::vector<std::string> argv = engineCommand();
    argv.insert(argv.end(), {"-s", std::to_string(wordsPerMinute(u.rate)), "-a", std::to_string(u.volume)});
    int input = textFile(u.text);
    if (input < 0)
      continue;
    q->speaking = sound::startChild(argv, input, [q](pid_t, int) {
      q->speaking = -1;
      speakNext(q);
    });
    close(input);
  }
}

class Voice final : public ISpVoice {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object)
      return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ISpVoice)) {
      AddRef();
      *object = static_cast<ISpVoice*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    ULONG left = --count_;
    if (left == 0) {
      // The voice goes quiet with its last holder: nothing waits, and the text being spoken ends.
      queue_->closed = true;
      queue_->waiting.clear();
      if (queue_->speaking > 0)
        kill(queue_->speaking, SIGTERM);
      delete this;
    }
    return left;
  }
  HRESULT SetRate(LONG rate) override {
    if (rate < -10 || rate > 10)
      return E_INVALIDARG;
    rate_ = rate;
    return S_OK;
  }
  HRESULT SetVolume(USHORT volume) override {
    if (volume > 100)
      return E_INVALIDARG;
    volume_ = volume;
    return S_OK;
  }
  HRESULT Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) override {
    if (!text)
      return E_POINTER;
    ULONG number = ++streams_;
    if (streamNumber)
      *streamNumber = number;
    queue_->waiting.push_back({toU8(fromW(text)), rate_, volume_});
    speakNext(queue_);
    if (!(flags & SPF_ASYNC)) {
      std::shared_ptr<SpeechQueue> q = queue_;
      runNestedLoop({nullptr, [q] { return q->speaking <= 0 && q->waiting.empty(); }, nullptr});
    }
    return S_OK;
  }

 private:
  ~Voice() = default;
  std::atomic<ULONG> count_{0};
  LONG rate_ = 0;
  USHORT volume_ = 100;
  ULONG streams_ = 0;
  std::shared_ptr<SpeechQueue> queue_ = std::make_shared<SpeechQueue>();
};

}  // namespace

void setSpeechCommand(std::vector<std::string> command) {
  engineCommand() = std::move(command);
}

const std::vector<std::string>& speechCommand() {
  return engineCommand();
}

}  // namespace platform

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (outer)
    return CLASS_E_NOAGGREGATION;
  if (!IsEqualGUID(clsid, CLSID_SpVoice) || !(context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)))
    return REGDB_E_CLASSNOTREG;
  // A voice without its engine would take texts and never speak them.
  const std::vector<std::string>& command = platform::speechCommand();
  if (command.empty() || !platform::sound::findProgram(command[0]))
    return REGDB_E_CLASSNOTREG;
  auto* voice = new platform::Voice();
  voice->AddRef();
  HRESULT hr = voice->QueryInterface(iid, object);
  voice->Release();
  return hr;
}
