// Device file transfers against the test server's file store: chunk tables both ways, byte-exact
// contents, progress values, release in the middle, refused opens, and a server that sends more
// or fewer bytes than it announced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ScratchDir.h"
#include "SessionPeer.h"
#include "TextValues.h"
#include "common/transfer/QenFileTrans.h"

using namespace testing_files;
using namespace testing_session;
using testing_transport::runUntil;

namespace {

// One progress report. Values from 0 up are percentages; a negative value ends the transfer, -2
// for success and -1 for failure, with the reason in the text.
struct Step {
  std::string text;
  int value;
  bool operator==(Step const& o) const { return text == o.text && value == o.value; }
};

// Lets a failed comparison print the steps in the form in which the tables write them.
std::ostream& operator<<(std::ostream& os, Step const& s) {
  return os << "{\"" << s.text << "\", " << s.value << "}";
}

using testing_text::hex;

std::string unhex(std::string const& text) {
  std::string out;
  // Takes two digits at a time; a single digit left at the end is dropped, and stoi throws if a
  // pair does not start with a hex digit.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += char(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

class FileTransferPeerTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may rely on a session that
  // has reached state 2.
  void SetUp() override {
    ASSERT_TRUE(peer.ready());
    peer.connect();
    ASSERT_TRUE(peer.runUntilState(2));
  }

  // Starts a transfer that records its progress; the test keeps the reference.
  ref_ptr<QenFileTrans> start(std::string const& local, std::string const& remote, bool download,
                              vector<uint32_t> const& prefix = vector<uint32_t>()) {
    // The steps of an earlier transfer have to go first: runUntilEnded looks at the last step and
    // would take an old "done" for the end of the new transfer. The callback writes into the
    // fixture, so the transfer must not outlive it.
    steps.clear();
    return new QenFileTrans(
        peer.session->messenger(), string(local.c_str()), string(remote.c_str()), download,
        [this](string const& text, int value) {
          steps.push_back({text.c_str(), value});
        },
        prefix);
  }
  bool runUntilEnded() {
    return runUntil([&] { return !steps.empty() && steps.back().value < 0; });
  }
  void putFile(std::string const& path, std::string const& bytes) {
    // The contents travel as hex so that any byte fits into the JSON text. A failed ASSERT returns
    // from this helper only; the calling test goes on with the failure recorded.
    ASSERT_TRUE(peer.control("{\"op\": \"put_file\", \"path\": \"" + path + "\", \"data\": {\"hex\": \"" +
                             hex(bytes) + "\"}}"));
  }
  // The stored file, or "(none)".
  std::string storedFile(std::string const& path) {
    std::string answer = peer.controlAnswer("{\"op\": \"get_file\", \"path\": \"" + path + "\"}");
    // The key is matched with its exact spacing. An empty stored file gives an empty string, which
    // stays distinct from a missing one.
    std::string const key = "\"hex\": \"";
    size_t at = answer.find(key);
    if (at == std::string::npos)
      return "(none)";
    at += key.size();
    return unhex(answer.substr(at, answer.find('"', at) - at));
  }
  // The chunks of the latest upload of a path: "<length><L when last>" each.
  std::vector<std::string> chunks(std::string const& path) {
    std::string answer = peer.controlAnswer("{\"op\": \"file_chunks\", \"path\": \"" + path + "\"}");
    std::vector<std::string> out;
    // Each "[<digits>, true]" or "[<digits>, false]" in the answer.
    for (size_t at = answer.find('['); at != std::string::npos; at = answer.find('[', at + 1)) {
      // With [[4096, false], [1808, true]] the outer bracket has no digit after it and is skipped;
      // the inner ones give "4096" and "1808L".
      size_t end = answer.find_first_not_of("0123456789", at + 1);
      if (end == std::string::npos || end == at + 1)
        continue;
      std::string length = answer.substr(at + 1, end - at - 1);
      if (answer.compare(end, 7, ", true]") == 0)
        out.push_back(length + "L");
      else if (answer.compare(end, 8, ", false]") == 0)
        out.push_back(length);
    }
    return out;
  }
  std::string handles() { return peer.controlAnswer("{\"op\": \"file_handles\"}"); }
  // The requests of one command the server's own store received, in order.
  std::vector<std::string> storeRequests(uint32_t command) {
    std::vector<std::string> out;
    std::string const field = "SYS_CMD=" + std::to_string(command);
    for (auto const& line : peer.incoming()) {
      size_t at = line.find(field);
      // The character after the number must end the field, or command 4 would also match 40. The
      // full start of the address leaves out requests to a store behind a path prefix, whose
      // address merely ends in 72, 1.
      if (line.find("SYS_TO=[72, 1]") != std::string::npos && at != std::string::npos &&
          (line[at + field.size()] == ';' || line[at + field.size()] == '}'))
        out.push_back(line);
    }
    return out;
  }
  // The count runs over all the peer has recorded, so a test with several transfers has to
  // subtract the count it started from.
  int storeSaw(uint32_t command) { return int(storeRequests(command).size()); }
  // The handle of every read the server's own store received, in order.
  std::vector<std::string> readHandles() {
    std::vector<std::string> out;
    for (auto const& line : storeRequests(QenFileTrans::CMD_READ)) {
      size_t at = line.find("STD_ID=");
      if (at == std::string::npos)
        continue;
      // Skips the seven characters of "STD_ID=" to reach the first digit.
      at += 7;
      out.push_back(line.substr(at, line.find_first_not_of("0123456789", at) - at));
    }
    return out;
  }
  // Counts lines, not occurrences, and matches any substring, so the text passed has to be
  // specific enough.
  int serverSaw(std::string const& text) {
    int n = 0;
    for (auto const& line : peer.incoming())
      n += line.find(text) != std::string::npos;
    return n;
  }
  // Names in a directory (partial downloads included).
  std::vector<std::string> namesIn(std::string const& dir) {
    // The order of the entries is unspecified, so callers compare a count or a single name.
    std::vector<std::string> out;
    for (auto const& e : std::filesystem::directory_iterator(dir))
      out.push_back(e.path().filename());
    return out;
  }

  SessionPeer peer;
  ScratchDir dir;
  std::vector<Step> steps;
};

TEST_F(FileTransferPeerTest, UploadChunkTable) {
  // A chunk holds up to 4096 bytes and percentages are rounded down: of 10000 bytes, 4096 give 40
  // and 8192 give 81. When the size is a multiple of 4096 an empty chunk marked last ends the
  // file, without a report of its own. An empty file still sends that one chunk and reports 100%.
  struct {
    size_t size;
    std::vector<std::string> chunks;
    std::vector<Step> steps;
  } const cases[] = {
      {10000, {"4096", "4096", "1808L"}, {{"40%", 40}, {"81%", 81}, {"100%", 100}, {"done", -2}}},
      {8192, {"4096", "4096", "0L"}, {{"50%", 50}, {"100%", 100}, {"done", -2}}},
      {4096, {"4096", "0L"}, {{"100%", 100}, {"done", -2}}},
      {1, {"1L"}, {{"100%", 100}, {"done", -2}}},
      {0, {"0L"}, {{"100%", 100}, {"done", -2}}},
  };
  for (auto const& c : cases) {
    std::string name = "up-" + std::to_string(c.size);
    // The size also seeds the pattern, so the files differ in more than length and a mix-up
    // between rows would show.
    std::string bytes = patternBytes(c.size, unsigned(c.size));
    writeFile(dir / name, bytes);
    ref_ptr<QenFileTrans> t = start(dir / name, "/store/" + name, false);
    ASSERT_TRUE(runUntilEnded()) << c.size;
    EXPECT_EQ(steps, c.steps) << c.size;
    EXPECT_EQ(chunks("/store/" + name), c.chunks) << c.size;
    // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary bytes.
    EXPECT_TRUE(storedFile("/store/" + name) == bytes) << c.size;
    EXPECT_EQ(readFile(dir / name), bytes);
  }
  EXPECT_NE(handles().find("\"open\": []"), std::string::npos) << handles();
}

TEST_F(FileTransferPeerTest, DownloadsAreByteExactPrivateAndLeaveTheFreedHandleAlone) {
  // Unlike an upload, a download reports no 100%: the chunk that completes the file leads straight
  // to "done". So 8192 bytes give 50% and the end, and an empty file gives the end alone.
  struct {
    size_t size;
    std::vector<Step> steps;
  } const cases[] = {
      {10000, {{"40%", 40}, {"81%", 81}, {"done", -2}}},
      {8192, {{"50%", 50}, {"done", -2}}},
      {0, {{"done", -2}}},
      {30000, {}},  // the control channel carries at most 64 KiB of hex per line
  };
  for (auto const& c : cases) {
    std::string name = "down-" + std::to_string(c.size);
    std::string bytes = patternBytes(c.size, unsigned(c.size) + 7);
    putFile("/store/" + name, bytes);
    ref_ptr<QenFileTrans> t = start(dir / name, "/store/" + name, true);
    ASSERT_TRUE(runUntilEnded()) << c.size;
    // The row without steps is checked for its contents and its final report only.
    if (!c.steps.empty()) {
      EXPECT_EQ(steps, c.steps) << c.size;
    }
    EXPECT_EQ(steps.back(), (Step{"done", -2}));
    EXPECT_TRUE(readFile(dir / name) == bytes) << c.size;
    struct stat st;
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    // The finished file is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The last chunk freed the handle at the store; no close follows it.
    ASSERT_TRUE(peer.settle());
    // The count covers all downloads so far, so not one of them may have sent a close.
    EXPECT_EQ(storeSaw(QenFileTrans::CMD_CLOSE), 0) << c.size;
  }
  // One file for each row and nothing else: no partial file stayed behind.
  EXPECT_EQ(namesIn(dir.dir()).size(), 4u);
  EXPECT_NE(handles().find("\"open\": []"), std::string::npos) << handles();
}

// The store frees a download's handle with the chunk that ends the file and gives its number to
// the next open: only a download that ends before that chunk owes a close, and a close sent
// after it ends whichever transfer holds the number by then.
TEST_F(FileTransferPeerTest, OnlyADownloadEndedBeforeItsLastChunkClosesItsHandle) {
  putFile("/store/second", patternBytes(10000, 3));
  struct {
    char const* what;
    size_t size;
    bool releaseAtFirstReport;  // the progress callback releases the download
    bool second;  // another download opens while the reply with the first one's last chunk is held
    int closes;
    std::vector<Step> steps;
  } const cases[] = {
      {"to its end", 10000, false, false, 0, {{"40%", 40}, {"81%", 81}, {"done", -2}}},
      {"empty, to its end", 0, false, false, 0, {{"done", -2}}},
      {"cancelled half-way", 10000, true, false, 1, {{"40%", 40}}},
      {"a second download given the freed number", 3000, false, true, 0, {{"done", -2}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's index in the table makes the names unique; it works because c is a reference into
    // the array, not a copy.
    std::string name = "end-" + std::to_string(&c - cases);
    std::string bytes = patternBytes(c.size, unsigned(c.size) + 1);
    putFile("/store/" + name, bytes);
    // Both counts grow over all rows, so each row measures from its own start.
    int closesBefore = storeSaw(QenFileTrans::CMD_CLOSE);
    int readsBefore = storeSaw(QenFileTrans::CMD_READ);
    if (c.second) {
      // Two read replies are held: the one with the whole 3000-byte file, and the first one of the
      // second download. The first download thus does not know yet that its handle is free.
      ASSERT_TRUE(peer.control("{\"op\": \"hold\", \"cmd\": 4, \"path\": [72, 1], \"count\": 2}"));
    }
    // Declared before the transfer is made because the callback captures it by reference to
    // release it.
    ref_ptr<QenFileTrans> t;
    steps.clear();
    t = new QenFileTrans(peer.session->messenger(), string((dir / name).c_str()),
                         string(("/store/" + name).c_str()), true, [&](string const& text, int value) {
                           steps.push_back({text.c_str(), value});
                           if (c.releaseAtFirstReport)
                             t = nullptr;
                         });
    std::vector<Step> secondSteps;
    ref_ptr<QenFileTrans> second;
    if (c.second) {
      // The first download's only read has been answered with the end of the file (the reply
      // held): its handle is free when the second one opens.
      ASSERT_TRUE(runUntil([&] { return storeSaw(QenFileTrans::CMD_READ) == readsBefore + 1; }));
      second = new QenFileTrans(peer.session->messenger(), string((dir / "second").c_str()), "/store/second",
                                true, [&](string const& text, int value) {
                                  secondSteps.push_back({text.c_str(), value});
                                });
      // The second download has opened and sent its first read while the first one still waits for
      // its reply.
      ASSERT_TRUE(runUntil([&] { return storeSaw(QenFileTrans::CMD_READ) == readsBefore + 2; }));
      std::vector<std::string> reads = readHandles();
      ASSERT_EQ(reads.size(), size_t(readsBefore + 2));
      // Equal handles in the last two reads prove that the number was reused. Without this the row
      // would pass even if the first download sent a wrong close.
      EXPECT_EQ(reads[reads.size() - 1], reads[reads.size() - 2])
          << "the second download has the freed number";
      // Now the first download gets its last chunk and ends. A close from it at this point would
      // hit the second download's handle, and the second could not finish with the steps and bytes
      // checked here.
      ASSERT_TRUE(peer.control("{\"op\": \"release\"}"));
      ASSERT_TRUE(runUntil([&] { return !secondSteps.empty() && secondSteps.back().value < 0; }));
      EXPECT_EQ(secondSteps, (std::vector<Step>{{"40%", 40}, {"81%", 81}, {"done", -2}}));
      EXPECT_TRUE(readFile(dir / "second") == patternBytes(10000, 3));
    }
    // A download released by its callback never reports an end, so for that row the cleared
    // reference is what to wait for.
    ASSERT_TRUE(
        runUntil([&] { return c.releaseAtFirstReport ? !t : !steps.empty() && steps.back().value < 0; }));
    EXPECT_EQ(steps, c.steps);
    // A completed row must have its file; the cancelled one, whose last step is 40, must have left
    // none.
    if (c.steps.back().value == -2) {
      EXPECT_TRUE(readFile(dir / name) == bytes);
    } else {
      EXPECT_FALSE(exists(dir / name));
    }
    // A close that should not have been sent could still be on its way, so the traffic has to
    // settle before the count.
    ASSERT_TRUE(peer.settle());
    EXPECT_EQ(storeSaw(QenFileTrans::CMD_CLOSE) - closesBefore, c.closes);
    EXPECT_NE(handles().find("\"open\": []"), std::string::npos) << handles();
    t = nullptr;
    second = nullptr;
  }
}

TEST_F(FileTransferPeerTest, ReleasingADownloadClosesTheRemoteFileAndDeletesThePartialFile) {
  putFile("/store/big", patternBytes(30000));
  // Holding the read replies stops the download at a known point: the remote file is open and the
  // partial file exists, but no data has arrived.
  ASSERT_TRUE(peer.control("{\"op\": \"hold\", \"cmd\": 4, \"path\": [72, 1], \"count\": -1}"));
  ref_ptr<QenFileTrans> t = start(dir / "big", "/store/big", true);
  ASSERT_TRUE(peer.runUntilServerSaw("SYS_CMD=4"));
  EXPECT_EQ(namesIn(dir.dir()).size(), 1u);  // the partial file
  // Dropping the last reference is the whole cancellation; the transfer has no separate call for
  // it here.
  t = nullptr;
  ASSERT_TRUE(peer.runUntilServerSaw("SYS_CMD=5"));
  EXPECT_EQ(namesIn(dir.dir()), std::vector<std::string>{});
  // A released transfer reports nothing, not even a failure, so its owner must not wait for a
  // final step.
  EXPECT_TRUE(steps.empty());
}

TEST_F(FileTransferPeerTest, ACallbackMayReleaseItsTransfer) {
  putFile("/store/f", patternBytes(20000));
  ref_ptr<QenFileTrans> t;
  t = new QenFileTrans(peer.session->messenger(), string((dir / "f").c_str()), "/store/f", true,
                       [&](string const& text, int value) {
                         // The step is stored first, because clearing t drops the only reference
                         // the test holds while the transfer is still inside its own report. The
                         // transfer has to cope with losing its owner at that point.
                         steps.push_back({text.c_str(), value});
                         t = nullptr;
                       });
  ASSERT_TRUE(runUntil([&] { return !steps.empty(); }));
  ASSERT_TRUE(peer.runUntilServerSaw("SYS_CMD=5"));
  // 4096 of 20000 bytes are 20.48 percent, reported as 20. No second step may follow, since the
  // callback's owner is gone.
  EXPECT_EQ(steps, (std::vector<Step>{{"20%", 20}}));
  EXPECT_FALSE(exists(dir / "f"));
}

TEST_F(FileTransferPeerTest, FailuresLeaveNothingHalfWritten) {
  // Serves as the source of the refused upload and as the one name that may be in the directory
  // after each row.
  writeFile(dir / "keep.bin", "local data");
  putFile("/store/lies", patternBytes(9000));
  // Set ahead of the loop for the first row, the upload whose open is refused with this text.
  ASSERT_TRUE(
      peer.control("{\"op\": \"error\", \"cmd\": 1, \"path\": [72, 1], \"errno\": \"ERROR_FAILED\", "
                   "\"errstr\": \"disk full\"}"));
  struct {
    char const* what;
    std::string local;
    char const* remote;
    bool download;
    char const* fault;  // a file_faults request for /store/lies, or null
    char const* text;
  } const cases[] = {
      {"refused upload open", dir / "keep.bin", "/store/x", false, nullptr, "disk full"},
      {"missing remote file", dir / "missing", "/store/none", true, nullptr, "no such file"},
      {"no local directory", dir / "no/such/dir/f", "/store/lies", true, nullptr,
       "could not open file for writing"},
      {"no local file", dir / "absent", "/store/x", false, nullptr, "could not open file for reading"},
      {"more than announced", dir / "lies", "/store/lies", true, "\"skew\": -100",
       "server sent more data than announced"},
      {"less than announced", dir / "lies", "/store/lies", true, "\"skew\": 100",
       "server sent less data than announced"},
      {"longer chunks", dir / "lies", "/store/lies", true, "\"extra\": 10",
       "server sent more data than announced"},
  };
  for (auto const& c : cases) {
    if (c.fault) {
      ASSERT_TRUE(
          peer.control(std::string("{\"op\": \"file_faults\", \"path\": \"/store/lies\", ") + c.fault + "}"));
    }
    ref_ptr<QenFileTrans> t = start(c.local, c.remote, c.download);
    ASSERT_TRUE(runUntilEnded()) << c.what;
    EXPECT_EQ(steps.back().value, -1) << c.what;
    // The expected text may be part of a longer message, so it is searched for and not compared
    // whole.
    EXPECT_NE(steps.back().text.find(c.text), std::string::npos) << c.what << ": " << steps.back().text;
    // A request without fault fields clears the faults; otherwise the skew of one row would still
    // act in the next and hide what that row is about.
    ASSERT_TRUE(peer.control("{\"op\": \"file_faults\", \"path\": \"/store/lies\"}"));
    // Neither a partial file nor a finished one may remain, even where data had already arrived
    // before the sizes were found not to match.
    EXPECT_EQ(namesIn(dir.dir()), std::vector<std::string>{"keep.bin"}) << c.what;
  }
  EXPECT_EQ(readFile(dir / "keep.bin"), "local data");
  // Every download that got a handle closed it.
  ASSERT_TRUE(runUntil([&] { return handles().find("\"open\": []") != std::string::npos; })) << handles();
}

TEST_F(FileTransferPeerTest, APathPrefixAddressesAnotherStore) {
  writeFile(dir / "cfg", "x");
  ref_ptr<QenFileTrans> t = start(dir / "cfg", "/flash/cfg", false, vector<uint32_t>{103, 78, 5});
  // The prefix goes in front of the store's usual address 72, 1 and does not replace it.
  EXPECT_EQ(t->destination(), (vector<uint32_t>{103, 78, 5, 72, 1}));
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(steps.back().value, -1);
  // Exactly one message went to that address: after the failed open the upload sends neither data
  // nor a close.
  EXPECT_EQ(serverSaw("SYS_TO=[103, 78, 5, 72, 1]"), 1);
  EXPECT_EQ(readFile(dir / "cfg"), "x");
}

}  // namespace
