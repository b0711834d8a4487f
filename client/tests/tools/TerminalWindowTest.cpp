// The terminal window against the test server's console: the open's fields per kind and
// credential source, titles, input blocks (a lone Ctrl-D, Ctrl-D inside a block, typing before
// the open reply), size commands, the terminal's end and refusal, output after the window is
// gone; the device's password nowhere in the traffic log of its terminals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolsTesting.h"
#include "client/tools/ConnectionDialog.h"
#include "client/tools/TerminalWindow.h"
#include "common/convert/text/AddressText.h"
#include "common/types/Device.h"
#include "platform/WinUser.h"

namespace terminalwindowtest {

using toolstesting::runUntil;
using toolstesting::ToolPeer;

// The screen's rows as text, trailing blanks cut.
std::string screenText(TerminalWindow* w) {
  std::string text;
  TerminalScreen* screen = w->view()->getScreen();
  for (int row = 0; row < screen->rows(); ++row) {
    std::string line;
    for (TerminalCell const& cell : screen->lineAt(int(screen->history()) + row))
      line += cell.character < 0x80 ? char(cell.character) : '?';
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    text += line + "\n";
  }
  return text;
}

class TerminalWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    device =
        p.add<Device>("Device", "edge-r", "{\"qendrova\": true, \"user\": \"ops\", \"pwd\": \"pw-7Kq2\"}");
    ASSERT_NE(device, BaseObject::noId);
    before = setTerminalWindowObserver([this](TerminalWindow* w) { opened.push_back(w); });
  }
  void TearDown() override { setTerminalWindowObserver(before); }
  std::string terminals() { return p.peer->controlAnswer("{\"op\": \"terminals\"}"); }
  TerminalWindow* open(uint32_t kind, string const& address, string const& user, string const& password) {
    size_t count = opened.size();
    openTerminal(p.session, p.devices->find(device), kind, address, user, password);
    return opened.size() > count ? opened.back() : nullptr;
  }
  bool shows(TerminalWindow* w, std::string text) {
    // Rows are compared without their trailing blanks.
    while (!text.empty() && text.back() == ' ')
      text.pop_back();
    return runUntil([&] { return w->view() && screenText(w).find(text) != std::string::npos; });
  }
  // The traffic log's entries about the device's terminals (the device's own record carries its
  // password as a field of the object).
  std::string terminalTraffic() {
    std::string log = p.peer->controlAnswer("{\"op\": \"traffic\"}");
    std::string path = "[103, 78, " + std::to_string(device) + ", 76]";
    std::string entries;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) {
      size_t end = log.find("\"]", at);
      entries += log.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
    }
    return entries;
  }

  ToolPeer p;
  uint32_t device = 0;
  std::vector<ref_ptr<TerminalWindow>> opened;
  TerminalWindowObserver before;
};

TEST_F(TerminalWindowTest, OpenFieldsAndTitlesPerKindAndCredentialSource) {
  struct Case {
    uint32_t kind;
    string address, user, password;
    std::string title, terminal;  // the title once open; the server's record of the open
  };
  Case const cases[] = {
      // The launcher's console: no address, the device's own user name and password.
      {0, "", "", "", "edge-r Terminal",
       "\"kind\": 0, \"address\": \"\", \"user\": \"ops\", \"password_ok\": true"},
      {1, "10.0.0.20", "admin", "", "edge-r Telnet to 10.0.0.20",
       "\"kind\": 1, \"address\": \"10.0.0.20\", \"user\": \"admin\", \"password_ok\": false"},
      {2, "10.0.0.21", "root", "", "edge-r SSH to root@10.0.0.21",
       "\"kind\": 2, \"address\": \"10.0.0.21\", \"user\": \"root\", \"password_ok\": false"},
      // An emptied user name takes the device's credentials whatever the kind.
      {3, "0A:1B:2C:3D:4E:5F", "", "", "edge-r MAC Telnet to 0A:1B:2C:3D:4E:5F",
       "\"kind\": 3, \"address\": \"0A:1B:2C:3D:4E:5F\", \"user\": \"ops\", \"password_ok\": true"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.title);
    TerminalWindow* w = open(c.kind, c.address, c.user, c.password);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(runUntil([&] { return w->terminalId() != TerminalWindow::noTerminal; }));
    EXPECT_EQ(std::string(w->title().c_str()), c.title);
    ASSERT_TRUE(shows(w, "console " + std::to_string(c.kind) + " " + std::string(c.address.c_str())));
    EXPECT_NE(terminals().find(c.terminal), std::string::npos) << terminals();
    // Each open is a window of its own.
    w->close();
  }
  EXPECT_EQ(opened.size(), 4u);
  std::string log = terminalTraffic();
  EXPECT_EQ(log.find("pw-7Kq2"), std::string::npos) << log;
  EXPECT_NE(log.find("***"), std::string::npos);
}

