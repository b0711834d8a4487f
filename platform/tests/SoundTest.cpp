// Wave files through the media control interface and texts through the voice: each sound's end
// reaches its window once, stopping or closing ends the player and tells no end, pausing stops the
// player's process; the real player (aplay on ALSA's null device) and speech engine (espeak-ng)
// where installed, and stand-in programs for the timing cases.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/Sound.h"
#include "platform/Win32.h"
#include "platform/WinSound.h"
#include "platform/WinSpeech.h"
#include "platform/headless/Headless.h"

namespace {

// Filled by notifyProc in order of arrival. It is shared by the whole file because a window
// procedure is a free function, so SetUp empties it before each test, and a test that plays in
// rounds has to empty it itself.
std::vector<MSG> heard;

// Runs only when a message is delivered to the window, so `heard` grows while a loop is turning
// and not during mciSendCommandW's caller code. wParam carries how the sound ended and lParam the
// device id.
LRESULT CALLBACK notifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MM_MCINOTIFY)
    heard.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The shell's `command -v` exits with 0 only for a name it can resolve. The name is pasted in
// unquoted, so it has to be a plain word.
bool haveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Widens byte by byte without decoding, which is right for ASCII only; the paths built here are
// ASCII.
std::u16string wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// fails instead of crashing.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the calling process has no child left: every player has been reaped.
bool noChildren() {
  // WNOWAIT leaves an ended child in place, so this probe never takes the exit status that the
  // platform code has to collect. WNOHANG returns 0 while children are still running. A child that
  // has ended but is not yet reaped still counts, and ECHILD comes only when none is left.
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

// Each test gets its own folder, wave file and notification window. A test usually opens a device,
// plays it, turns the loop until the ends are heard and the players reaped, and then looks at
// `heard`.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    heard.clear();
    // An array and not a pointer to a literal, since mkdtemp writes the final name over the X's.
    char name[] = "/tmp/zsndXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    wave_ = dir_ + "/tone.wav";
    // 0.2 s of 8 kHz 16-bit silence, written by Python's wave module.
    std::string write = "python3 -c \"import wave; w = wave.open('" + wave_ +
                        "', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); "
                        "w.writeframes(bytes(3200)); w.close()\"";
    // The 3200 bytes are 1600 samples of 2 bytes, which last 0.2 s at 8000 a second: short enough
    // to play to the end in a test. python3 has to be installed for any test of this fixture.
    ASSERT_EQ(std::system(write.c_str()), 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = notifyProc;
    wc.lpszClassName = u"soundnotify";
    // The result is not checked, as the class may still be registered from an earlier test; the
    // assertion on the window catches a real failure.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, u"soundnotify", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    saved_ = platform::soundPlayerCommand();
    savedSpeech_ = platform::speechCommand();
  }
  void TearDown() override {
    platform::setSoundPlayerCommand(saved_);
    platform::setSpeechCommand(savedSpeech_);
    DestroyWindow(window_);
    std::system(("rm -rf " + dir_).c_str());
  }

  // Returns the error of MCI_OPEN and stores whatever device id the block holds, so `id` means
  // something only when the result is 0. The alias flag is set only when an alias is given.
  MCIERROR open(const std::string& path, MCIDEVICEID& id, const char16_t* alias = nullptr) {
    std::u16string file = wide(path);
    MCI_OPEN_PARMSW p{};
    p.lpstrDeviceType = u"waveaudio";
    p.lpstrElementName = file.c_str();
    p.lpstrAlias = alias;
    MCIERROR e = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | (alias ? MCI_OPEN_ALIAS : 0),
                                 DWORD_PTR(&p));
    id = p.wDeviceID;
    return e;
  }
  // Returns once the player has been started. The end comes later as MM_MCINOTIFY to window_,
  // because MCI_NOTIFY is set and dwCallback names the window.
  MCIERROR play(MCIDEVICEID id) {
    MCI_PLAY_PARMS p{};
    p.dwCallback = DWORD_PTR(window_);
    return mciSendCommandW(id, MCI_PLAY, MCI_NOTIFY, DWORD_PTR(&p));
  }
  // Runs the loop until `count` ends have been heard.
  void waitHeard(size_t count) {
    // Counts everything in `heard`, not just what arrives from now on, so waiting for 1 returns at
    // once if an older end is still in the list.
    platform::runNestedLoop({nullptr, [count] { return heard.size() >= count; }, nullptr});
  }
  // Waits for every child of the process, not for one player. A player that is still running, such
  // as an unstopped `sleep 60`, holds it up until it ends.
  void waitReaped() {
    platform::runNestedLoop({nullptr, [] { return noChildren(); }, nullptr});
  }
  std::string dir_, wave_;
  HWND window_ = nullptr;
  std::vector<std::string> saved_, savedSpeech_;
};

