// The MIB and file views against the test server: their registrations, the node tree, the OID
// chooser's clicks inside and outside, the OID field's choices (append zero, a missing and a
// cyclic parent), and the image preview over good and hostile files.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/files/FileListView.h"
#include "client/files/FileSettingsDialog.h"
#include "client/files/ImageFileField.h"
#include "client/files/ImagePreview.h"
#include "client/files/SoundFileField.h"
#include "client/mib/MibViews.h"
#include "client/mib/OidField.h"
#include "client/mib/OidTree.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/tests/views/ViewsFrameTest.h"
#include "client/views/Registrations.h"
#include "common/files/FileOperator.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableRow.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "platform/WinInput.h"
#include "platform/headless/Headless.h"
#include "support/ClientPeer.h"

namespace mibviewstest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

// Drives the MIB and file views against a test server. Objects are added as JSON through the
// peer's control channel, reach the session's mirrors some time later, and the views, fields and
// dialogs read them from there. A test therefore adds its objects, waits with runUntil until a
// mirror or a table row shows them, and only then acts on them. Tests that need file contents also
// install a FileOperator on the session, wait for its mirror to be fresh, and take it off the
// session at the end.
std::string hexOf(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps c >> 4 within 0 to 15. With a signed char the byte 0x89 would be
  // negative and index before the table; here it gives "89".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class MibViewsTest : public ViewsFrameTest {
 protected:
  void SetUp() override { startFrame("mibs", 600, 400); }
  // Adds an object through the control channel; its id.
  uint32_t add(std::string const& json) {
    std::string answer = p.peer->controlAnswer(R"({"op": "add", "object": )" + json + "}");
    size_t at = answer.find("\"id\": ");
    EXPECT_NE(at, std::string::npos) << answer;
    // The number starts six characters after the match, past the quoted key, the colon and the
    // space; stoul stops at the first character that is not a digit. A failed add returns 0 with
    // the test already marked as failed.
    return at == std::string::npos ? 0u : uint32_t(std::stoul(answer.substr(at + 6)));
  }
  // The name and dense name go into the JSON without escaping, so they must not hold quotes or
  // backslashes.
  uint32_t node(char const* name, uint32_t parent, uint32_t oid, char const* dense, uint32_t denseParent,
                uint32_t type = 3) {
    return add(std::string(R"({"type": "Mib Node", "name": ")") + name + R"(", "fields": {"parentID": )" +
               std::to_string(parent) + R"(, "oid": )" + std::to_string(oid) + R"(, "denseName": ")" + dense +
               R"(", "denseParentID": )" + std::to_string(denseParent) + R"(, "type": )" +
               std::to_string(type) + "}}");
  }
  AMirror* nodes() { return p.session->getMirror<MibNode>(); }
  // iso 1 / org 3 / dod 6 / internet 1, two nodes parented on each other and one under a missing
  // parent; the ids in that order.
  std::vector<uint32_t> sampleTree() {
    // Tests pick nodes by position: 2 is dod, 3 internet, 4 and 5 the two nodes of the cycle, 6
    // the one under a missing parent.
    std::vector<uint32_t> ids;
    ids.push_back(node("iso", none, 1, "iso", none));
    ids.push_back(node("org", ids[0], 3, "", none));
    ids.push_back(node("dod", ids[1], 6, "dod", ids[0]));
    ids.push_back(node("internet", ids[2], 1, "internet", ids[2]));
    // The id of b is not known yet, so a starts with parent 0 and is edited once b exists. That
    // edit closes the cycle.
    uint32_t a = node("a", 0, 7, "a", none);
    uint32_t b = node("b", a, 8, "b", none);
    EXPECT_TRUE(p.set(a, "{\"fields\": {\"parentID\": " + std::to_string(b) + "}}"));
    ids.push_back(a);
    ids.push_back(b);
    ids.push_back(node("lost", 0x7FFF0000, 4, "lost", none));
    AMirror* mirror = nodes();
    // Waits for the last node added and for the edit of a. Without the second condition a test
    // could still see a with parent 0 and no cycle.
    EXPECT_TRUE(runUntil([&] {
      auto* n = static_cast<MibNode*>(mirror->find(a));
      return mirror->find(ids.back()) && n && n->parentID == b;
    }));
    return ids;
  }

  // Stands for "no parent" in the nodes and for "no file chosen" in the image field test.
  static constexpr uint32_t none = 0xFFFFFFFF;
};

