// The download cache of stored files and the per-type file caches, against the test server's
// "File" list and file store.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "SessionPeer.h"
#include "TextValues.h"
#include "common/files/FileCache.h"
#include "common/files/FileOperator.h"

using namespace testing_files;
using namespace testing_session;
using testing_transport::runUntil;

namespace {

using testing_text::hex;

class ServerFilesPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ready());
    peer.connect();
    ASSERT_TRUE(peer.runUntilState(2));
    files = new FileOperator(peer.session);
    ASSERT_TRUE(files->fileMirror());
    ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  }
  void TearDown() override { files = nullptr; }

  // A "File" object of a type with its data in the store; its id.
  // listedSize: the size the list gives; -1 leaves the field out.
  uint32_t addFile(std::string const& name, uint32_t type, std::string const& bytes, long listedSize = -1) {
    putData(name, bytes);
    std::string size = listedSize >= 0 ? R"(, "size": )" + std::to_string(listedSize) : std::string();
    std::string answer = peer.controlAnswer(R"({"op": "add", "object": {"type": "File", "name": ")" + name +
                                            R"(", "fields": {"fullName": ")" + name + R"(", "type": )" +
                                            std::to_string(type) + size + "}}}");
    // The first "id": followed by digits.
    std::string const key = "\"id\": ";
    size_t at = answer.find(key);
    while (at != std::string::npos && !std::isdigit(static_cast<unsigned char>(answer[at + key.size()])))
      at = answer.find(key, at + 1);
    EXPECT_NE(at, std::string::npos) << answer;
    uint32_t id = at == std::string::npos ? 0 : uint32_t(std::stoul(answer.substr(at + key.size())));
    EXPECT_TRUE(runUntil([&] { return files->fileMirror()->find(id) != nullptr; }));
    return id;
  }
  void putData(std::string const& name, std::string const& bytes) {
    EXPECT_TRUE(peer.control(R"({"op": "put_file", "path": "/zorv/files/)" + name +
                             R"(", "data": {"hex": ")" + hex(bytes) + "\"}}"));
  }
  // A change of the object on the server (a stored field), announced to the client.
  void touch(uint32_t id, unsigned size) {
    ASSERT_TRUE(peer.control(R"({"op": "set", "id": )" + std::to_string(id) +
                             R"(, "fields": {"fields": {"parentID": )" + std::to_string(size) + "}}}"));
  }
  int opens(std::string const& name) {
    int n = 0;
    for (auto const& line : peer.incoming())
      n += line.find("SYS_CMD=3") != std::string::npos &&
           line.find("/zorv/files/" + name + "'") != std::string::npos;
    return n;
  }

  TempRoot temp;
  SessionPeer peer;
  ref_ptr<FileOperator> files;
};

TEST_F(ServerFilesPeerTest, TwoRequestsShareOneDownloadAndLaterOnesAreAnsweredAtOnce) {
  uint32_t id = addFile("icon-a.png", 7, patternBytes(9000));
  std::vector<std::string> got;
  ref_ptr<IBase> first = files->getFile(id, [&](string const& p) { got.push_back(p.c_str()); });
  ref_ptr<IBase> second = files->getFile(id, [&](string const& p) { got.push_back(p.c_str()); });
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(opens("icon-a.png"), 1);
  std::string dir = files->tempDirectoryPath().c_str();
  EXPECT_EQ(got[0].rfind(dir, 0), 0u) << got[0];
  EXPECT_EQ(got[0].substr(got[0].size() - 11), ".icon-a.png");
  EXPECT_TRUE(readFile(got[0]) == patternBytes(9000));

  std::string now;
  ref_ptr<IBase> third = files->getFile(id, [&](string const& p) { now = p.c_str(); });
  EXPECT_FALSE(third);
  EXPECT_EQ(now, got[0]);
  EXPECT_EQ(opens("icon-a.png"), 1);
}

