// The address edit's lookups through the platform's asynchronous resolver: the system resolver
// for "localhost", and a resolver installed for the test that answers by the query and can hold
// a lookup until the test lets it go, so that timing cases need no sleeping.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "ControlBench.h"
#include "base/MessageWindow.h"
#include "gui/control/AddressEdit.h"
#include "platform/NameLookup.h"

namespace {

using guitest::ControlTest;

std::uint32_t ipv4(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// Answers "gateway" with 10.0.0.<n> for the n-th forward query and 192.0.2.7 with
// "gw.example"; everything else is not found. While held, each query waits for the release.
class TestResolver {
 public:
  void install() {
    platform::setNameResolver([this](const std::string& query, bool reverse, platform::LookupAnswer& answer) {
      std::unique_lock<std::mutex> lock(mutex_);
      int n = ++calls_;
      entered_.notify_all();
      released_.wait(lock, [this] { return !held_; });
      if (reverse) {
        if (query != std::string("\xC0\x00\x02\x07", 4))
          return WSAHOST_NOT_FOUND;
        answer.name = "gw.example";
        answer.addresses = {ipv4("192.0.2.7")};
        return 0;
      }
      if (query != "gateway")
        return WSAHOST_NOT_FOUND;
      answer.name = "gateway";
      answer.addresses = {ipv4(("10.0.0." + std::to_string(n)).c_str())};
      return 0;
    });
  }
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    released_.notify_all();
  }
  // Waits until the resolver has been asked `count` times in all.
  void waitForCalls(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_.wait(lock, [&] { return calls_ >= count; });
  }
  int calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable entered_;
  std::condition_variable released_;
  bool held_ = false;
  int calls_ = 0;
};

class AddressEditTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    resolver_.install();
    edit_ = createAddressEdit(frame->window);
    place(edit_->getWindow(), Rect(10, 10, 160, 32));
  }
  void TearDown() override {
    resolver_.release();
    platform::waitForNameLookups();
    platform::setNameResolver(nullptr);
    edit_ = nullptr;
    ControlTest::TearDown();
  }
  // Lets every lookup finish and delivers the replies.
  void finish() {
    resolver_.release();
    platform::waitForNameLookups();
    settle();
  }
  std::string text() const { return edit_->getText().c_str(); }

  TestResolver resolver_;
  ref_ptr<AddressEdit> edit_;
};

TEST_F(AddressEditTest, TheSystemResolverTurnsLocalhostIntoItsAddress) {
  platform::setNameResolver(nullptr);
  edit_->setText("localhost");
  edit_->lookupAddress();
  EXPECT_TRUE(edit_->pendingForward());
  finish();
  EXPECT_EQ(text(), "127.0.0.1");
  EXPECT_FALSE(edit_->pendingForward());
}

TEST_F(AddressEditTest, TwoQuickLookupsKeepOnlyTheSecondAnswer) {
  resolver_.hold();
  edit_->setText("gateway");
  edit_->lookupAddress();
  resolver_.waitForCalls(1);
  edit_->lookupAddress();
  resolver_.waitForCalls(2);
  finish();
  // The first answer (10.0.0.1) would have replaced the name and made the second one stale.
  EXPECT_EQ(text(), "10.0.0.2");
}

TEST_F(AddressEditTest, TextTypedDuringALookupIsKept) {
  resolver_.hold();
  edit_->setText("gateway");
  edit_->lookupAddress();
  resolver_.waitForCalls(1);
  edit_->setText("gatekeeper");
  finish();
  EXPECT_EQ(text(), "gatekeeper");
  EXPECT_FALSE(edit_->pendingForward());
}

TEST_F(AddressEditTest, AFailedLookupLeavesTheTextAlone) {
  edit_->setText("nowhere.invalid");
  edit_->lookupAddress();
  finish();
  EXPECT_EQ(text(), "nowhere.invalid");
  EXPECT_FALSE(edit_->pendingForward());
}

TEST_F(AddressEditTest, TheTooltipShowsAnAddressAndLooksUpItsName) {
  struct Case {
    const char* text;
    const char* tooltip;  // null: none
    bool reverse;
    const char* named;  // the tooltip once the reverse lookup answered
  } const cases[] = {
      {"255.255.255.255", "255.255.255.255", false, "255.255.255.255"},
      {"0.0.0.0", "0.0.0.0", false, "0.0.0.0"},
      {"router.example", nullptr, false, nullptr},
      {"192.0.2.7", "192.0.2.7", true, "gw.example"},
      {"192.0.2.8", "192.0.2.8", true, "192.0.2.8"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    int calls = resolver_.calls();
    edit_->setText(c.text);
    ref_ptr<IWindow> tip = edit_->getTooltip(Point{3, 3});
    if (!c.tooltip) {
      EXPECT_EQ(tip, nullptr);
      EXPECT_FALSE(edit_->pendingReverse());
      continue;
    }
    ASSERT_TRUE(tip);
    tip->release();
    ASSERT_TRUE(edit_->tooltip());
    EXPECT_EQ(std::string(edit_->tooltip()->getText().c_str()), c.tooltip);
    EXPECT_EQ(bool(edit_->pendingReverse()), c.reverse);
    finish();
    EXPECT_EQ(resolver_.calls(), calls + (c.reverse ? 1 : 0));
    EXPECT_EQ(std::string(edit_->tooltip()->getText().c_str()), c.named);
    tip->destroy();
    EXPECT_EQ(edit_->tooltip(), nullptr);
  }
}

TEST_F(AddressEditTest, TheTooltipsEndCancelsItsLookup) {
  resolver_.hold();
  edit_->setText("192.0.2.7");
  ref_ptr<IWindow> tip = edit_->getTooltip(Point{3, 3});
  ASSERT_TRUE(tip);
  tip->release();
  ASSERT_TRUE(edit_->pendingReverse());
  tip->destroy();
  EXPECT_FALSE(edit_->pendingReverse());
  EXPECT_EQ(edit_->tooltip(), nullptr);
  finish();
  EXPECT_EQ(edit_->tooltip(), nullptr);
}

TEST_F(AddressEditTest, RepliesAfterTheEditsEndAndForeignHandlesAreIgnored) {
  edit_->setText("gateway");
  // A reply for a handle that is not pending changes nothing.
  IMsgEvent stray(0, 0x1234, 0);
  edit_->onLookupReply(&stray);
  EXPECT_EQ(text(), "gateway");

  resolver_.hold();
  edit_->lookupAddress();
  resolver_.waitForCalls(1);
  int id = edit_->messageId();
  ASSERT_GE(id, 0);
  EXPECT_TRUE(sharedMessageWindow()->allocator().isInUse(uint32_t(id)));
  edit_->getWindow()->destroy();
  EXPECT_EQ(edit_->messageId(), -1);
  EXPECT_FALSE(sharedMessageWindow()->allocator().isInUse(uint32_t(id)));
  edit_ = nullptr;
  finish();
}

}  // namespace