TEST_F(MibViewsTest, RegisteredViewsAndSettingsWindows) {
  struct Case {
    char const* type;
    bool listed;
    // The lambdas below capture nothing, so they convert to this plain function pointer.
    bool (*is)(IPanel*);
  } const cases[] = {
      {"Mib Node", true, [](IPanel* v) { return dynamic_cast<MibNodeView*>(v) != nullptr; }},
      {"Mib Module", false, [](IPanel* v) { return dynamic_cast<MibModuleView*>(v) != nullptr; }},
      {"File", true, [](IPanel* v) { return dynamic_cast<FileView*>(v) != nullptr; }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    ref_ptr<ObjectList> collection = new ObjectList;
    collection->type = c.type;
    ref_ptr<IPanel> view = ViewRegistry::instance()->createView(p.session, frame_, collection);
    ASSERT_TRUE(view);
    EXPECT_TRUE(c.is(view));
    EXPECT_EQ(ViewRegistry::instance()->isListed(c.type), c.listed);
    // The first letter F picks "Files"; of the other two types only "Mib Node" is listed, which
    // tells "Mibs" from "Mib Modules".
    EXPECT_EQ(view->getTitle(), c.type[0] == 'F' ? "Files" : c.listed ? "Mibs" : "Mib Modules");
  }
  EXPECT_TRUE(findSettingsWindow("Mib Node"));
  EXPECT_TRUE(findSettingsWindow("File"));
  EXPECT_FALSE(findSettingsWindow("Mib Module"));
}

TEST_F(MibViewsTest, SettingsWindowsOfNodesAndFiles) {
  std::vector<uint32_t> ids = sampleTree();
  ref_ptr<FileOperator> files = new FileOperator(p.session);
  p.session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  uint32_t picture = add(R"({"type": "File", "name": "p.png", "fields": {"fullName": "p.png", "type": 1}})");
  uint32_t font = add(R"({"type": "File", "name": "f.ttf", "fields": {"fullName": "f.ttf", "type": 12}})");
  uint32_t sound = add(R"({"type": "File", "name": "s.wav", "fields": {"fullName": "s.wav", "type": 2}})");
  uint32_t other = add(R"({"type": "File", "name": "x.log", "fields": {"fullName": "x.log", "type": 5}})");
  AMirror* fileMirror = files->fileMirror();
  // Only the last object added is awaited; the three before it are taken to have arrived with it.
  ASSERT_TRUE(runUntil([&] { return fileMirror->find(other) != nullptr; }));
  // Dialogs get a filled copy wrapped in an array, not the mirror's own object. The id is set
  // separately after the copy, so it does not depend on what copyObject transfers. The object must
  // already be in the mirror.
  auto copyOf = [](AMirror* mirror, uint32_t id) {
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, mirror->find(id));
    copy->setId(id);
    return ref_ptr<ObjectArray>(new ObjectArray(copy));
  };
  {
    ref_ptr<MibNodeSettingsDialog> node =
        new MibNodeSettingsDialog(frame_, p.session, nodes(), copyOf(nodes(), ids[3]));
    ASSERT_TRUE(node->form());
    node->close();
  }
  // The file's type decides which extra part the dialog has: 1 an image preview, 12 a font
  // preview, 2 a sound field, and 5 none of them.
  struct Case {
    uint32_t id;
    bool image, font, sound;
  } const cases[] = {{picture, true, false, false},
                     {font, false, true, false},
                     {sound, false, false, true},
                     {other, false, false, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.id);
    ref_ptr<FileSettingsDialog> dialog =
        new FileSettingsDialog(frame_, p.session, fileMirror, copyOf(fileMirror, c.id));
    EXPECT_EQ(dialog->imagePreview() != nullptr, c.image);
    EXPECT_EQ(dialog->fontPreview() != nullptr, c.font);
    EXPECT_EQ(dialog->soundField() != nullptr, c.sound);
    dialog->close();
  }
  // Lets whatever the closed dialogs left queued run while the session still has its file
  // operator.
  platform::pumpUntilIdle();
  p.session->setFileOperator(nullptr);
}