// Each case varies one thing about an otherwise good request: the file, the device type or the
// flags. The last case succeeds and shows that the type is compared without regard to case.
TEST_F(SoundTest, OpeningRefusesWhatCannotPlay) {
  std::ofstream(dir_ + "/text.wav") << "not a wave file at all";
  std::ofstream(dir_ + "/short.wav") << "RIFF";
  struct Case {
    const char* what;
    std::string path;
    const char16_t* type;
    DWORD flags;
    MCIERROR expected;
  } cases[] = {
      {"a missing file", dir_ + "/missing.wav", u"waveaudio", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
       MCIERR_FILE_NOT_FOUND},
      {"a file that is no wave", dir_ + "/text.wav", u"waveaudio", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
       MCIERR_INVALID_FILE},
      {"a header cut short", dir_ + "/short.wav", u"waveaudio", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
       MCIERR_INVALID_FILE},
      {"a folder", dir_, u"waveaudio", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, MCIERR_INVALID_FILE},
      {"another device type", wave_, u"cdaudio", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
       MCIERR_INVALID_DEVICE_NAME},
      {"no type", wave_, u"waveaudio", MCI_OPEN_ELEMENT, MCIERR_MISSING_PARAMETER},
      {"no file", wave_, u"waveaudio", MCI_OPEN_TYPE, MCIERR_MISSING_PARAMETER},
      {"the type in capitals", wave_, u"WaveAudio", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, 0},
  };
  for (const Case& c : cases) {
    // A named string, because the parameter block keeps only a pointer into it and it has to live
    // through the call.
    std::u16string file = wide(c.path);
    MCI_OPEN_PARMSW p{};
    p.lpstrDeviceType = c.type;
    p.lpstrElementName = file.c_str();
    EXPECT_EQ(mciSendCommandW(0, MCI_OPEN, c.flags, DWORD_PTR(&p)), c.expected) << c.what;
    // An opened device is closed again; for a refusal, the error code must also have a text.
    if (c.expected == 0)
      EXPECT_EQ(mciSendCommandW(p.wDeviceID, MCI_CLOSE, 0, 0), 0u) << c.what;
    else
      EXPECT_TRUE(mciGetErrorStringW(c.expected, std::vector<char16_t>(64).data(), 64)) << c.what;
  }
  EXPECT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE, 0), MCIERR_NULL_PARAMETER_BLOCK);
  // No device has the id 9999, so each command has to notice that before it looks at its
  // parameters, which are null here.
  for (UINT command : {MCI_PLAY, MCI_PAUSE, MCI_RESUME, MCI_STOP, MCI_CLOSE})
    EXPECT_EQ(mciSendCommandW(9999, command, 0, 0), MCIERR_INVALID_DEVICE_ID) << command;
}

