// The sound player and the speaker: each sound's listener hears its end once with its own device,
// a stopped sound's listener is never called, a file that cannot play answers -1 with "err: ";
// the speaker maps its rate 0-20 onto the voice's and speaks nothing for an empty text.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "GuiBench.h"
#include "base/MemberListener.h"
#include "gui/sound/SoundPlayer.h"
#include "gui/sound/Speaker.h"
#include "platform/Loop.h"
#include "platform/Sound.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

// Plays sounds through harmless commands set in place of the real player and collects each end as
// a pair of device id and success. The commands run as child processes, so the tests turn a nested
// loop until the expected ends are heard and no child is left, and only then compare. The player
// and speech commands are shared by the whole program; whoever changes one must put it back.
struct Ends {
  std::vector<std::pair<uint32_t, bool>> heard;
  void onEnd(IEvent* event) {
    auto* done = static_cast<SoundDoneEvent*>(event);
    heard.push_back({done->getDeviceId(), done->isSuccess()});
  }
};

// WNOWAIT leaves an ended child to be collected by its owner, and WNOHANG returns at once while
// children still run. The answer is therefore true only when every child has ended and has also
// been collected.
bool noChildren() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

class SoundPlayerTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char name[] = "/tmp/zsndXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    wave_ = dir_ + "/tone.wav";
    // A wave header is all the device checks; the stand-in players never read the samples.
    std::ofstream(wave_) << std::string("RIFF\x24\0\0\0WAVE", 12);
    saved_ = platform::soundPlayerCommand();
  }
  // The children must be gone before the directory is removed, since they may still use files in
  // it.
  void TearDown() override {
    platform::setSoundPlayerCommand(saved_);
    platform::runNestedLoop({nullptr, [] { return noChildren(); }, nullptr});
    std::system(("rm -rf " + dir_).c_str());
    GuiTest::TearDown();
  }
  // Returns as soon as count ends are there, so a surplus end has to be looked for afterwards.
  void waitEnds(Ends& ends, size_t count) {
    platform::runNestedLoop({nullptr, [&] { return ends.heard.size() >= count; }, nullptr});
  }

  std::string dir_, wave_;
  std::vector<std::string> saved_;
};

TEST_F(SoundPlayerTest, EachSoundsListenerHearsItsOwnEndOnce) {
  platform::setSoundPlayerCommand({"/bin/true"});
  Ends ends;
  ref_ptr<EventListener> listener = makeListener(&ends, &Ends::onEnd);
  SoundPlayer* player = getSoundPlayer();
  int a = player->play(wave_.c_str(), listener.get());
  int b = player->play(wave_.c_str(), listener.get());
  int quiet = player->play(wave_.c_str(), nullptr);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(quiet, 0);
  EXPECT_NE(a, b);
  waitEnds(ends, 2);
  // The third sound has no listener, so its end shows only in its child going away. Pumping
  // afterwards lets a repeated end arrive before the comparison.
  platform::runNestedLoop({nullptr, [] { return noChildren(); }, nullptr});
  platform::pumpUntilIdle();
  // The ends may come in either order; sorted, they match only if the first sound got the lower
  // id.
  std::sort(ends.heard.begin(), ends.heard.end());
  EXPECT_EQ(ends.heard, (std::vector<std::pair<uint32_t, bool>>{{uint32_t(a), true}, {uint32_t(b), true}}));
}

TEST_F(SoundPlayerTest, AStoppedSoundTellsNobodyAndAFailedOneTellsFailure) {
  Ends ends;
  ref_ptr<EventListener> listener = makeListener(&ends, &Ends::onEnd);
  SoundPlayer* player = getSoundPlayer();
  // With exec the shell becomes the sleep itself, so no second process outlives it. If stop left
  // it running, the wait for no children would last the full minute.
  platform::setSoundPlayerCommand({"/bin/sh", "-c", "exec sleep 60"});
  int stopped = player->play(wave_.c_str(), listener.get());
  ASSERT_GT(stopped, 0);
  player->pause(uint32_t(stopped));
  player->resume(uint32_t(stopped));
  player->stop(uint32_t(stopped));
  platform::setSoundPlayerCommand({"/bin/false"});
  int failed = player->play(wave_.c_str(), listener.get());
  ASSERT_GT(failed, 0);
  waitEnds(ends, 1);
  platform::runNestedLoop({nullptr, [] { return noChildren(); }, nullptr});
  platform::pumpUntilIdle();
  // The list must hold the failed sound alone; an end from the stopped one would be a second
  // entry.
  EXPECT_EQ(ends.heard, (std::vector<std::pair<uint32_t, bool>>{{uint32_t(failed), false}}));
}

TEST_F(SoundPlayerTest, AFileThatCannotPlayAnswersMinusOne) {
  Ends ends;
  ref_ptr<EventListener> listener = makeListener(&ends, &Ends::onEnd);
  stdout_capture::begin();
  EXPECT_EQ(getSoundPlayer()->play((dir_ + "/missing.wav").c_str(), listener.get()), -1);
  std::ofstream(dir_ + "/notes.txt") << "not a sound";
  EXPECT_EQ(getSoundPlayer()->play((dir_ + "/notes.txt").c_str(), listener.get()), -1);
  std::string printed = stdout_capture::end();
  EXPECT_EQ(printed, "err: The file does not exist.\nerr: The file is not a wave file, or cannot be read.\n");
  // An end that was queued by mistake gets its chance to arrive before the list is checked.
  platform::pumpUntilIdle();
  EXPECT_TRUE(ends.heard.empty());
}

TEST_F(SoundPlayerTest, TheSpeakersRateRunsFromSlowestToFastest) {
  std::string out = dir_ + "/spoken";
  // The speaker is made once per program: its engine is set before its first use.
  std::vector<std::string> savedEngine = platform::speechCommand();
  // The shell takes the out path as $0 and the options that follow as $*. Each run appends the
  // options on one line and the text from its standard input on the next.
  platform::setSpeechCommand({"/bin/sh", "-c", "{ echo \"$*\"; cat; echo; } >> \"$0\"", out});
  Speaker* speaker = getSpeaker();
  ASSERT_TRUE(speaker->hasVoice());
  speaker->speak("", 10, 100);
  speaker->speak("normal", 10, 100);
  speaker->speak("slowest, quiet", 0, 30);
  speaker->speak("fastest", 20, 100);
  platform::runNestedLoop({nullptr, [] { return noChildren(); }, nullptr});
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // Rates 0, 10 and 20 give 80, 175 and 450, so the upper half climbs faster than the lower, 275
  // against 95. The volume is passed on unchanged, and the empty text leaves no line at all.
  EXPECT_EQ(text.str(), "-s 175 -a 100\nnormal\n-s 80 -a 30\nslowest, quiet\n-s 450 -a 100\nfastest\n");
  platform::setSpeechCommand(savedEngine);
}

}  // namespace