TEST_F(MibViewsTest, AKindListShowsADirectoryOnceItHoldsAFileOfTheKind) {
  // The 1 is the kind of file to list, the same number the picture below carries as its type.
  ref_ptr<FileListView> list = new FileListView(p.session, frame_, 1, nullptr);
  frame_->setCenter(static_cast<IPanel*>(list.get()));
  frame_->getWindow()->layout();
  platform::pumpUntilIdle();
  uint32_t dir = add(R"({"type": "File", "name": "pics", "fields": {"fullName": "pics", "type": 11}})");
  AMirror* files = p.session->getMirror<File>();
  ASSERT_TRUE(runUntil([&] { return files->find(dir) != nullptr; }));
  Table* table = list->table();
  // Without this the row could be missing merely because the view had not yet handled the new
  // directory, and the check below would prove nothing.
  platform::pumpUntilIdle();
  EXPECT_FALSE(table->findRow(dir)) << "no picture in it yet";
  uint32_t picture = add(
      R"({"type": "File", "name": "a.png", "fields": {"fullName": "pics/a.png", "type": 1, "parentID": )" +
      std::to_string(dir) + "}}");
  // The directory was not touched in between; the arrival of a picture with its id as parentID is
  // what brings its row in.
  ASSERT_TRUE(runUntil([&] { return table->findRow(dir) && table->findRow(picture); }));
  EXPECT_EQ(table->findRow(picture)->parent, table->findRow(dir));
  frame_->setCenter(nullptr);
}

TEST_F(MibViewsTest, TheNodeTreeNestsByParent) {
  std::vector<uint32_t> ids = sampleTree();
  ref_ptr<MibNodeListView> list = new MibNodeListView(p.session, frame_, nullptr);
  frame_->setCenter(static_cast<IPanel*>(list.get()));
  platform::pumpUntilIdle();
  Table* table = list->table();
  ASSERT_TRUE(table);
  ASSERT_TRUE(runUntil([&] { return table->findRow(ids[3]) != nullptr; }));
  // Internet lies three steps below iso, by way of dod and org. Org counts here although it has no
  // dense name, since this tree follows parentID.
  EXPECT_EQ(table->findRow(ids[3])->depth(), 3);
  EXPECT_EQ(table->findRow(ids[0])->depth(), 0);
  EXPECT_TRUE(table->findRow(ids[4]) && table->findRow(ids[5])) << "a cycle still shows its rows";
  EXPECT_EQ(list->featureFlags(), 4u);
  frame_->setCenter(nullptr);
}

// Nodes 4 and 5 are on the cycle and 6 has a missing parent, so no OID can be built for them and
// the field must keep what it had. For iso with append zero, the path 1 becomes 1.0.
TEST_F(MibViewsTest, OidFieldChoices) {
  std::vector<uint32_t> ids = sampleTree();
  struct Case {
    uint32_t node;
    bool appendZero;
    char const* oid;  // null: the value stays
  } const cases[] = {
      {ids[3], false, "1.3.6.1"}, {ids[3], true, "1.3.6.1.0"}, {ids[0], true, "1.0"},
      {ids[4], false, nullptr},   {ids[5], true, nullptr},     {ids[6], false, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.node);
    // The starting value matches none of the expected results, so a kept value cannot be mistaken
    // for a chosen one. The field holds the address of this variable, which has to outlive it.
    Oid variable("1.2.3");
    ref_ptr<OidField> field = createOidField("Oid", &variable, p.session, c.appendZero);
    ref_ptr<IBase> label = field->createLabel(frame_->getWindow());
    ASSERT_TRUE(field->createWidget(frame_->getWindow(), label));
    // Brings 1.2.3 from the variable into the field; the choice is then made in the field and goes
    // back to the variable with store().
    field->load();
    string before = field->text();
    field->choose(static_cast<MibNode*>(nodes()->find(c.node)));
    if (c.oid) {
      EXPECT_EQ(std::string(field->value().toString().c_str()), c.oid);
      EXPECT_TRUE(field->isChanged());
      field->store();
      EXPECT_EQ(std::string(variable.toString().c_str()), c.oid);
    } else {
      EXPECT_EQ(std::string(field->value().toString().c_str()), "1.2.3");
      // The shown text is compared as well as the value, since a refused choice must not leave its
      // own text behind.
      EXPECT_EQ(field->text(), before);
      EXPECT_FALSE(field->isChanged());
    }
  }
}

