// Remote actions of notifications as the server adds them: popup lines into one "Attention"
// window, the hidden first window and the balloon while the main window is minimized, the beep
// on the headless display's record, program starts refused unless allowed and then asked for
// with their vector, and actions that name nothing or cannot be carried out.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolsTesting.h"
#include "base/Utf.h"
#include "client/main/TrayIcon.h"
#include "client/notify/NotificationPopup.h"
#include "client/tools/ExecuteTool.h"
#include "common/tests/ScratchDir.h"
#include "common/tests/TextValues.h"
#include "gui/window/TopWindow.h"
#include "platform/Display.h"
#include "platform/Sound.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/ShellWord.h"

namespace notificationpopuptest {

using toolstesting::runUntil;
using toolstesting::ToolPeer;

std::vector<std::string> entryTexts(AttentionWindow* w) {
  std::vector<std::string> texts;
  LocalEnum<AttentionEntry>* entries = w->entries();
  for (BaseObject* o = entries->next(nullptr); o; o = entries->next(o))
    texts.push_back(static_cast<AttentionEntry*>(o)->text.c_str());
  return texts;
}

class NotificationPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    forgetAllowedCommands();
    main_ = createTopWindow(nullptr, "main", nullptr, 0, 0, true, Point{300, 200});
    ASSERT_TRUE(main_);
    main_->getWindow()->show(true);
    setTopWindow(main_->getWindow());
    tray_ = createTrayIcon(main_->getWindow(), nullptr, 7);
    setAttentionTrayIcon(tray_);
    popup_ = new NotificationPopup(p.session);
    ASSERT_TRUE(runUntil([&] { return p.session->getMirror<RemoteAction>()->isFresh(); }));
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    popup_ = nullptr;
    setAttentionTrayIcon(nullptr);
    tray_ = nullptr;
    setTopWindow(nullptr);
    if (main_ && main_->getWindow())
      main_->getWindow()->destroy();
    main_ = nullptr;
    platform::pumpUntilIdle();
  }
  // Adds a remote action on the server and waits until the client has it.
  void act(std::string const& fields) {
    uint32_t id = p.add<RemoteAction>("Remote Action", "action", fields);
    ASSERT_NE(id, BaseObject::noId);
    platform::pumpUntilIdle();
  }
  void popupLine(std::string const& text) {
    act("{\"type\": 0, \"popupTime\": 1700000000, \"popupText\": \"" + text + "\", \"deviceID\": 1106}");
  }
  void minimize(bool on) {
    ShowWindow(main_->getWindow()->getHandle(), on ? SW_MINIMIZE : SW_RESTORE);
    platform::pumpUntilIdle();
  }
  AttentionWindow* registered() { return static_cast<AttentionWindow*>(p.manager->find("popup", 0)); }
  std::string balloon() {
    platform::TrayIconState state;
    if (!platform::trayIconState(main_->getWindow()->getHandle(), 7, &state))
      return "?";
    return utf16ToUtf8(state.infoTitle.c_str(), int(state.infoTitle.size())).c_str() + std::string(" | ") +
           utf16ToUtf8(state.info.c_str(), int(state.info.size())).c_str();
  }

  ToolPeer p;
  ref_ptr<TopWindow> main_;
  ref_ptr<TrayIcon> tray_;
  ref_ptr<NotificationPopup> popup_;
};

TEST_F(NotificationPopupTest, PopupLinesGoIntoOneAttentionWindow) {
  AttentionWindow* first = popup_->attentionWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(IsWindowVisible(first->top()->getWindow()->getHandle()));
  popupLine("service down");
  popupLine("service up");
  AttentionWindow* shown = registered();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, first);
  EXPECT_EQ(popup_->attentionWindow(), shown);
  EXPECT_TRUE(IsWindowVisible(shown->top()->getWindow()->getHandle()));
  EXPECT_EQ(entryTexts(shown), (std::vector<std::string>{"service down", "service up"}));
  EXPECT_EQ(balloon(), " | ");
  // A later line brings the window to the top without taking the activation from the main window.
  HWND mainHandle = main_->getWindow()->getHandle();
  SetActiveWindow(mainHandle);
  SetWindowPos(mainHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  platform::pumpUntilIdle();
  ASSERT_EQ(GetTopWindow(nullptr), mainHandle);
  popupLine("service flapping");
  EXPECT_EQ(GetTopWindow(nullptr), shown->top()->getWindow()->getHandle());
  EXPECT_EQ(GetActiveWindow(), mainHandle);
  // Minimized: the line goes into the same window, shown only as the balloon.
  minimize(true);
  popupLine("disk full");
  EXPECT_EQ(entryTexts(shown),
            (std::vector<std::string>{"service down", "service up", "service flapping", "disk full"}));
  EXPECT_EQ(balloon().rfind("The Zorv wants to notify you | ", 0), 0u) << balloon();
  EXPECT_NE(balloon().find("2023 "), std::string::npos) << balloon();
  EXPECT_EQ(balloon().substr(balloon().size() - 11), ": disk full");
}

