// The colour button's custom colours against the test server: the colours chosen in the dialog
// reach the server's configuration and come back with the next connection; Cancel, a button
// without a session and a disconnected session send nothing; a refused set is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/HandleManager.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/types/Config.h"
#include "gui/dialog/ColorDialogWindow.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/value/ColorButton.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/Loop.h"
#include "support/ClientPeer.h"

namespace customcolorstest {

using clientpeer::ClientPeer;
using clientpeer::Edit;
using testing_transport::runUntil;

class CustomColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(runUntil([this] { return p.session->getConfig() != nullptr; }));
    frame_ = createTopWindow(nullptr, "colours", nullptr, 0, 0, true, Point(300, 200));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->setRect(nullptr, Rect(20, 20, 320, 220), 0);
    frame_->getWindow()->show(true);
  }
  void TearDown() override {
    getToolkitFileDialogs()->closePending();
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }

  ref_ptr<ColorButton> button(Session* session) {
    ref_ptr<ColorButton> b = createColorButton(frame_->getWindow(), session);
    return b;
  }
  // The dialog the button opened, or null.
  ColorDialogWindow* open(ColorButton* b) {
    pendingOwner_ = b;
    b->onClick();
    platform::pumpUntilIdle();
    FileDialogRequest* request = getToolkitFileDialogs()->findRequest(uint32_t(b->getPendingId()));
    return request ? colorDialogOf(request->window) : nullptr;
  }
  // The custom colours the button's open dialog was given.
  std::vector<uint32_t> offered(ColorButton* b) {
    std::vector<uint32_t> colours;
    FileDialogRequest* request = getToolkitFileDialogs()->findRequest(uint32_t(b->getPendingId()));
    if (request) {
      for (Color c : request->customColors)
        colours.push_back(c.colorRef());
    }
    return colours;
  }
  // Adds the colours to the dialog's custom colours, then presses Ok or Cancel.
  void choose(ColorDialogWindow* dialog, std::vector<Color> const& colours, bool ok) {
    for (Color c : colours) {
      dialog->setColor(c);
      dialog->addCustom();
    }
    ColorButton* owner = pendingOwner_;
    dialog->getButtons()->click(ok ? ColorDialogWindow::okId : ColorDialogWindow::cancelId);
    // The answer comes as a thread message, which only the program's loop hands on.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
      HandleManager::instance()->runOnce();
    EXPECT_TRUE(!owner || owner->getPendingId() == -1);
  }
  bool reconnect() {
    p.session->disconnect();
    p.peer->reports.clear();
    p.peer->connect();
    return p.peer->runUntilState(2) && runUntil([this] {
             AMirror* configs = p.session->getMirror<Config>();
             return configs && configs->isFresh() && p.session->getConfig();
           });
  }

  ClientPeer p;
  ref_ptr<TopWindow> frame_;
  ColorButton* pendingOwner_ = nullptr;
};

TEST_F(CustomColorsTest, ChosenColoursComeBackWithTheNextConnection) {
  Color const first = Color::rgb(0x12, 0x34, 0x56);
  Color const second = Color::rgb(0xAB, 0xCD, 0xEF);
  uint32_t configId = p.session->getConfig()->getId();
  ref_ptr<ColorButton> b = button(p.session);
  ASSERT_TRUE(b);

  // Cancel sends nothing.
  p.mark();
  ColorDialogWindow* dialog = open(b);
  ASSERT_TRUE(dialog);
  choose(dialog, {Color::rgb(1, 2, 3)}, false);
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty());

  dialog = open(b);
  ASSERT_TRUE(dialog);
  choose(dialog, {first, second}, true);
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.edits(), (std::vector<Edit>{{"SETOBJ", long(configId), -1, false}}));
  EXPECT_TRUE(p.dialogs().empty()) << "no error shown";

  ASSERT_TRUE(reconnect());
  Config* config = p.session->getConfig();
  ASSERT_GE(config->customColors.size(), 2u);
  EXPECT_EQ(config->customColors[0], first.colorRef());
  EXPECT_EQ(config->customColors[1], second.colorRef());
  dialog = open(b);
  ASSERT_TRUE(dialog);
  std::vector<uint32_t> shown = offered(b);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], first.colorRef());
  EXPECT_EQ(shown[1], second.colorRef());
  choose(dialog, {}, false);
}

TEST_F(CustomColorsTest, ARefusedSetIsShownAndNothingGoesWithoutASession) {
  Config* config = p.session->getConfig();
  vector<uint32_t> before = config->customColors;
  ref_ptr<ColorButton> b = button(p.session);
  ASSERT_TRUE(p.peer->control(R"({"op": "error", "cmd": "CMD_SETOBJ", "errstr": "settings are locked"})"));
  ColorDialogWindow* dialog = open(b);
  ASSERT_TRUE(dialog);
  choose(dialog, {Color::rgb(9, 9, 9)}, true);
  ASSERT_TRUE(runUntil([&] { return !p.dialogs().empty(); }));
  EXPECT_NE(std::string(p.dialogs()[0]->text.c_str()).find("settings are locked"), std::string::npos)
      << p.dialogs()[0]->text.c_str();
  EXPECT_TRUE(p.session->getConfig()->customColors == before) << "the server's colours are offered again";

  // A button without a session, and one of a session that is gone, send nothing.
  p.mark();
  ref_ptr<ColorButton> alone = button(nullptr);
  dialog = open(alone);
  ASSERT_TRUE(dialog);
  choose(dialog, {Color::rgb(7, 7, 7)}, true);
  p.session->disconnect();
  platform::pumpUntilIdle();
  dialog = open(b);
  ASSERT_TRUE(dialog);
  choose(dialog, {Color::rgb(8, 8, 8)}, true);
  EXPECT_EQ(p.dialogs().size(), 1u);
  p.peer->reports.clear();
  p.peer->connect();
  ASSERT_TRUE(p.peer->runUntilState(2));
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty());
}

}  // namespace customcolorstest