TEST_F(TerminalWindowTest, InputBlocksAndSizes) {
  // Typing before the open reply goes nowhere.
  ASSERT_TRUE(p.peer->control("{\"op\": \"hold\", \"path\": [103, 78, " + std::to_string(device) +
                              ", 76], \"count\": 1}"));
  TerminalWindow* w = open(0, "", "", "");
  ASSERT_NE(w, nullptr);
  platform::pumpUntilIdle();
  EXPECT_TRUE(w->opening());
  w->sendInput("early\r");
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(runUntil([&] { return w->terminalId() != TerminalWindow::noTerminal; }));
  ASSERT_TRUE(shows(w, "> "));
  // The first size follows the open reply; the console reads it back.
  w->sendInput("size\r");
  std::string size =
      "size " + std::to_string(w->view()->getColumns()) + "x" + std::to_string(w->view()->getRows());
  ASSERT_TRUE(shows(w, size));
  EXPECT_EQ(screenText(w).find("early"), std::string::npos);
  // A layout without a change in characters sends nothing more.
  w->view()->layout();
  w->sendSize();
  ASSERT_TRUE(p.settle());
  std::string records = terminals();
  EXPECT_NE(records.find("\"sizes\": [[" + std::to_string(w->view()->getColumns())), std::string::npos);
  EXPECT_EQ(records.find("]], ["), std::string::npos) << records;
  // A Ctrl-D inside a block is input; alone it closes the window and the terminal.
  w->sendInput("a\x04z\r");
  ASSERT_TRUE(shows(w, "echo: a"));
  ref_ptr<TerminalWindow> keep = w;
  w->sendInput("\x04");
  EXPECT_EQ(w->terminalId(), TerminalWindow::noTerminal);
  EXPECT_EQ(w->view(), nullptr);
  ASSERT_TRUE(runUntil([&] { return terminals().find("\"open\": true") == std::string::npos; }));
  // Typing into the ended window sends nothing.
  w->sendInput("late\r");
}

