// The font field's "Fonts" in the client: the press reaches the opener the client installed, an
// opener installed before the file store view stays, and the file store view opens one "Fonts" window per
// session's window manager, raising it on the next press and opening a new one once it closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainTesting.h"
#include "client/files/FileListView.h"
#include "client/session/GuiSession.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "gui/view/FontField.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowManager.h"

namespace {

// The shown top-level windows titled "Fonts".
std::vector<HWND> fontsWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM list) -> BOOL {
        WCHAR title[32] = {};
        int n = GetWindowTextW(hwnd, title, 32);
        if (IsWindowVisible(hwnd) && std::u16string(title, unsigned(n)) == u"Fonts")
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<Session*> heardSessions;

void recordingOpener(Session* session) {
  heardSessions.push_back(session);
}

class FontStoreOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real top window service: the font store's window is owned by the program's top window.
    installToolkitServices();
    previous_ = FontField::setFontStoreOpener(FontField::FontStoreOpener());
    heardSessions.clear();
    parent_ = new testing_main::PlainWidget;
    window_ = createCanvasWindow(nullptr, parent_, WS_POPUP | WS_VISIBLE, 0, false, true);
    ASSERT_TRUE(window_);
    window_->setRect(nullptr, Rect(0, 0, 400, 200), 0);
    manager_ = createWindowManager();
    session_ = new Session;
    session_->setWindowManager(manager_.get());
    std::string const dir = "/usr/share/fonts/truetype/dejavu/";
    session_->setFontManager(new FontManager(vector<string>{string((dir + "DejaVuSans.ttf").c_str())}));
    record_ = FontRecord::make(12, 0, false, "DejaVu Sans");
    field_ = createFontField("Font", &record_, session_);
    ASSERT_TRUE(field_->createWidget(window_, nullptr));
    field_->load();
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    field_ = nullptr;
    if (manager_)
      manager_->closeAll();
    manager_ = nullptr;
    session_ = nullptr;
    if (window_)
      window_->destroy();
    platform::pumpUntilIdle();
    FontField::setFontStoreOpener(previous_);
  }
  void pressFonts() {
    ASSERT_TRUE(field_->getToolbar());
    field_->getToolbar()->click(FontField::fontsId);
    platform::pumpUntilIdle();
  }

  testing_main::MainWorld world_;
  FontField::FontStoreOpener previous_;
  ref_ptr<testing_main::PlainWidget> parent_;
  ref_ptr<Window> window_;
  ref_ptr<WindowManager> manager_;
  ref_ptr<Session> session_;
  vector<uint8_t> record_;
  ref_ptr<FontField> field_;
};

TEST_F(FontStoreOpenerTest, ThePressReachesTheInstalledOpener) {
  // Nothing installed: the press does nothing.
  pressFonts();
  EXPECT_TRUE(fontsWindows().empty());
  // An opener installed before the file store view is kept, and hears the field's session.
  FontField::setFontStoreOpener(&recordingOpener);
  installFontStoreOpener();
  pressFonts();
  EXPECT_EQ(heardSessions, (std::vector<Session*>{session_.get()}));
  EXPECT_TRUE(fontsWindows().empty());
  // The GUI session installs the file store view where none is.
  FontField::setFontStoreOpener(FontField::FontStoreOpener());
  {
    ref_ptr<GuiSession> gui = new GuiSession(window_);
    gui = nullptr;
  }
  platform::pumpUntilIdle();
  pressFonts();
  EXPECT_EQ(fontsWindows().size(), 1u);
  EXPECT_EQ(heardSessions.size(), 1u);
}

TEST_F(FontStoreOpenerTest, TheFileStoreViewOpensOneWindowPerManager) {
  FontField::setFontStoreOpener(FontField::FontStoreOpener());
  installFontStoreOpener();
  pressFonts();
  std::vector<HWND> first = fontsWindows();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(manager_->raise("fonts", 0, false));
  // The second press raises the same window.
  pressFonts();
  EXPECT_EQ(fontsWindows(), first);
  // Closed, it is made anew on the next press.
  DestroyWindow(first[0]);
  platform::pumpUntilIdle();
  EXPECT_FALSE(manager_->raise("fonts", 0, false));
  EXPECT_TRUE(fontsWindows().empty());
  pressFonts();
  EXPECT_EQ(fontsWindows().size(), 1u);
  // A session without a window manager opens nothing.
  session_->setWindowManager(nullptr);
  manager_->closeAll();
  platform::pumpUntilIdle();
  pressFonts();
  EXPECT_TRUE(fontsWindows().empty());
}

}  // namespace