TEST_F(MibViewsTest, ChooserClicksInsideAndOutside) {
  std::vector<uint32_t> ids = sampleTree();
  struct Case {
    bool onRow;
    std::vector<uint32_t> heard;
  } const cases[] = {{true, {ids[2]}}, {false, {}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.onRow ? "row" : "outside");
    // Declared before the tree because the listener keeps a reference to it; the vector is then
    // destroyed after the tree.
    std::vector<uint32_t> heard;
    // Puts the pointer at the same place for both cases before the popup opens.
    SetCursorPos(100, 100);
    ref_ptr<OidTree> tree =
        selectOid(frame_->getWindow(), p.session, [&heard](MibNode* n) { heard.push_back(n->getId()); });
    ASSERT_TRUE(tree);
    platform::pumpUntilIdle();
    Table* table = tree->table();
    ASSERT_TRUE(table);
    ASSERT_TRUE(runUntil([&] { return table->findRow(ids[2]) != nullptr; }));
    // In the node tree dod hangs under org; here it moves up to iso, because org is not offered.
    EXPECT_EQ(table->findRow(ids[2])->parent, table->findRow(ids[0])) << "under the dense parent";
    EXPECT_FALSE(table->findRow(ids[1])) << "no dense name, not offered";
    Window* popup = tree->popup()->getWindow();
    ASSERT_TRUE(popup && popup->isVisible());
    if (c.onRow) {
      // The click is fired straight at the table's event with the node as its object, so no mouse
      // position is involved. The event lives on the stack and is valid only during the call.
      TableEvent click(nodes()->find(ids[2]), 0, -1);
      table->clickEvent()->fire(&click);
    } else {
      // Moving the focus to the frame's window plays the click outside the popup.
      frame_->getWindow()->setFocus();
    }
    // The popup closes later, not inside the click: it must still be open right after the event
    // and go once messages are handled.
    EXPECT_TRUE(tree->isOpen());
    EXPECT_TRUE(runUntil([&] { return !tree->isOpen(); })) << "closed";
    // Compared after the closing, so a second or late call to the listener would show up too.
    EXPECT_EQ(heard, c.heard);
  }
}

TEST_F(MibViewsTest, ChoosersShareTheirTableState) {
  std::vector<uint32_t> ids = sampleTree();
  bool expanded = true;
  // The first round only sets a state. The second checks that it was carried over and flips it,
  // and the third checks the opposite state, so both expanded and collapsed are seen to survive.
  for (int round = 0; round < 3; ++round) {
    // An empty listener will do, as no row is chosen in this test.
    ref_ptr<OidTree> tree = selectOid(frame_->getWindow(), p.session, OidTree::Listener());
    ASSERT_TRUE(tree);
    Table* table = tree->table();
    ASSERT_TRUE(runUntil([&] { return table->findRow(ids[0]) != nullptr; }));
    TableRow* iso = table->findRow(ids[0]);
    if (round > 0) {
      EXPECT_EQ(iso->expanded, expanded) << "round " << round;
    }
    // Each round leaves the top row the other way.
    if (iso->expanded)
      table->collapse(iso);
    else
      table->expand(iso);
    // Read back from the row instead of being assumed, so the next round compares with what the
    // table really did.
    expanded = iso->expanded;
    tree->closeSoon();
    // The next chooser opens only after this one has closed, so the state passes from a finished
    // chooser to a new one.
    ASSERT_TRUE(runUntil([&] { return !tree->isOpen(); }));
  }
}