TEST_F(TerminalWindowTest, EndsRefusalsAndOutputAfterTheWindow) {
  // The server refuses the open: the title carries the text and no terminal opens.
  ASSERT_TRUE(p.peer->control("{\"op\": \"terminal_faults\", \"refuse\": \"no line free\"}"));
  TerminalWindow* refused = open(1, "10.0.0.20", "admin", "");
  ASSERT_TRUE(runUntil([&] { return !refused->opening(); }));
  EXPECT_STREQ(refused->title().c_str(), "edge-r Telnet to 10.0.0.20 (no line free (6))");
  EXPECT_EQ(refused->terminalId(), TerminalWindow::noTerminal);
  EXPECT_TRUE(shows(refused, "no line free (6)")) << "the screen is blank: " << screenText(refused);
  // A device that is no router system: the server's reason on the screen, not only in the title.
  ASSERT_TRUE(p.peer->control("{\"op\": \"terminal_faults\"}"));
  uint32_t plain = p.add<Device>("Device", "plain-r", "{}");
  ASSERT_NE(plain, BaseObject::noId);
  size_t count = opened.size();
  openTerminal(p.session, p.devices->find(plain), 0, string(), string(), string());
  ASSERT_EQ(opened.size(), count + 1);
  TerminalWindow* plainTerminal = opened.back();
  ASSERT_TRUE(runUntil([&] { return !plainTerminal->opening(); }));
  EXPECT_TRUE(shows(plainTerminal, "not a router-system device")) << plainTerminal->title().c_str() << "\n"
                                                                  << screenText(plainTerminal);
  plainTerminal->close();
  // The device ends the terminal: "Disconnected", and typing does nothing more.
  ASSERT_TRUE(p.peer->control("{\"op\": \"terminal_faults\", \"end_after_ms\": 100}"));
  TerminalWindow* ended = open(0, "", "", "");
  ASSERT_TRUE(runUntil([&] { return ended->title() == "edge-r Terminal (Disconnected)"; }));
  EXPECT_EQ(ended->terminalId(), TerminalWindow::noTerminal);
  ended->sendInput("x\r");
  // Output without field 2 and for a window that is gone is dropped.
  ASSERT_TRUE(p.peer->control("{\"op\": \"terminal_faults\"}"));
  TerminalWindow* w = open(0, "", "", "");
  ASSERT_TRUE(runUntil([&] { return w->terminalId() != TerminalWindow::noTerminal; }));
  ob::message empty;
  w->onReceived(empty);
  uint32_t receiver = w->receiverId();
  w->close();
  EXPECT_EQ(w->view(), nullptr);
  w->onReceived(empty);
  ASSERT_TRUE(runUntil([&] { return terminals().find("\"open\": true") == std::string::npos; }));
  EXPECT_NE(receiver, 0u);
}

TEST_F(TerminalWindowTest, ConnectPerType) {
  struct Case {
    uint32_t type;
    char const* user;
    std::string title, terminal;
  };
  Case const cases[] = {
      {1, "admin", "edge-r Telnet to 10.0.0.20",
       "\"kind\": 1, \"address\": \"10.0.0.20\", \"user\": \"admin\", \"password_ok\": false"},
      {2, "root", "edge-r SSH to root@10.0.0.20",
       "\"kind\": 2, \"address\": \"10.0.0.20\", \"user\": \"root\", \"password_ok\": false"},
      {3, "admin", "edge-r MAC Telnet to 0A:1B:2C:3D:4E:5F",
       "\"kind\": 3, \"address\": \"0A:1B:2C:3D:4E:5F\", \"user\": \"admin\", \"password_ok\": false"},
      // An emptied user name: the device's own credentials.
      {2, "", "edge-r SSH to ops@10.0.0.20",
       "\"kind\": 2, \"address\": \"10.0.0.20\", \"user\": \"ops\", \"password_ok\": true"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.title);
    openRemoteConnection(p.session, p.devices->find(device));
    platform::pumpUntilIdle();
    auto* dialog = p.window<ConnectionDialog>("remote", device);
    ASSERT_NE(dialog, nullptr);
    ref_ptr<ConnectionDialog> keep = dialog;
    ConnectionSettings* s = dialog->settings();
    EXPECT_EQ(s->type, 1u);
    EXPECT_STREQ(s->userName.c_str(), "admin");
    s->type = c.type;
    ASSERT_TRUE(parseIpv4Address("10.0.0.20", s->address));
    s->mac = vector<uint8_t>{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    s->userName = c.user;
    dialog->form()->load();
    size_t count = opened.size();
    dialog->connect();
    ASSERT_EQ(opened.size(), count + 1);
    TerminalWindow* w = opened.back();
    ASSERT_TRUE(runUntil([&] { return w->terminalId() != TerminalWindow::noTerminal; }));
    EXPECT_EQ(std::string(w->title().c_str()), c.title);
    EXPECT_NE(terminals().find(c.terminal), std::string::npos) << terminals();
    // The dialog closed; its settings never held the device's password.
    EXPECT_TRUE(s->password.empty());
    platform::pumpUntilIdle();
    EXPECT_EQ(p.window<ConnectionDialog>("remote", device), nullptr);
    w->close();
  }
}

}  // namespace terminalwindowtest
