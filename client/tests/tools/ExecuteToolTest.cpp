// Tools of kind "execute": the argument vectors a stand-in program (tools/argvecho) receives for
// templates with quoted programs, blanks, quotes and shell syntax in values, environment
// references and the password's reference; values refused by name; the question on a command's
// first start, "No" starting nothing; a program that cannot start.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolsTesting.h"
#include "base/Debug.h"
#include "client/tools/ExecuteTool.h"
#include "platform/Loop.h"
#include "platform/WinBase.h"
#include "runtime/tests/ShellWord.h"

namespace executetooltest {

using toolstesting::ToolPeer;

std::string jsonText(std::string const& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

class ExecuteToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    forgetAllowedCommands();
    char name[] = "/tmp/zxtXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    out_ = dir_ + "/rec";
    setenv("ARGVECHO_OUT", out_.c_str(), 1);
    ASSERT_EQ(mkdir((dir_ + "/my tools").c_str(), 0700), 0);
    std::string echo = std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho";
    ASSERT_EQ(std::system(("cp " + testing_shell::shellWord(echo) + " " +
                           testing_shell::shellWord(dir_ + "/my tools/e") + " && cp " +
                           testing_shell::shellWord(echo) + " " + testing_shell::shellWord(dir_ + "/e"))
                              .c_str()),
              0);
  }
  void TearDown() override {
    unsetenv("ARGVECHO_OUT");
    forgetAllowedCommands();
    [[maybe_unused]] int rc = std::system(("rm -rf " + dir_).c_str());
  }
  std::string at(std::string const& text) {
    std::string out;
    for (char c : text)
      out += c == '@' ? dir_ : std::string(1, c);
    return out;
  }
  // The whole record the stand-in wrote (it writes it with one call), or empty while none is there.
  std::string record() {
    std::ifstream in(out_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !text.empty() && text.back() == '\n' ? text : std::string();
  }
  // The arguments the stand-in received, once its record is written.
  std::vector<std::string> received() {
    std::string text;
    if (!toolstesting::runUntil([&] { return !(text = record()).empty(); }))
      return {"none"};
    std::remove(out_.c_str());
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      if (line.rfind("arg ", 0) == 0)
        args.push_back(line.substr(4));
    }
    return args;
  }
  // Nothing was started: the start is synchronous, so no record can come later.
  bool nothingStarted() {
    platform::pumpUntilIdle();
    return access(out_.c_str(), F_OK) != 0;
  }
  // A new tool of kind "execute" with the command for every device.
  uint32_t tool(std::string const& command) {
    std::string quoted = jsonText(at(command));
    return p.addTool(4, quoted.substr(1, quoted.size() - 2), -1);
  }
  void rename(uint32_t id, std::string const& name) {
    ASSERT_TRUE(p.set(id, "{\"name\": " + jsonText(name) + "}"));
    BaseObject* o = p.devices->find(id);
    ASSERT_TRUE(toolstesting::runUntil([&] { return o && o->name() == string(name.c_str()); }));
  }
  std::vector<std::string> questions() {
    std::vector<std::string> texts;
    for (auto const& d : clientpeer::ClientPeer::dialogs())
      texts.push_back(std::string(d->question ? "ask " : "box ") + d->text.c_str());
    return texts;
  }
  void answerLast(int value) {
    auto& dialogs = clientpeer::ClientPeer::dialogs();
    ASSERT_FALSE(dialogs.empty());
    dialogs[dialogs.size() - 1]->answer(value);
  }

  ToolPeer p;
  std::string dir_, out_;
};

TEST_F(ExecuteToolTest, VectorsOfTemplatesStartWithoutAShell) {
  setenv("ZORV_TOOL_ENV", "a b;c \"d\"", 1);
  unsetenv("ZORV_TOOL_UNSET");
  struct Case {
    std::string deviceName;
    std::string command;  // "@" is the temporary folder
    std::vector<std::string> args;
  };
  Case const cases[] = {
      {"srv 3; touch x $(id) `id` \"q\" 'r'",
       "\"@/my tools/e\" [Device.Name] [DeviceType.Name] [Admin.Name]",
       {"srv 3; touch x $(id) `id` \"q\" 'r'", "Server", "admin"}},
      {"srv-3",
       "@/e x%ZORV_TOOL_ENV%y %ZORV_TOOL_UNSET% [Device.FirstAddress]",
       {"xa b;c \"d\"y", "%ZORV_TOOL_UNSET%", "10.0.1.13"}},
      {"srv-3",
       "@/e --user=[Admin.Name] --password=[Admin.Password] \"[Device.Name] x\" ''",
       {"--user=admin", "--password=[Admin.Password]", "srv-3 x", ""}},
      {"a|b>c&d", "@/e [Device.Name][Device.Name]", {"a|b>c&da|b>c&d"}},
      // Names from the server pass literally: the environment is expanded in the tool's text only.
      {"%HOME%", "@/e [Device.Name] x%ZORV_TOOL_ENV%y", {"%HOME%", "xa b;c \"d\"y"}},
      {"%ZORV_TOOL_ENV%%HOME", "@/e h%[Device.Name]%", {"h%%ZORV_TOOL_ENV%%HOME%"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.command);
    rename(1106, c.deviceName);
    uint32_t id = tool(c.command);
    ASSERT_NE(id, BaseObject::noId);
    tools::runTool(p.session, p.device(1106), id);
    platform::pumpUntilIdle();
    auto& dialogs = clientpeer::ClientPeer::dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->question);
    EXPECT_EQ(std::string(dialogs[0]->caption.c_str()), "Execute");
    answerLast(1);
    EXPECT_EQ(received(), c.args);
    toolkit_fakes::reset();
  }
}