TEST_F(ServerFilesPeerTest, AChangeOnTheServerDeletesTheCopyAndTheNextRequestDownloadsAgain) {
  uint32_t id = addFile("sound.wav", 3, "first");
  std::string path;
  ref_ptr<IBase> h = files->getFile(id, [&](string const& p) { path = p.c_str(); });
  ASSERT_TRUE(runUntil([&] { return !path.empty(); }));
  putData("sound.wav", "second");
  touch(id, 6);
  ASSERT_TRUE(runUntil([&] { return !exists(path); }));
  std::string again;
  h = files->getFile(id, [&](string const& p) { again = p.c_str(); });
  ASSERT_TRUE(h);
  ASSERT_TRUE(runUntil([&] { return !again.empty(); }));
  EXPECT_NE(again, path);
  EXPECT_EQ(readFile(again), "second");
  EXPECT_EQ(opens("sound.wav"), 2);
}

TEST_F(ServerFilesPeerTest, UnknownIdsFailedDownloadsAndWithdrawnCallbacks) {
  bool called = false;
  EXPECT_FALSE(files->getFile(999999, [&](string const&) { called = true; }));

  // Listed but not in the store: the callback hears an empty path, and the next request tries
  // again.
  uint32_t id = addFile("lost.mib", 4, "x");
  ASSERT_TRUE(peer.control(R"({"op": "error", "cmd": 3, "path": [72, 1], "errstr": "gone"})"));
  std::vector<std::string> got;
  ref_ptr<IBase> h = files->getFile(id, [&](string const& p) { got.push_back(p.c_str()); });
  ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0], "");
  h = files->getFile(id, [&](string const& p) { got.push_back(p.c_str()); });
  ASSERT_TRUE(h);
  ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(readFile(got[1]), "x");

  uint32_t other = addFile("other.txt", 4, "y");
  ref_ptr<IBase> dropped = files->getFile(other, [&](string const&) { called = true; });
  dropped = nullptr;
  std::string seen;
  ref_ptr<IBase> kept = files->getFile(other, [&](string const& p) { seen = p.c_str(); });
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
  EXPECT_FALSE(called);
}

// Downloads a server cannot make endless: held to the size the list gives and to the type's
// limit (refused at the open, before a byte is read or written), and ended when the store stops
// answering. Each fails with nothing left in the temporary directory.
TEST_F(ServerFilesPeerTest, DownloadsEndAtTheirBounds) {
  struct Case {
    char const* what;
    char const* name;
    uint32_t type;
    long listedSize;  // -1: left out of the list
    std::string data;
    char const* faults;  // what the store's open announces beyond the data
    bool stall;          // the store answers no read
    int reads;           // read requests sent
  } const cases[] = {
      {"a font listed at 1,000 bytes whose store holds 20,000", "big.ttf", 12, 1000, patternBytes(20000), "",
       false, 0},
      {"a picture listed at 1,000 bytes whose open announces a terabyte", "tera.png", 9, 1000,
       patternBytes(1000), R"(, "skew": 1000000000000)", false, 0},
      {"a font whose open announces more than a font may have", "huge.ttf", 12, -1, "x",
       R"(, "skew": 67108864)", false, 0},
      {"a store that stops answering reads", "slow.png", 9, -1, patternBytes(5000), "", true, 1},
  };
  auto reads = [this] {
    int n = 0;
    for (auto const& line : peer.incoming())
      n += line.find("SYS_TO=[72, 1]") != std::string::npos && line.find("SYS_CMD=4") != std::string::npos;
    return n;
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t id = addFile(c.name, c.type, c.data, c.listedSize);
    ASSERT_TRUE(peer.control(std::string(R"({"op": "file_faults", "path": "/zorv/files/)") + c.name + '"' +
                             c.faults + "}"));
    if (c.stall)
      ASSERT_TRUE(peer.control(R"({"op": "hold", "cmd": 4, "path": [72, 1], "count": -1})"));
    int before = reads();
    testing_transport::CoutCapture log;
    bool answered = false;
    std::string path;
    ref_ptr<IBase> h = files->getFile(id, [&](string const& p) {
      answered = true;
      path = p.c_str();
    });
    if (c.stall) {
      // The read went out and waits; the deadline passes on the test's clock.
      ASSERT_TRUE(runUntil([&] { return reads() > before; }));
      peer.loop.advance(QenFileTrans::defaultReplyTimeoutMs - 1);
      EXPECT_FALSE(answered);
      peer.loop.advance(1);
    }
    ASSERT_TRUE(runUntil([&] { return answered; })) << log.text();
    EXPECT_EQ(path, "");
    if (c.stall)
      ASSERT_TRUE(peer.control(R"({"op": "release"})"));
    EXPECT_EQ(reads() - before, c.reads);
    std::string dir = files->tempDirectoryPath().c_str();
    EXPECT_EQ(runCommand("ls -A " + shellQuoted(dir)).output, "") << log.text();
  }
}

