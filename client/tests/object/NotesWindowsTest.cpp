// The notes window of an object: made once through the registered factory and raised after that,
// never made for an object without an id or without a factory.
#include <gtest/gtest.h>

#include <optional>

#include "base/BaseContext.h"
#include "base/RefPtr.h"
#include "client/object/NotesWindows.h"
#include "common/types/Device.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace noteswindowstest {

int made = 0;
BaseObject* madeFor = nullptr;

IBase* makeNotes(Session*, IWindow*, BaseObject* object) {
  ++made;
  madeFor = object;
  return createTopWindow(nullptr, "notes", nullptr, 0, 0, true, Point(200, 100));
}

TEST(NotesWindowsTest, OneWindowPerObjectThroughTheRegisteredFactory) {
  // Counted afresh in each run: a repeated run must not see the windows of the one before.
  made = 0;
  madeFor = nullptr;
  platform::headless::install();
  installToolkitServices();
  std::optional<BaseContext> context;
  context.emplace();
  {
    ref_ptr<WindowManager> manager = createWindowManager();
    ref_ptr<Device> device = new Device;
    device->setId(1106);
    ref_ptr<Device> fresh = new Device;

    registerNotesWindow(nullptr);
    EXPECT_FALSE(openNotesWindow(nullptr, manager, nullptr, device));
    registerNotesWindow(&makeNotes);
    EXPECT_FALSE(openNotesWindow(nullptr, manager, nullptr, fresh));
    EXPECT_FALSE(openNotesWindow(nullptr, nullptr, nullptr, device));
    EXPECT_EQ(made, 0);

    EXPECT_TRUE(openNotesWindow(nullptr, manager, nullptr, device));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(madeFor, device.get());
    EXPECT_TRUE(manager->raise("notes", 1106, false));
    // The second request raises the window made by the first.
    EXPECT_TRUE(openNotesWindow(nullptr, manager, nullptr, device));
    EXPECT_EQ(made, 1);
    registerNotesWindow(nullptr);
    manager->closeAll();
    platform::pumpUntilIdle();
    EXPECT_FALSE(manager->raise("notes", 1106, false));
  }
  platform::pumpUntilIdle();
  context.reset();
}

}  // namespace noteswindowstest