TEST_F(MibViewsTest, ImagePreviewOfGoodAndHostileFiles) {
  ref_ptr<FileOperator> files = new FileOperator(p.session);
  p.session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 100);
  cairo_t* cr = cairo_create(surface);
  // The same colour is looked for in the window's pixels further down; the two places must change
  // together.
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x80 / 255.0, 0xC0 / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png = ::testing::TempDir() + "mibviews-wide.png";
  ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  // Binary mode matters: a PNG holds line end bytes that a text read may translate on Windows. The
  // temporary file can go afterwards, since only its bytes are used.
  std::ifstream in(png, std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(png.c_str());
  // The length of 33 is needed because the data holds zero bytes; without it the string would end
  // at the first one, right after the eight byte signature. There is a header here but no picture
  // data.
  std::string huge =
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\0\0\x0a\x08\x02\0\0\0\0\0\0\0", 33);
  struct Case {
    char const* name;
    std::string data;
    // A size of 0, 0 marks data that must give no picture; the loop below branches on x.
    Point size;
  } const cases[] = {
      {"wide.png", good, {320, 100}},
      {"huge.png", huge, {0, 0}},
      {"cut.png", good.substr(0, good.size() / 2), {0, 0}},
      {"junk.png", "not a picture at all", {0, 0}},
      {"broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10'", {0, 0}},
      {"../../escape.png", good, {320, 100}},
  };
  ref_ptr<ImagePreview> preview = createImagePreview(frame_->getWindow(), files);
  ASSERT_TRUE(preview);
  preview->getWindow()->setRect(nullptr, Rect(0, 0, 162, 122), 0);
  EXPECT_EQ(std::string(preview->statusText().c_str()), "No image selected");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The contents are stored before the file object is added, so they are already there when the
    // preview asks for them. Name and path go into the JSON unescaped.
    EXPECT_TRUE(p.peer->control(std::string(R"({"op": "put_file", "path": "/zorv/files/)") + c.name +
                                R"(", "data": {"hex": ")" + hexOf(c.data) + R"("}})"));
    uint32_t id =
        add(std::string(R"({"type": "File", "name": ")") + c.name + R"(", "fields": {"fullName": ")" +
            c.name + R"(", "type": 1, "size": )" + std::to_string(c.data.size()) + "}}");
    ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(id) != nullptr; }));
    preview->setFile(static_cast<File*>(files->fileMirror()->find(id)));
    // Pending has to end for bad data as well; a preview that kept waiting would fail here.
    ASSERT_TRUE(runUntil([&] { return !preview->pending(); }));
    EXPECT_EQ(preview->imageSize().x, c.size.x);
    EXPECT_EQ(preview->imageSize().y, c.size.y);
    if (c.size.x) {
      // The window of 162 by 122 leaves 160 by 120 inside a border of one pixel. A picture of 320
      // by 100 is halved to 160 by 50, and the 70 spare rows are split evenly, so the top is 1 +
      // 35 = 36.
      Rect r = preview->imageRect();
      EXPECT_EQ(r.left, 1);
      EXPECT_EQ(r.top, 36);
      EXPECT_EQ(r.width(), 160);
      EXPECT_EQ(r.height(), 50);
      // The rendering comes from the picture helper after the size, and the preview shows it
      // when it arrives: nothing else repaints a preview that stands still.
      HWND shown = preview->getWindow()->getHandle();
      // The point 81, 61 is the middle of that rectangle: 1 + 80 across and 36 + 25 down.
      EXPECT_TRUE(runUntil([&] { return platform::headless::pixel(shown, 81, 61) == RGB(0x20, 0x80, 0xC0); }))
          << std::hex << platform::headless::pixel(shown, 81, 61);
      EXPECT_FALSE(preview->awaitingRendering());
    } else {
      EXPECT_EQ(std::string(preview->statusText().c_str()), "No preview");
    }
  }
  // The local copies stay in the operator's private directory.
  std::string dir = files->tempDirectoryPath().c_str();
  EXPECT_FALSE(dir.empty());
  EXPECT_FALSE(std::ifstream(dir + "/../escape.png").good());
  // A preview that goes while its file is pending hears nothing.
  uint32_t late =
      add(R"({"type": "File", "name": "late.png", "fields": {"fullName": "late.png", "type": 1}})");
  EXPECT_TRUE(p.peer->control(R"({"op": "put_file", "path": "/zorv/files/late.png", "data": {"hex": ")" +
                              hexOf(good) + R"("}})"));
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(late) != nullptr; }));
  ref_ptr<ImagePreview> gone = createImagePreview(frame_->getWindow(), files);
  gone->setFile(static_cast<File*>(files->fileMirror()->find(late)));
  // If the file were already loaded, destroying the preview below would not test anything.
  EXPECT_TRUE(gone->pending());
  // No messages are handled between setFile and here, so the reply can only come after the window
  // and the last local reference are gone.
  gone->getWindow()->destroy();
  gone = nullptr;
  // The surviving preview now loads the same file. Waiting for it gives the reply meant for the
  // lost one time to arrive, and shows that the operator still serves the file.
  preview->setFile(static_cast<File*>(files->fileMirror()->find(late)));
  ASSERT_TRUE(runUntil([&] { return !preview->pending(); }));
  EXPECT_EQ(preview->imageSize().x, 320);
  // The preview was created with the file operator, so it is released before the session lets go
  // of that operator.
  preview = nullptr;
  p.session->setFileOperator(nullptr);
}