TEST_F(ExecuteToolTest, FirstStartAsksAndNoStartsNothing) {
  uint32_t id = tool("@/e [Device.Name]");
  std::string const question = "ask Start this program?\n'" + at("@/e") + "' 'srv-3'";
  tools::runTool(p.session, p.device(1106), id);
  platform::pumpUntilIdle();
  EXPECT_EQ(questions(), std::vector<std::string>{question});
  answerLast(0);
  EXPECT_TRUE(nothingStarted());
  toolkit_fakes::reset();
  // Refused once, asked again; allowed, started; from then on started without a question.
  tools::runTool(p.session, p.device(1106), id);
  platform::pumpUntilIdle();
  EXPECT_EQ(questions(), std::vector<std::string>{question});
  answerLast(1);
  EXPECT_EQ(received(), std::vector<std::string>{"srv-3"});
  toolkit_fakes::reset();
  tools::runTool(p.session, p.device(1107), id);
  platform::pumpUntilIdle();
  EXPECT_TRUE(questions().empty());
  EXPECT_EQ(received(), std::vector<std::string>{"srv-4"});
  // Another template asks for itself.
  uint32_t other = tool("@/e [Device.Name] again");
  tools::runTool(p.session, p.device(1106), other);
  platform::pumpUntilIdle();
  EXPECT_EQ(questions().size(), 1u);
}

TEST_F(ExecuteToolTest, RefusalsAndFailedStartsShowTheBox) {
  struct Case {
    std::string deviceName, command, box;
  };
  Case const cases[] = {
      {"-rf", "@/e [Device.Name]",
       "box Execute failed (command: @/e [Device.Name]): an option would start with the value of "
       "[Device.Name]"},
      {"srv\x01", "@/e x[Device.Name]",
       "box Execute failed (command: @/e x[Device.Name]): control character in the value of [Device.Name]"},
      {"srv-3", "@/e \"open", "box Execute failed (command: @/e \"open): "},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.command);
    rename(1106, c.deviceName);
    tools::runTool(p.session, p.device(1106), tool(c.command));
    platform::pumpUntilIdle();
    std::vector<std::string> shown = questions();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, at(c.box).size()), at(c.box));
    EXPECT_TRUE(nothingStarted());
    toolkit_fakes::reset();
  }
  // A program that is not there: asked, allowed, then the box with the system's reason.
  rename(1106, "srv-3");
  tools::runTool(p.session, p.device(1106), tool("@/missing [Device.Name]"));
  platform::pumpUntilIdle();
  answerLast(1);
  platform::pumpUntilIdle();
  std::vector<std::string> shown = questions();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], at("box Execute failed (command: '@/missing' 'srv-3'): ") +
                          getLastErrorText(ERROR_FILE_NOT_FOUND).c_str());
}

// The command line of a running tool as any local user can read it: the login's password is not on
// it, its reference stays literal, and each value is one argument.
std::vector<std::string> childCommandLines() {
  std::vector<std::string> lines;
  std::ifstream tasks("/proc/self/task/" + std::to_string(getpid()) + "/children");
  pid_t pid;
  while (tasks >> pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text) {
      if (c == '\0')
        c = '|';
    }
    lines.push_back(text);
  }
  return lines;
}

TEST_F(ExecuteToolTest, ThePasswordIsNotOnARunningToolsCommandLine) {
  rename(1106, "srv 3");
  uint32_t id = tool("/bin/sh -c \"sleep 2; true\" tool [Admin.Name] [Admin.Password] [Device.Name]");
  tools::runTool(p.session, p.device(1106), id);
  platform::pumpUntilIdle();
  answerLast(1);
  std::string const wanted = "/bin/sh|-c|sleep 2; true|tool|admin|[Admin.Password]|srv 3|";
  std::string seen;
  ASSERT_TRUE(toolstesting::runUntil([&] {
    for (std::string const& line : childCommandLines()) {
      if (line == wanted)
        seen = line;
    }
    return !seen.empty();
  }));
  // The session logged in with the password "secret".
  EXPECT_EQ(seen.find("secret"), std::string::npos);
}

}  // namespace executetooltest
