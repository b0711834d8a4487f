// The GUI service slots of a session: the confirmer goes with the connection (it holds the
// session, so keeping it would keep the session for ever), the window manager stays as long as
// the session.
#include <gtest/gtest.h>

#include "SessionPeer.h"
#include "base/RefCounted.h"
#include "common/confirm/Confirmer.h"

namespace sessionservicestest {

using namespace testing_session;

class Slot final : public RefCounted {};

TEST(SessionServicesTest, ConnectionServicesGoAtDisconnectAndTheSessionWithThem) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  Session* session = p.session;
  ref_ptr<Slot> manager = new Slot;
  session->setConfirmer(new Confirmer(session));
  session->setWindowManager(manager);
  ASSERT_TRUE(session->confirmer());

  session->disconnect();
  EXPECT_EQ(session->confirmer(), nullptr);
  EXPECT_EQ(session->windowManager(), manager.get());
  EXPECT_EQ(manager->refCount(), 2);

  // With the confirmer gone nothing else holds the session.
  ref_ptr<TestSession> held = p.session;
  p.session = nullptr;
  EXPECT_EQ(held->refCount(), 1);
  held = nullptr;
  EXPECT_EQ(manager->refCount(), 1);
}

}  // namespace sessionservicestest