TEST_F(NotificationPopupTest, MinimizedFirstThenANewWindowWithOnlyTheNewLine) {
  AttentionWindow* first = popup_->attentionWindow();
  minimize(true);
  popupLine("while away");
  EXPECT_EQ(registered(), nullptr);
  EXPECT_EQ(popup_->attentionWindow(), first);
  EXPECT_EQ(entryTexts(first), std::vector<std::string>{"while away"});
  EXPECT_FALSE(IsWindowVisible(first->top()->getWindow()->getHandle()));
  EXPECT_NE(balloon().find(": while away"), std::string::npos);
  minimize(false);
  popupLine("back again");
  AttentionWindow* shown = registered();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, first);
  EXPECT_EQ(entryTexts(shown), std::vector<std::string>{"back again"});
  // A line about a device that does not exist is shown all the same.
  act("{\"type\": 0, \"popupText\": \"nobody\", \"deviceID\": 999999}");
  EXPECT_EQ(entryTexts(shown), (std::vector<std::string>{"back again", "nobody"}));
}

int captionFlips = 0;

bool countCaptionFlips(UINT msg, WPARAM, LPARAM, LRESULT*) {
  if (msg == WM_NCACTIVATE)
    ++captionFlips;
  return false;
}

TEST_F(NotificationPopupTest, BeepFlashAndActionsThatDoNothing) {
  auto& display = static_cast<platform::headless::HeadlessDisplay&>(platform::display());
  int bells = display.bellCount();
  act("{\"type\": 2}");
  EXPECT_EQ(display.bellCount(), bells + 1);
  // The flash inverts the main window's caption once.
  main_->setMessageHook(&countCaptionFlips);
  captionFlips = 0;
  act("{\"type\": 1}");
  EXPECT_EQ(captionFlips, 1);
  main_->setMessageHook(nullptr);
  act("{\"type\": 9}");
  act("{\"type\": 3, \"soundFileID\": 999999}");  // no file service here: nothing plays
  EXPECT_EQ(display.bellCount(), bells + 1);
  EXPECT_EQ(registered(), nullptr);
}

TEST_F(NotificationPopupTest, ProgramsStartOnlyWhenAllowedAndAsked) {
  char name[] = "/tmp/zxnXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  std::string dir = name, out = dir + "/rec";
  setenv("ARGVECHO_OUT", out.c_str(), 1);
  setenv("ZORV_NOTIFY_ENV", "v w", 1);
  std::string echo = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";
  ASSERT_EQ(
      std::system(
          ("cp " + testing_shell::shellWord(echo) + " " + testing_shell::shellWord(dir + "/e")).c_str()),
      0);
  std::string command = dir + "/e \\\"a b\\\" x%ZORV_NOTIFY_ENV%y ;id";

  // Off (the default): nothing is asked, nothing starts.
  popup_->setExecuteAllowed(false);
  act("{\"type\": 4, \"executeCommand\": \"" + command + "\"}");
  EXPECT_TRUE(clientpeer::ClientPeer::dialogs().empty());
  EXPECT_NE(access(out.c_str(), F_OK), 0);

  // On: every action asks, showing its vector; "No" starts nothing, "Yes" starts it.
  popup_->setExecuteAllowed(true);
  std::string const question = "Start this program?\n'" + dir + "/e' 'a b' 'xv wy' ';id'";
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    toolkit_fakes::reset();
    act("{\"type\": 4, \"executeCommand\": \"" + command + "\"}");
    auto& dialogs = clientpeer::ClientPeer::dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(std::string(dialogs[0]->text.c_str()), question);
    dialogs[0]->answer(answer);
    platform::pumpUntilIdle();
  }
  std::string text;
  ASSERT_TRUE(runUntil([&] {
    std::ifstream in(out);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !text.empty() && text.back() == '\n';
  }));
  EXPECT_NE(text.find("arg a b\narg xv wy\narg ;id\n"), std::string::npos) << text;
  unsetenv("ARGVECHO_OUT");
  [[maybe_unused]] int rc = std::system(("rm -rf " + dir).c_str());
}

