// The seam to the window toolkit: each service answers through what is installed, and through
// the stand-ins again once null is installed.
#include <gtest/gtest.h>

#include "common/confirm/ToolkitDialogs.h"

namespace {

// One object plays all three services, so a single local stands for the whole toolkit. The install
// calls take its bare address, which is why the test installs null for each service before the
// object goes out of scope.
struct Recorded : IDialogService, ITopWindowService, IClipboardService {
  IDialog* showMessageBox(IWindow* parent, string const& caption, string const& text,
                          EventListener* listener) override {
    last = "box " + std::string(caption.c_str());
    return nullptr;
  }
  IDialog* askYesNo(IWindow* parent, string const& caption, string const& text,
                    EventListener* listener) override {
    last = "question " + std::string(caption.c_str());
    return nullptr;
  }
  IWindow* getTopWindow() override { return top; }
  Clipboard* getClipboard() override { return &clipboard; }

  std::string last;
  // The address of `last` serves only as a distinct non-null value to compare with; nothing here
  // reads through it as a window.
  IWindow* top = reinterpret_cast<IWindow*>(&last);
  toolkit_fakes::FakeClipboard clipboard;
};

TEST(ToolkitSeam, ServicesAnswerThroughWhatIsInstalledAndFallBackToTheStandIns) {
  toolkit_fakes::reset();
  Recorded real;
  installDialogService(&real);
  installTopWindowService(&real);
  installClipboardService(&real);
  EXPECT_EQ(showMessageBox(nullptr, "Error", "text", nullptr), nullptr);
  EXPECT_EQ(real.last, "box Error");
  EXPECT_EQ(askYesNo(nullptr, "Remove", "text", nullptr), nullptr);
  EXPECT_EQ(real.last, "question Remove");
  EXPECT_EQ(getTopWindow(), real.top);
  getClipboard()->setText("copied");
  EXPECT_EQ(real.clipboard.getText(), "copied");
  EXPECT_TRUE(toolkit_fakes::dialogs().empty());

  installDialogService(nullptr);
  installTopWindowService(nullptr);
  installClipboardService(nullptr);
  ref_ptr<IDialog> shown = showMessageBox(nullptr, "Error", "text", nullptr);
  ASSERT_EQ(toolkit_fakes::dialogs().size(), 1u);
  EXPECT_EQ(getTopWindow(), toolkit_fakes::topWindow());
  EXPECT_EQ(getClipboard()->getText(), "");
  toolkit_fakes::reset();
}

}  // namespace
