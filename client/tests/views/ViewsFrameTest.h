// A test fixture for the object views: a client logged in to the test server, the start-up table
// registered, and a shown top window to hold the view under test. Header only; GUI thread.
#pragma once

#include <gtest/gtest.h>

#include "base/RefPtr.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/Registrations.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/Loop.h"
#include "support/ClientPeer.h"

class ViewsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { startFrame("views", 700, 500); }
  void TearDown() override {
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Logs in, registers the views and shows a frame of the size at (20, 20).
  void startFrame(char const* title, int width, int height) {
    ASSERT_TRUE(p.start());
    registerClientViews();
    frame_ = createTopWindow(nullptr, title, nullptr, 0, 0, true, Point(width, height));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->setRect(nullptr, Rect(20, 20, 20 + width, 20 + height), 0);
    frame_->getWindow()->show(true);
  }
  // A view made by the registry for a collection of the type, shown in the frame.
  ref_ptr<IPanel> open(char const* type) {
    ref_ptr<ObjectList> collection = new ObjectList;
    collection->type = type;
    ref_ptr<IPanel> panel = ViewRegistry::instance()->createView(p.session, frame_, collection);
    if (panel) {
      frame_->setCenter(panel);
      frame_->getWindow()->layout();
      platform::pumpUntilIdle();
    }
    return panel;
  }

  clientpeer::ClientPeer p;
  ref_ptr<TopWindow> frame_;
};
