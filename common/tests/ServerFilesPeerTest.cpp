// The download cache of stored files and the per-type file caches, against the test server's
// "File" list and file store.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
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

  // The file reads the client has sent to the store.
  int reads() {
    int n = 0;
    for (auto const& line : peer.incoming())
      n += line.find("SYS_TO=[72, 1]") != std::string::npos && line.find("SYS_CMD=4") != std::string::npos;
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

// A store that drips holds a download no longer than its bound, a least rate: a server that
// answers every read just inside the reply deadline, a byte at a time, held a descriptor and a
// remote handle for as long as it liked. Past the bound the download fails with its handle
// closed at the server and nothing left in the temporary directory; a store that is slow but
// keeps the rate, or quick with small answers, delivers. The bound is small here.
TEST_F(ServerFilesPeerTest, DownloadsEndAtTheirTransferBound) {
  FileOperator::Limits limits;
  limits.leastRate = 64;
  limits.graceMs = 45000;
  files->setLimits(limits);
  struct Case {
    char const* what;
    char const* name;
    size_t bytes;
    unsigned chunk;     // the most bytes a read answers; 0: as asked
    uint32_t answerMs;  // how long each read's answer takes; 0: at once
    bool fetched;
  } const cases[] = {
      {"a byte a read, each answer just inside the reply deadline", "drip.png", 40, 1,
       QenFileTrans::defaultReplyTimeoutMs - 1, false},
      {"a byte a read, answered at once", "quick.png", 40, 1, 0, true},
      {"full reads, each answer just inside the reply deadline, within the rate", "slow.png", 8192, 0,
       QenFileTrans::defaultReplyTimeoutMs - 1, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = patternBytes(c.bytes);
    uint32_t id = addFile(c.name, 1, data);
    if (c.chunk)
      ASSERT_TRUE(peer.control(std::string(R"({"op": "file_faults", "path": "/zorv/files/)") + c.name +
                               R"(", "chunk": )" + std::to_string(c.chunk) + "}"));
    if (c.answerMs)
      ASSERT_TRUE(peer.control(R"({"op": "hold", "cmd": 4, "path": [72, 1], "count": -1})"));
    int before = reads();
    testing_transport::CoutCapture log;
    bool answered = false;
    std::string path;
    ref_ptr<IBase> h = files->getFile(id, [&](string const& p) {
      answered = true;
      path = p.c_str();
    });
    // Each read waits on the server until the test's clock has moved on by the answer's time.
    for (int k = 1; c.answerMs && !answered && k <= int(c.bytes) + 1; ++k) {
      ASSERT_TRUE(runUntil([&] { return answered || reads() - before >= k; })) << log.text();
      if (answered)
        break;
      peer.loop.advance(c.answerMs);
      ASSERT_TRUE(peer.control(R"({"op": "release"})"));
    }
    ASSERT_TRUE(runUntil([&] { return answered; })) << log.text();
    ASSERT_TRUE(peer.control(R"({"op": "reset_faults"})"));
    ASSERT_TRUE(peer.control(R"({"op": "release"})"));
    std::string dir = files->tempDirectoryPath().c_str();
    if (c.fetched) {
      EXPECT_TRUE(readFile(path) == data) << log.text();
      continue;
    }
    EXPECT_EQ(path, "");
    EXPECT_LT(reads() - before, 4) << log.text();
    EXPECT_NE(log.text().find("less than the 64 bytes a second"), std::string::npos) << log.text();
    std::string handles;
    ASSERT_TRUE(runUntil([&] {
      handles = peer.controlAnswer(R"({"op": "file_handles"})");
      return handles.find("\"open\": []") != std::string::npos;
    })) << handles;
    EXPECT_EQ(runCommand("ls -A " + shellQuoted(dir)).output, "") << log.text();
  }
}

// Downloads take turns: a few run at once, each with its partial file and descriptor, the rest
// wait with neither, and what a person opens goes before what the program fetches by itself.
// 1,100 map pictures whose server answered slowly took every descriptor of the program at once.
TEST_F(ServerFilesPeerTest, DownloadsTakeTurns) {
  struct Case {
    char const* what;
    char const* prefix;
    uint32_t slots;
    int unasked;               // pictures the program fetches by itself, asked for first
    int asked;                 // then files a person opens
    int running;               // downloads opened at once
    std::vector<int> askedAt;  // where each asked file's open comes among all opens (from 1)
  } const cases[] = {
      {"a hundred pictures asked at once", "hundred", FileOperator::downloadSlots, 100, 0, 3, {}},
      {"a file a person opens behind twenty pictures", "opened", FileOperator::downloadSlots, 20, 1, 4, {4}},
      {"two files a person opens behind six pictures, two slots", "two", 2, 6, 2, 2, {2, 3}},
  };
  auto openFiles = [] {
    int n = 0;
    for (auto const& e : std::filesystem::directory_iterator("/proc/self/fd"))
      n += e.path().filename() != "." ? 1 : 0;
    return n;
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    files = new FileOperator(peer.session);
    FileOperator::Limits limits;
    limits.downloads = c.slots;
    files->setLimits(limits);
    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    for (int i = 0; i < c.unasked + c.asked; ++i) {
      names.push_back(std::string(c.prefix) + (i < c.unasked ? "-u" : "-a") + std::to_string(i) + ".png");
      ids.push_back(addFile(names.back(), 1, patternBytes(100 + i)));
    }
    ASSERT_TRUE(peer.control(R"({"op": "hold", "cmd": 3, "path": [72, 1], "count": -1})"));
    int fdsBefore = openFiles();
    std::vector<std::string> got(names.size());
    std::vector<bool> answered(names.size());
    std::vector<ref_ptr<IBase>> handles;
    for (size_t i = 0; i < names.size(); ++i) {
      auto heard = [&, i](string const& p) {
        answered[i] = true;
        got[i] = p.c_str();
      };
      handles.push_back(files->getFile(
          ids[i], heard, int(i) < c.unasked ? FileOperator::Fetch::unasked : FileOperator::Fetch::asked));
    }
    auto opened = [&] {
      std::vector<int> order;
      for (auto const& line : peer.incoming()) {
        if (line.find("SYS_CMD=3") == std::string::npos)
          continue;
        for (size_t i = 0; i < names.size(); ++i) {
          if (line.find("/zorv/files/" + names[i] + "'") != std::string::npos)
            order.push_back(int(i));
        }
      }
      return order;
    };
    ASSERT_TRUE(runUntil([&] { return int(opened().size()) >= c.running; }));
    ASSERT_TRUE(peer.settle());
    EXPECT_EQ(int(opened().size()), c.running);
    EXPECT_EQ(files->downloadsRunning(), uint32_t(c.running));
    EXPECT_EQ(files->downloadsQueued(), uint32_t(names.size() - c.running));
    EXPECT_LE(openFiles() - fdsBefore, c.running);
    std::string dir = files->tempDirectoryPath().c_str();
    EXPECT_EQ(
        int(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator())),
        c.running);

    ASSERT_TRUE(peer.control(R"({"op": "reset_faults"})"));
    ASSERT_TRUE(peer.control(R"({"op": "release"})"));
    ASSERT_TRUE(runUntil([&] {
      for (bool a : answered) {
        if (!a)
          return false;
      }
      return true;
    }));
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_TRUE(readFile(got[i]) == patternBytes(100 + i)) << names[i];
    std::vector<int> order = opened();
    ASSERT_EQ(order.size(), names.size());
    std::vector<int> askedAt;
    for (size_t at = 0; at < order.size(); ++at) {
      if (order[at] >= c.unasked)
        askedAt.push_back(int(at) + 1);
    }
    EXPECT_EQ(askedAt, c.askedAt);
    EXPECT_EQ(files->downloadsRunning(), 0u);
    EXPECT_EQ(files->downloadsQueued(), 0u);
  }
}

// Every type has a byte limit that fits its use, and a listed size of 0 means that limit, never
// none: a map background listed at 0 whose open announces a terabyte, a map element picture listed
// at four gigabytes, a sound listed at 0, each read past 86 MB into the temporary folder. The
// limits are small here, so that each file is a few thousand bytes.
TEST_F(ServerFilesPeerTest, DownloadsAreHeldToTheirTypesLimit) {
  FileOperator::Limits limits;
  limits.picture = 6000;
  limits.svg = 3000;
  limits.sound = 2000;
  limits.font = 5000;
  limits.other = 1000;
  files->setLimits(limits);
  struct Case {
    char const* what;
    char const* name;
    uint32_t type;
    long listedSize;  // -1: left out of the list
    size_t bytes;
    char const* faults;  // what the store's open announces beyond the data
    bool fetched;
    int opens;  // of the store's file
  } const cases[] = {
      {"a map background listed at 0 whose open announces a terabyte", "bg.png", 1, 0, 100,
       R"(, "skew": 1000000000000)", false, 1},
      {"a map background listed at 0, larger than a picture may be", "plan.png", 1, 0, 7000, "", false, 1},
      {"a map element picture listed at 4,000,000,000 bytes", "element.png", 1, 4000000000l, 7000, "", false,
       0},
      {"an SVG picture larger than an SVG may be", "floor.svg", 1, 0, 4000, "", false, 1},
      {"a compressed SVG picture larger than an SVG may be", "FLOOR.SVGZ", 1, -1, 4000, "", false, 1},
      {"a sound listed at 0, larger than a sound may be", "alarm.wav", 2, 0, 3000, "", false, 1},
      {"a font listed at 0, larger than a font may be", "wide.ttf", 12, 0, 6000, "", false, 1},
      {"a file of another type listed at 0, larger than the smallest limit", "table.mib", 9, 0, 1500, "",
       false, 1},
      {"a picture within its limit", "photo.png", 1, 0, 5000, "", true, 1},
      {"an SVG picture within its limit", "icon.svg", 1, 2500, 2500, "", true, 1},
      {"a sound within its limit, its size left out", "beep.wav", 2, -1, 1500, "", true, 1},
  };
  auto copies = [this] {
    std::string dir = files->tempDirectoryPath().c_str();
    return dir.empty() ? std::string() : runCommand("ls -A " + shellQuoted(dir)).output;
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = patternBytes(c.bytes);
    uint32_t id = addFile(c.name, c.type, data, c.listedSize);
    if (*c.faults)
      ASSERT_TRUE(peer.control(std::string(R"({"op": "file_faults", "path": "/zorv/files/)") + c.name + '"' +
                               c.faults + "}"));
    int readsBefore = reads();
    std::string before = copies();
    testing_transport::CoutCapture log;
    bool answered = false;
    std::string path;
    ref_ptr<IBase> h = files->getFile(id, [&](string const& p) {
      answered = true;
      path = p.c_str();
    });
    ASSERT_TRUE(runUntil([&] { return answered; })) << log.text();
    EXPECT_EQ(opens(c.name), c.opens);
    if (c.fetched) {
      EXPECT_TRUE(readFile(path) == data) << log.text();
      continue;
    }
    EXPECT_EQ(path, "");
    // Refused at the open or before it: not a byte read, nothing left behind.
    EXPECT_EQ(reads() - readsBefore, 0);
    EXPECT_EQ(copies(), before);
    std::string failed = "FileOperator: failed " + std::to_string(id);
    EXPECT_NE(log.text().find(failed), std::string::npos) << log.text();
  }
}

// What the program fetches unasked (fonts at login, map pictures, a notification's sound) holds
// at most a session's total: twelve fonts listed at 0 and announcing 64 MB each held 768 MB.
// When a new fetch does not fit, the copies nothing uses any more are given back, least recently
// used first; past what that frees the fetch fails with one line, and the copies in use stay
// usable. Once 256 MiB were held every later picture failed, though the maps that had shown the
// copies were long closed.
TEST_F(ServerFilesPeerTest, UnaskedFetchesShareOneTotalForTheSession) {
  struct Step {
    char const* name;
    uint32_t type;
    long listedSize;  // -1: left out of the list
    size_t bytes;
    bool asked;
    bool fetched;
    bool opened;                   // the store was asked to open the file
    char const* remove = nullptr;  // a file that the server removes before this step
    bool used = true;              // an unasked copy's asker keeps using it (useFile)
    char const* goes = nullptr;    // an unused copy this step gives back
  };
  struct Case {
    char const* what;
    std::vector<Step> steps;
  } const cases[] = {
      {"fonts listed at 0",
       {{"a.ttf", 12, 0, 3000, false, true, true},
        {"b.ttf", 12, 0, 3000, false, true, true},
        {"c.ttf", 12, 0, 3000, false, true, true},
        {"d.ttf", 12, 0, 3000, false, false, true}}},
      {"a listed size that cannot fit spares the store the request",
       {{"e.png", 1, 6000, 6000, false, true, true}, {"f.png", 1, 5000, 5000, false, false, false}}},
      {"a total used up to the byte",
       {{"g.png", 1, 0, 5000, false, true, true},
        {"h.png", 1, 0, 5000, false, true, true},
        {"i.wav", 2, 0, 1, false, false, false}}},
      {"what a person asks for is not counted",
       {{"j.png", 1, 0, 6000, false, true, true},
        {"k.png", 1, 0, 5000, true, true, true},
        {"l.png", 1, 0, 3000, false, true, true},
        {"m.wav", 2, 0, 2000, false, false, true}}},
      {"a copy the server no longer lists gives its bytes back",
       {{"n.ttf", 12, 0, 5000, false, true, true},
        {"o.ttf", 12, 0, 5000, false, true, true},
        {"p.ttf", 12, 0, 4000, false, true, true, "n.ttf"}}},
      {"a full total with unused copies and a new picture: the least recently used goes",
       {{"q.png", 1, 0, 4000, false, true, true, nullptr, false},
        {"r.png", 1, 0, 4000, false, true, true},
        {"s.png", 1, 0, 2000, false, true, true, nullptr, false},
        {"t.png", 1, 0, 3000, false, true, true, nullptr, true, "q.png"}}},
      {"a new picture listed larger than the unused copies hold is refused and gives none back",
       {{"u.png", 1, 0, 6000, false, true, true},
        {"v.png", 1, 0, 4000, false, true, true, nullptr, false},
        {"w.png", 1, 4500, 4500, false, false, false}}},
      {"a new picture announcing more than the unused copies hold gives none back",
       {{"x.png", 1, 0, 6000, false, true, true},
        {"y.png", 1, 0, 4000, false, true, true, nullptr, false},
        {"z.png", 1, 0, 4500, false, false, true}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    files = new FileOperator(peer.session);
    FileOperator::Limits limits;
    limits.picture = 6000;
    limits.font = 5000;
    limits.unasked = 10000;
    files->setLimits(limits);
    std::map<std::string, uint32_t> ids;
    std::map<std::string, std::string> held;
    std::map<std::string, uint64_t> sizes;
    std::vector<ref_ptr<IBase>> uses;
    uint64_t counted = 0;
    for (Step const& step : c.steps) {
      SCOPED_TRACE(step.name);
      if (step.remove) {
        std::string removed = held[step.remove];
        ASSERT_TRUE(peer.control(R"({"op": "remove", "id": )" + std::to_string(ids[step.remove]) + "}"));
        ASSERT_TRUE(runUntil([&] { return !exists(removed); }));
        held.erase(step.remove);
        counted -= sizes[step.remove];
      }
      std::string data = patternBytes(step.bytes);
      uint32_t id = addFile(step.name, step.type, data, step.listedSize);
      ids[step.name] = id;
      testing_transport::CoutCapture log;
      bool answered = false;
      std::string path;
      auto heard = [&](string const& p) {
        answered = true;
        path = p.c_str();
      };
      ref_ptr<IBase> h;
      if (step.asked)
        h = files->getFile(id, heard, FileOperator::Fetch::asked);
      else if (step.used)
        h = files->useFile(id, heard);
      else
        h = files->getFile(id, heard, FileOperator::Fetch::unasked);
      ASSERT_TRUE(runUntil([&] { return answered; })) << log.text();
      EXPECT_EQ(opens(step.name), step.opened ? 1 : 0);
      if (step.goes) {
        EXPECT_FALSE(exists(held[step.goes])) << log.text();
        held.erase(step.goes);
        counted -= sizes[step.goes];
      }
      if (step.fetched) {
        EXPECT_TRUE(readFile(path) == data) << log.text();
        held[step.name] = path;
        sizes[step.name] = step.asked ? 0 : step.bytes;
        counted += sizes[step.name];
        if (step.used && !step.asked)
          uses.push_back(h);
        continue;
      }
      EXPECT_EQ(path, "");
      EXPECT_TRUE(files->refusedForRoom(id));
      EXPECT_FALSE(files->mayAskAgain(id));
      // One line says why; the transfer, when it was opened, adds none.
      std::string text = log.text();
      std::string const failed = "FileOperator: failed " + std::to_string(id);
      int lines = 0;
      for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        bool read = line.rfind("FileOperator: read ", 0) == 0;
        if (!read &&
            (line.find(step.name) != std::string::npos || line.rfind(failed + ":", 0) == 0 || line == failed))
          ++lines;
      }
      EXPECT_EQ(lines, 1) << text;
      EXPECT_NE(text.find(failed + ": "), std::string::npos) << text;
      EXPECT_NE(text.find("of the 10000 bytes a session allows"), std::string::npos) << text;
    }
    // What is held stays usable, and counts as it should.
    for (auto const& [name, path] : held) {
      std::string again;
      ref_ptr<IBase> h = files->getFile(ids[name], [&](string const& p) { again = p.c_str(); });
      EXPECT_FALSE(h);
      EXPECT_EQ(again, path) << name;
      EXPECT_TRUE(exists(path)) << name;
    }
    EXPECT_EQ(files->unaskedBytes(), counted);
    uses.clear();
  }
}

// A copy of a file the server no longer lists is deleted from the cache folder, whether the
// server announced the removal or a later read of the list found the file gone, and the cache's
// listeners hear it: the font manager kept a removed font's deleted copy among its fonts.
TEST_F(ServerFilesPeerTest, CopiesOfFilesNoLongerListedAreDeleted) {
  struct Case {
    char const* what;
    char const* name;
    bool announced;
  } const cases[] = {
      {"a removal the server announces", "gone.png", true},
      {"a removal a read of the list finds", "lost.png", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t id = addFile(c.name, 1, "picture");
    ref_ptr<FileCache> cache = new FileCache(peer.session, files, 1);
    ASSERT_TRUE(runUntil([&] { return cache->hot() && !cache->localPath(id).empty(); }));
    std::string path = cache->localPath(id).c_str();
    ASSERT_TRUE(exists(path));
    int heard = 0;
    ref_ptr<IBase> sub = cache->subscribeHot([&] { ++heard; });
    if (!c.announced)
      ASSERT_TRUE(peer.control(R"({"op": "faults", "silent": true})"));
    ASSERT_TRUE(peer.control(R"({"op": "remove", "id": )" + std::to_string(id) + "}"));
    if (!c.announced) {
      ASSERT_TRUE(peer.control(R"({"op": "faults", "silent": false})"));
      files->fileMirror()->refresh(AMirror::defaultFilter);
    }
    ASSERT_TRUE(runUntil([&] { return !files->fileMirror()->find(id); }));
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(cache->localPath(id).empty());
    EXPECT_EQ(heard, 1);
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

// A file that changes while the cache loads it is loaded again, and the cache still becomes
// hot: the first load's answer never comes (the operator drops it with the changed copy), and
// it was counted as outstanding for ever.
TEST_F(ServerFilesPeerTest, AFileChangedWhileItLoadsStillMakesTheCacheHot) {
  uint32_t id = addFile("late.ttf", 12, "first");
  ASSERT_TRUE(peer.control(R"({"op": "hold", "cmd": 3, "path": [72, 1], "count": -1})"));
  ref_ptr<FileCache> cache = new FileCache(peer.session, files, 12);
  ASSERT_TRUE(runUntil([&] { return opens("late.ttf") == 1; }));
  putData("late.ttf", "second");
  touch(id, 7);
  ASSERT_TRUE(runUntil([&] { return opens("late.ttf") == 2; }));
  ASSERT_TRUE(peer.control(R"({"op": "reset_faults"})"));
  ASSERT_TRUE(peer.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return cache->hot(); }));
  EXPECT_EQ(readFile(cache->localPath(id).c_str()), "second");
  EXPECT_EQ(cache->outstanding(), 0u);
}

// A use may outlive the operator: its download is cancelled with the operator, and reports to
// nobody.
TEST_F(ServerFilesPeerTest, AUseOutlivesTheOperator) {
  uint32_t id = addFile("held.png", 1, patternBytes(9000));
  ASSERT_TRUE(peer.control(R"({"op": "hold", "cmd": 4, "path": [72, 1], "count": -1})"));
  bool called = false;
  ref_ptr<IBase> use = files->useFile(id, [&](string const&) { called = true; });
  ASSERT_TRUE(use);
  ASSERT_TRUE(peer.runUntilServerSaw("SYS_CMD=4"));
  {
    testing_transport::CoutCapture quiet;
    files = nullptr;
  }
  ASSERT_TRUE(peer.runUntilServerSaw("SYS_CMD=5"));
  ASSERT_TRUE(peer.control(R"({"op": "reset_faults"})"));
  ASSERT_TRUE(peer.control(R"({"op": "release"})"));
  ASSERT_TRUE(peer.settle());
  use = nullptr;
  EXPECT_FALSE(called);
}

TEST_F(ServerFilesPeerTest, ACacheOfATypeWithoutFilesIsHotAtOnce) {
  ref_ptr<FileCache> cache = new FileCache(peer.session, files, 77);
  ASSERT_TRUE(runUntil([&] { return cache->hot(); }));
  EXPECT_EQ(cache->outstanding(), 0u);
}

}  // namespace
