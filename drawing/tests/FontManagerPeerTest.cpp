// The font manager over the test server's font files (file type 12): it waits for the file cache
// to become hot, lists the families of exactly those files, follows an added file, and leaves
// the session's font-manager slot with the connection.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "common/files/FileOperator.h"
#include "common/tests/SessionPeer.h"
#include "drawing/FontManager.h"
#include "runtime/tests/ShellWord.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

// The test server's sample network with the three font files in its file store (their bytes
// are too long for a control request).
std::vector<std::string> storeWithFonts(std::string const& path) {
  std::string script =
      "import json,sys; d=json.load(open(sys.argv[1])); d.setdefault('files', {}); "
      "[d['files'].__setitem__('/zorv/files/' + n, {'hex': open(sys.argv[3] + n, 'rb').read().hex()}) "
      "for n in ('DejaVuSans.ttf', 'DejaVuSans-Bold.ttf', 'DejaVuSansMono.ttf')]; "
      "json.dump(d, open(sys.argv[2], 'w'))";
  auto made = testing_files::runCommand(
      "python3 -c \"" + script + "\" " +
      testing_shell::shellWord(std::string(ZORV_SOURCE_DIR) + "/tools/testpeer/data/sample-network.json") +
      " " + testing_shell::shellWord(path) + " " + testing_shell::shellWord(drawing_testing::dejavuDir));
  EXPECT_EQ(made.status, 0) << made.output;
  return {"--store", path};
}

class FontManagerPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peerStore.emplace(storeWithFonts(scratch / "store.json"));
    SessionPeer& peer = *peerStore;
    ASSERT_TRUE(peer.ready());
    peer.connect();
    ASSERT_TRUE(peer.runUntilState(2));
    files = new FileOperator(peer.session);
    ASSERT_TRUE(files->fileMirror());
    ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  }
  void TearDown() override {
    fonts = nullptr;
    files = nullptr;
    peerStore.reset();
  }

  // A "File" object of type 12 for a font file of the store; its id.
  uint32_t addFont(std::string const& fileName) {
    SessionPeer& peer = *peerStore;
    std::string answer =
        peer.controlAnswer(R"({"op": "add", "object": {"type": "File", "name": ")" + fileName +
                           R"(", "fields": {"fullName": ")" + fileName + R"(", "type": 12}}})");
    std::string const key = "\"id\": ";
    size_t at = answer.find(key);
    while (at != std::string::npos && !std::isdigit(static_cast<unsigned char>(answer[at + key.size()])))
      at = answer.find(key, at + 1);
    EXPECT_NE(at, std::string::npos) << answer;
    uint32_t id = at == std::string::npos ? 0 : uint32_t(std::stoul(answer.substr(at + key.size())));
    EXPECT_TRUE(runUntil([&] { return files->fileMirror()->find(id) != nullptr; }));
    return id;
  }
  std::string familyLine() {
    std::string out;
    IEnum* all = fonts->getFamilies();
    for (BaseObject* e = all->next(nullptr); e; e = all->next(e))
      out += std::to_string(e->getId()) + " " + std::to_string(static_cast<FontFamily*>(e)->styles) + " " +
             e->name().c_str() + ";";
    return out;
  }

  drawing_testing::ScratchDir scratch;
  std::optional<SessionPeer> peerStore;
  ref_ptr<FileOperator> files;
  ref_ptr<FontManager> fonts;
};

TEST_F(FontManagerPeerTest, LoadsTheServerFontsThenFollowsAnAddedFile) {
  SessionPeer& peer = *peerStore;
  uint32_t sans = addFont("DejaVuSans.ttf");
  addFont("DejaVuSans-Bold.ttf");
  fonts = createFontManager(peer.session, files);
  peer.session->setFontManager(fonts);
  EXPECT_EQ(getFontManager(peer.session), fonts.get());

  int ready = 0;
  ref_ptr<IBase> subscription = fonts->subscribe([&] { ++ready; });
  ASSERT_TRUE(runUntil([&] { return ready > 0; }));
  EXPECT_TRUE(fonts->loaded());
  EXPECT_EQ(familyLine(), "1 3 DejaVu Sans;");
  EXPECT_TRUE(fonts->getFileFace(sans));
  EXPECT_FALSE(fonts->getFileFace(999999));

  EXPECT_EQ(fonts->filesParsed(), 2u);

  // A third file: its family joins the list, the known family keeps its id.
  int before = ready;
  addFont("DejaVuSansMono.ttf");
  ASSERT_TRUE(runUntil([&] { return familyLine() == "1 3 DejaVu Sans;2 1 DejaVu Sans Mono;"; }))
      << familyLine();
  EXPECT_GT(ready, before);
  // Files listed one after another are each parsed once, not all of them again for each.
  for (int i = 0; i < 3; ++i) {
    int heard = ready;
    addFont("DejaVuSans.ttf");
    ASSERT_TRUE(runUntil([&] { return ready > heard; }));
  }
  EXPECT_EQ(fonts->filesParsed(), 6u);
  EXPECT_EQ(familyLine(), "1 3 DejaVu Sans;2 1 DejaVu Sans Mono;");

  // The slot goes with the connection.
  peer.session->disconnect();
  EXPECT_EQ(getFontManager(peer.session), nullptr);
}

}  // namespace