// A short valid wave file: 16-bit mono at 8000 Hz, 80 samples of silence.
std::string waveBytes() {
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i)
      b += char((v >> (8 * i)) & 0xFF);
    return b;
  };
  std::string data(160, '\0');
  return "RIFF" + le(36 + uint32_t(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
         le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(uint32_t(data.size()), 4) + data;
}

// Sound files come through the file service and are handed to the player's command (the stand-in
// program, which records the path it was given); texts go to the speech engine's command.
TEST(NotificationSoundTest, FetchedFilesPlayUnfetchableOnesDoNotAndTextsAreSpoken) {
  testing_files::TempRoot temp;
  testing_files::ScratchDir work;
  ToolPeer p;
  ASSERT_TRUE(p.startTools());
  std::string echo = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";
  std::string out = work / "rec";
  setenv("ARGVECHO_OUT", out.c_str(), 1);
  platform::setSoundPlayerCommand({echo});
  ref_ptr<FileOperator> files = new FileOperator(p.session);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror() && files->fileMirror()->isFresh(); }));
  ref_ptr<NotificationPopup> popup = new NotificationPopup(p.session, files);
  ASSERT_TRUE(runUntil([&] { return p.session->getMirror<RemoteAction>()->isFresh(); }));
  auto record = [&] {
    std::string text;
    bool got = runUntil(
        [&] {
          std::ifstream in(out);
          text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
          return !text.empty() && text.back() == '\n';
        },
        10);
    std::remove(out.c_str());
    return got ? text : std::string();
  };

  std::string const wave = waveBytes();
  ASSERT_TRUE(
      p.peer->control("{\"op\": \"put_file\", \"path\": \"/zorv/files/ring.wav\", \"data\": {\"hex\": \"" +
                      testing_text::hex(wave) + "\"}}"));
  uint32_t ring = p.add<File>("File", "ring.wav", "{\"fullName\": \"ring.wav\"}");
  uint32_t gone = p.add<File>("File", "gone.wav", "{\"fullName\": \"gone.wav\"}");
  ASSERT_NE(ring, BaseObject::noId);
  ASSERT_NE(gone, BaseObject::noId);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(gone) != nullptr; }));

  p.add<RemoteAction>("Remote Action", "sound",
                      "{\"type\": 3, \"soundFileID\": " + std::to_string(ring) + "}");
  std::string played = record();
  size_t at = played.find("arg ");
  ASSERT_NE(at, std::string::npos) << played;
  std::string path = played.substr(at + 4, played.find('\n', at) - at - 4);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, wave);

  // A file the server cannot hand out, and an id that names no file: nothing plays.
  p.add<RemoteAction>("Remote Action", "sound",
                      "{\"type\": 3, \"soundFileID\": " + std::to_string(gone) + "}");
  p.add<RemoteAction>("Remote Action", "sound", "{\"type\": 3, \"soundFileID\": 999999}");
  ASSERT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_EQ(access(out.c_str(), F_OK), -1);

  // Speech: the engine's options and the text, as the engine's command receives them. The
  // speaker is made once per program, so its engine is set before its first use.
  std::string spoken = work / "spoken";
  std::vector<std::string> engine = platform::speechCommand();
  platform::setSpeechCommand({"/bin/sh", "-c", "{ echo \"$*\"; cat; echo; } >> \"$0\"", spoken});
  p.add<RemoteAction>("Remote Action", "speak",
                      "{\"type\": 5, \"speakText\": \"link down\", \"speakRate\": 0, \"speakVolume\": 30}");
  std::string text;
  EXPECT_TRUE(runUntil(
      [&] {
        std::ifstream in(spoken);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return text == "-s 80 -a 30\nlink down\n";
      },
      10))
      << text;
  platform::setSpeechCommand(engine);

  popup = nullptr;
  files = nullptr;
  platform::setSoundPlayerCommand({"aplay", "-q"});
  unsetenv("ARGVECHO_OUT");
}

}  // namespace notificationpopuptest