TEST_F(MibViewsTest, ImageFileFieldPreviewsItsChoice) {
  ref_ptr<FileOperator> files = new FileOperator(p.session);
  p.session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  uint32_t picture = add(R"({"type": "File", "name": "p.png", "fields": {"fullName": "p.png", "type": 1}})");
  uint32_t sound = add(R"({"type": "File", "name": "s.wav", "fields": {"fullName": "s.wav", "type": 2}})");
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(sound) != nullptr; }));
  // Both fields get the address of this variable. Changing it has no effect on a field until
  // load() reads it again.
  uint32_t chosen = none;
  ref_ptr<ImageFileField> field = createImageFileField(p.session, "Image", &chosen);
  ref_ptr<ImageFileField> unlabelled = createImageFileField(p.session, "", &chosen);
  EXPECT_FALSE(unlabelled->createLabel(frame_->getWindow())) << "no caption";
  ref_ptr<IBase> label = field->createLabel(frame_->getWindow());
  ASSERT_TRUE(field->createWidget(frame_->getWindow(), label));
  field->load();
  ASSERT_TRUE(field->preview());
  EXPECT_EQ(std::string(field->preview()->statusText().c_str()), "No image selected");
  struct Case {
    uint32_t id;
    char const* status;
  } const cases[] = {{picture, "Loading..."}, {none, "No image selected"}, {0x7FFF0000, "No image selected"}};
  for (Case const& c : cases) {
    chosen = c.id;
    field->load();
    // Checked straight after load() with no messages handled in between, which is why the picture
    // is still at "Loading...".
    EXPECT_EQ(std::string(field->preview()->statusText().c_str()), c.status) << c.id;
  }
  // "Images" opens one window, raised on the next press.
  field->toolbar()->click(ImageFileField::imagesId);
  platform::pumpUntilIdle();
  EXPECT_TRUE(p.manager->raise("images", 0, false));
  void* first = p.manager->find("images", 0);
  field->toolbar()->click(ImageFileField::imagesId);
  platform::pumpUntilIdle();
  // The same pointer after a second press means the first window was reused and not replaced.
  EXPECT_EQ(p.manager->find("images", 0), first);
  field = nullptr;
  p.session->setFileOperator(nullptr);
}

TEST_F(MibViewsTest, SoundFileFieldFetchesItsSound) {
  ref_ptr<FileOperator> files = new FileOperator(p.session);
  p.session->setFileOperator(files);
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->isFresh(); }));
  // Four characters are enough, since the test fetches the file but never plays it.
  EXPECT_TRUE(
      p.peer->control(R"({"op": "put_file", "path": "/zorv/files/s.wav", "data": {"text": "RIFF"}})"));
  uint32_t sound = add(R"({"type": "File", "name": "s.wav", "fields": {"fullName": "s.wav", "type": 2}})");
  ASSERT_TRUE(runUntil([&] { return files->fileMirror()->find(sound) != nullptr; }));
  struct Case {
    bool previewOnly;
  } const cases[] = {{true}, {false}};
  // Both modes run in one session, so in the second pass the Sounds button may find its window
  // already open and has to cope with that.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.previewOnly);
    uint32_t id = sound;
    ref_ptr<SoundFileField> field = createSoundFileField(p.session, "Sound", &id, c.previewOnly);
    ref_ptr<IBase> label = field->createLabel(frame_->getWindow());
    ASSERT_TRUE(field->createWidget(frame_->getWindow(), label));
    field->load();
    // The path stays empty until the file has been fetched; load() only starts that.
    ASSERT_TRUE(runUntil([&] { return !field->localPath().empty(); }));
    // Fetching must not start playback: -1 is the handle while no sound is playing.
    EXPECT_EQ(field->soundHandle(), -1);
    // Stop without a sound does nothing; Sounds opens the one list of sound files.
    field->onStop(nullptr);
    field->toolbar()->click(SoundFileField::soundsId);
    platform::pumpUntilIdle();
    EXPECT_TRUE(p.manager->raise("sounds", 0, false));
  }
  p.session->setFileOperator(nullptr);
}

}  // namespace mibviewstest
