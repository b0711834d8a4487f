// A test fixture for the object views: a client logged in to the test server, the start-up table
// registered, and a shown top window to hold the view under test; settings windows shown as the
// opener shows them, their shown rows by name and a click on a radio button. Header only; GUI thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/ViewRegistry.h"
#include "client/tests/views/FormRowTyping.h"
#include "client/views/Registrations.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/view/RadioView.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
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

  // Shows the dialog as the opener does, so that its rows are laid out and visible.
  template <class Dialog>
  ref_ptr<Dialog> show(Dialog* made, char const* type) {
    ref_ptr<Dialog> dialog = made;
    p.manager->add(static_cast<IBase*>(dialog.get()), type, dialog->editObject()->getId(), nullptr);
    platform::pumpUntilIdle();
    return dialog;
  }
  static std::vector<std::string> rowNames(ObjectWindow* dialog) {
    std::vector<std::string> names;
    for (formtyping::ShownRow const& r : formtyping::shownRows(dialog->form()))
      names.push_back(r.name);
    return names;
  }
  static void clickRadio(ObjectWindow* dialog, uint32_t id) {
    for (IView* v : formtyping::allViews(dialog->form())) {
      auto* radio = dynamic_cast<RadioView*>(v);
      if (!radio)
        continue;
      for (auto const& b : radio->buttons()) {
        if (b.id == id && b.button->getWindow()->isVisible()) {
          Rect r = b.button->getWindow()->getClientRect();
          Point at = b.button->getWindow()->clientToScreen(Point{6, r.bottom / 2});
          platform::headless::click(at.x, at.y);
          platform::pumpUntilIdle();
          return;
        }
      }
    }
    ADD_FAILURE() << "no radio button " << id;
  }

  clientpeer::ClientPeer p;
  ref_ptr<TopWindow> frame_;
};