// An alias is taken only while its device is open, whereas an id is never given out a second time.
// That way a late command with an old id fails instead of reaching a newer device.
TEST_F(SoundTest, AliasesNameOneOpenDeviceAndIdsNeverComeBack) {
  MCIDEVICEID first = 0, second = 0, again = 0;
  ASSERT_EQ(open(wave_, first, u"7"), 0u);
  EXPECT_EQ(open(wave_, second, u"7"), MCIERR_DUPLICATE_ALIAS);
  ASSERT_EQ(mciSendCommandW(first, MCI_CLOSE, 0, 0), 0u);
  ASSERT_EQ(open(wave_, again, u"7"), 0u) << "a closed device's alias is free again";
  EXPECT_GT(again, first);
  EXPECT_EQ(mciSendCommandW(first, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID) << "closed twice";
  mciSendCommandW(again, MCI_CLOSE, 0, 0);
}

TEST_F(SoundTest, ErrorTextsAreCutToTheBuffer) {
  char16_t text[8];
  ASSERT_TRUE(mciGetErrorStringW(MCIERR_FILE_NOT_FOUND, text, 8));
  // Eight units hold seven characters and the terminator, so the text is cut after "The fil".
  EXPECT_EQ(std::u16string(text), u"The fil");
  EXPECT_FALSE(mciGetErrorStringW(12345, text, 8));
  // With room for zero units not even the terminator fits, so the call fails although the code is
  // known.
  EXPECT_FALSE(mciGetErrorStringW(MCIERR_FILE_NOT_FOUND, text, 0));
}

TEST_F(SoundTest, TheRealPlayerPlaysTwoSoundsAtOnceEachEndHeardOnce) {
  if (!haveProgram("aplay"))
    GTEST_SKIP() << "aplay is not installed";
  // ALSA's null device discards the samples, so no sound hardware is needed.
  platform::setSoundPlayerCommand({"aplay", "-q", "-D", "null"});
  MCIDEVICEID a = 0, b = 0;
  ASSERT_EQ(open(wave_, a), 0u);
  ASSERT_EQ(open(wave_, b), 0u);
  ASSERT_EQ(play(a), 0u);
  ASSERT_EQ(play(b), 0u);
  waitHeard(2);
  waitReaped();
  // One more turn of the loop after both players are gone gives a doubled notification the chance
  // to show up before the count is checked.
  platform::pumpUntilIdle();
  ASSERT_EQ(heard.size(), 2u);
  std::vector<LPARAM> ids{heard[0].lParam, heard[1].lParam};
  // The two players run side by side and either may end first, so the ids are compared in sorted
  // order.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<LPARAM>{LPARAM(a), LPARAM(b)}));
  for (const MSG& m : heard) {
    EXPECT_EQ(m.hwnd, window_);
    EXPECT_EQ(m.wParam, MCI_NOTIFY_SUCCESSFUL);
  }
  mciSendCommandW(a, MCI_CLOSE, 0, 0);
  mciSendCommandW(b, MCI_CLOSE, 0, 0);
}

// Two different failures: a player that starts and exits with 3 lets MCI_PLAY succeed and is
// reported by message, while a program that does not exist makes MCI_PLAY itself fail and leaves
// no child behind.
TEST_F(SoundTest, APlayerThatFailsOrCannotStartIsReportedNeverAwaited) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open(wave_, id), 0u);
  platform::setSoundPlayerCommand({"/bin/sh", "-c", "exit 3"});
  ASSERT_EQ(play(id), 0u);
  waitHeard(1);
  EXPECT_EQ(heard[0].wParam, MCI_NOTIFY_FAILURE);
  EXPECT_EQ(heard[0].lParam, LPARAM(id));
  waitReaped();
  platform::setSoundPlayerCommand({dir_ + "/no-such-player"});
  EXPECT_EQ(play(id), MCIERR_CANNOT_LOAD_DRIVER);
  EXPECT_TRUE(noChildren());
  mciSendCommandW(id, MCI_CLOSE, 0, 0);
}

TEST_F(SoundTest, PausingStopsThePlayersProcessAndResumingContinuesIt) {
  // `exec` replaces the shell with sleep, so the child that is paused and ended is the
  // long-running process itself and not a shell with a child of its own.
  platform::setSoundPlayerCommand({"/bin/sh", "-c", "exec sleep 60"});
  MCIDEVICEID id = 0;
  ASSERT_EQ(open(wave_, id), 0u);
  ASSERT_EQ(play(id), 0u);
  ASSERT_EQ(mciSendCommandW(id, MCI_PAUSE, 0, 0), 0u);
  siginfo_t info{};
  // Blocks until the child's stop is reported. WEXITED is not asked for, so this wait cannot reap
  // the player; the same holds for WCONTINUED below.
  ASSERT_EQ(waitid(P_ALL, 0, &info, WSTOPPED), 0);
  EXPECT_EQ(info.si_code, CLD_STOPPED);
  ASSERT_EQ(mciSendCommandW(id, MCI_RESUME, 0, 0), 0u);
  ASSERT_EQ(waitid(P_ALL, 0, &info, WCONTINUED), 0);
  EXPECT_EQ(info.si_code, CLD_CONTINUED);
  ASSERT_EQ(mciSendCommandW(id, MCI_STOP, 0, 0), 0u);
  waitReaped();
  platform::pumpUntilIdle();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].wParam, MCI_NOTIFY_ABORTED);
  mciSendCommandW(id, MCI_CLOSE, 0, 0);
}

// The player is paused first because a stopped process does not act on an ordinary termination
// signal until it is continued; ending it has to work from that state as well.
TEST_F(SoundTest, StoppingOrClosingEndsThePlayerAndTellsAnAbortOnly) {
  for (UINT ending : {MCI_STOP, MCI_CLOSE}) {
    heard.clear();
    platform::setSoundPlayerCommand({"/bin/sh", "-c", "exec sleep 60"});
    MCIDEVICEID id = 0;
    ASSERT_EQ(open(wave_, id), 0u);
    ASSERT_EQ(play(id), 0u);
    ASSERT_EQ(mciSendCommandW(id, MCI_PAUSE, 0, 0), 0u) << "a paused player ends too";
    ASSERT_EQ(mciSendCommandW(id, ending, 0, 0), 0u);
    waitReaped();
    platform::pumpUntilIdle();
    ASSERT_EQ(heard.size(), 1u) << ending;
    EXPECT_EQ(heard[0].wParam, MCI_NOTIFY_ABORTED) << ending;
    // After MCI_STOP this closes the device. After MCI_CLOSE the id is already gone, and the error
    // is ignored.
    mciSendCommandW(id, MCI_CLOSE, 0, 0);
  }
}