TEST_F(ServerFilesPeerTest, HostileNamesStayInsideThePrivateDirectory) {
  uint32_t id = addFile("..", 2, "dots");
  std::string path;
  ref_ptr<IBase> h = files->getFile(id, [&](string const& p) { path = p.c_str(); });
  ASSERT_TRUE(runUntil([&] { return !path.empty(); }));
  std::string dir = files->tempDirectoryPath().c_str();
  EXPECT_EQ(path.rfind(dir, 0), 0u);
  EXPECT_EQ(path.find('/', dir.size()), std::string::npos) << path;
  EXPECT_EQ(readFile(path), "dots");
}

// A file name is logged with its control characters escaped: written as it came it would retitle
// (here) or clear the terminal the program runs in.
TEST_F(ServerFilesPeerTest, ControlCharactersOfANameStayOutOfTheLog) {
  // JSON escapes: the server's name holds ESC ] 0 ; ... BEL and a DEL.
  uint32_t id = addFile("\\u001b]0;owned\\u0007\\u007f.png", 1, "picture");
  testing_transport::CoutCapture log;
  std::string path;
  ref_ptr<IBase> h = files->getFile(id, [&](string const& p) { path = p.c_str(); });
  ASSERT_TRUE(runUntil([&] { return !path.empty(); }));
  EXPECT_EQ(readFile(path), "picture");
  std::string text = log.text();
  EXPECT_NE(text.find("\\x1B]0;owned\\x07\\x7F.png"), std::string::npos) << text;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << int(byte) << " in " << text;
  }
}

TEST_F(ServerFilesPeerTest, ReleasingTheOperatorDeletesItsDirectory) {
  uint32_t id = addFile("font.ttf", 5, patternBytes(25000));
  std::string path;
  ref_ptr<IBase> h = files->getFile(id, [&](string const& p) { path = p.c_str(); });
  ASSERT_TRUE(runUntil([&] { return !path.empty(); }));
  std::string dir = files->tempDirectoryPath().c_str();
  ASSERT_TRUE(exists(dir));
  {
    testing_transport::CoutCapture quiet;
    files = nullptr;
  }
  EXPECT_FALSE(exists(dir));
}

TEST_F(ServerFilesPeerTest, CacheBecomesHotWhenEveryFileOfItsTypeIsOnDisk) {
  uint32_t a = addFile("a.png", 9, "aaa");
  uint32_t b = addFile("b.png", 9, patternBytes(5000));
  addFile("c.wav", 8, "not ours");
  int hot = 0;
  ref_ptr<FileCache> cache = new FileCache(peer.session, files, 9);
  ref_ptr<IBase> sub = cache->subscribeHot([&] { ++hot; });
  ASSERT_TRUE(runUntil([&] { return cache->hot(); }));
  EXPECT_EQ(hot, 1);
  EXPECT_EQ(readFile(cache->localPath(a).c_str()), "aaa");
  EXPECT_TRUE(readFile(cache->localPath(b).c_str()) == patternBytes(5000));
  EXPECT_EQ(opens("c.wav"), 0);

  // A second cache of the type finds every copy on disk: hot without a download.
  ref_ptr<FileCache> again = new FileCache(peer.session, files, 9);
  ASSERT_TRUE(runUntil([&] { return again->hot(); }));
  EXPECT_EQ(opens("a.png") + opens("b.png"), 2);

  // A changed file is forgotten (listeners hear it) and loaded again.
  putData("a.png", "new a");
  touch(a, 5);
  ASSERT_TRUE(runUntil([&] { return readFile(cache->localPath(a).c_str()) == "new a"; }));
  EXPECT_GE(hot, 3);
}

TEST_F(ServerFilesPeerTest, ACacheOfATypeWithoutFilesIsHotAtOnce) {
  ref_ptr<FileCache> cache = new FileCache(peer.session, files, 77);
  ASSERT_TRUE(runUntil([&] { return cache->hot(); }));
  EXPECT_EQ(cache->outstanding(), 0u);
}

}  // namespace
