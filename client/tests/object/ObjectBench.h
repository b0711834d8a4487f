// The bench of the object tests: a headless display with pinned fonts, a virtual clock, a base
// context (timers, the shared message window), the toolkit's services, the object types
// registered, and mirrors of the test's own class fed with pages directly (no connection).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/mirror/Mirror.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/MirrorRecords.h"
#include "gui/window/TopWindow.h"
#include "message/Message.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"
#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

namespace objbench {

// A record of a server object with an id and a name.
inline ob::bytes named(uint32_t id, char const* name) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, id);
  m.set<ob::String>(ob::STD_NAME, string(name));
  return m.flatten();
}

// A mirror without a messenger: the test hands it its pages.
template <class T>
ref_ptr<Mirror<T>> loadingMirror() {
  ref_ptr<Mirror<T>> m = new Mirror<T>;
  m->start(vector<uint32_t>{103, 15}, false);
  return m;
}

// The last page of the first read: the mirror is fresh afterwards.
inline void lastPage(AMirror* mirror, std::vector<ob::bytes> const& records) {
  mirror->onGetall(mirror_records::objects(records));
}

// A listener that runs a function.
class CallListener : public RefCountedAs<EventListener> {
 public:
  explicit CallListener(std::function<void(IEvent*)> f) : f_(std::move(f)) {}
  void onEvent(IEvent* event) override { f_(event); }

 private:
  std::function<void(IEvent*)> f_;
};

// Everything written to the runtime's cout while it lives.
class LogCapture {
 public:
  LogCapture() : old_(cout.rdbuf(&buf_)) {}
  ~LogCapture() { cout.rdbuf(old_); }
  std::string text() const { return std::string(buf_.str().c_str()); }

 private:
  stringbuf buf_;
  streambuf* old_;
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
    installToolkitServices();
    registerObjectTypes();
    context_.emplace();
    settle();
  }
  void TearDown() override {
    settle();
    context_.reset();
  }
  // Runs everything pending: posted messages, due timers, paints.
  static void settle() { platform::pumpUntilIdle(); }

  platform::ScopedVirtualClock clock_;
  std::optional<BaseContext> context_;
};

}  // namespace objbench