// A stand-in engine that appends its arguments and its input to `out`, one text a line.
std::vector<std::string> recordingEngine(const std::string& out) {
  // With `sh -c` the first word after the script becomes $0, here the output file, and the
  // arguments added for each text become $*. `cat` copies the text from standard input, and the
  // last echo ends its line.
  return {"/bin/sh", "-c", "{ echo \"$*\"; cat; echo; } >> \"$0\"", out};
}

// Every text keeps the rate and volume set when Speak was called, even if it is spoken later.
// Rates 0, 10 and -10 come out as 175, 450 and 80 for -s. The refused values 11 and 101 change
// nothing, so the third text still has volume 40. The second text begins with a dash and must
// reach the engine as input, not as an option.
TEST_F(SoundTest, TheVoiceQueuesTextsWithTheirRateAndVolume) {
  std::string out = dir_ + "/spoken";
  platform::setSpeechCommand(recordingEngine(out));
  ISpVoice* voice = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_INPROC_SERVER, IID_ISpVoice,
                             reinterpret_cast<void**>(&voice)),
            S_OK);
  ASSERT_EQ(voice->SetRate(0), S_OK);
  ASSERT_EQ(voice->SetVolume(100), S_OK);
  ASSERT_EQ(voice->Speak(u"first", SPF_ASYNC, nullptr), S_OK);
  ASSERT_EQ(voice->SetRate(10), S_OK);
  ASSERT_EQ(voice->SetVolume(40), S_OK);
  ASSERT_EQ(voice->Speak(u"-o /tmp/x, not an option", SPF_ASYNC, nullptr), S_OK);
  EXPECT_EQ(voice->SetRate(11), E_INVALIDARG);
  EXPECT_EQ(voice->SetVolume(101), E_INVALIDARG);
  ASSERT_EQ(voice->SetRate(-10), S_OK);
  ULONG stream = 0;
  // SPF_DEFAULT returns only after the queue has been spoken, so the file is complete when it is
  // read below.
  ASSERT_EQ(voice->Speak(u"Grüße", SPF_DEFAULT, &stream), S_OK) << "waits for all three";
  EXPECT_EQ(stream, 3u);
  EXPECT_EQ(readAll(out),
            "-s 175 -a 100\nfirst\n"
            "-s 450 -a 40\n-o /tmp/x, not an option\n"
            "-s 80 -a 40\nGrüße\n");
  voice->Release();
  waitReaped();
}

TEST_F(SoundTest, NoVoiceWithoutItsEngine) {
  platform::setSpeechCommand({dir_ + "/no-such-engine"});
  // Starts out non-null so that the check for null below proves that the failing call cleared it.
  void* voice = &heard;
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_INPROC_SERVER, IID_ISpVoice, &voice),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(voice, nullptr);
  // This program exists, so the second refusal can only come from the class id.
  platform::setSpeechCommand({"/bin/sh"});
  EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_INPROC_SERVER, IID_ISpVoice, &voice),
            REGDB_E_CLASSNOTREG)
      << "an unknown class";
}

TEST_F(SoundTest, TheRealEngineSpeaksIntoAWaveFile) {
  if (!haveProgram("espeak-ng"))
    GTEST_SKIP() << "espeak-ng is not installed";
  std::string out = dir_ + "/spoken.wav";
  // The engine writes its wave data to standard output, which the shell sends to $0, the output
  // file; "$@" passes on the arguments added for the text.
  platform::setSpeechCommand({"/bin/sh", "-c", "exec espeak-ng --stdout \"$@\" > \"$0\"", out});
  ISpVoice* voice = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_INPROC_SERVER, IID_ISpVoice,
                             reinterpret_cast<void**>(&voice)),
            S_OK);
  ASSERT_EQ(voice->Speak(u"device down", SPF_DEFAULT, nullptr), S_OK);
  voice->Release();
  // Python's wave module reads what the engine wrote: a wave file of some length.
  std::string check = "python3 -c \"import wave, sys; w = wave.open('" + out +
                      "'); sys.exit(0 if w.getnframes() > 1000 else 1)\"";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
