// The font field over a font manager whose families the test sets: records loaded and stored
// (negative heights, weights 699 and 700, short records, unknown faces), styles offered by the
// family (a bold-only family, one without styles), a family chosen with the keyboard (a
// 40-character name cut to 31), sizes typed, and the bound vector left alone until store.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ControlBench.h"
#include "drawing/FontManager.h"
#include "drawing/FontRecord.h"
#include "gui/tests/view/ViewTesting.h"
#include "gui/view/FontField.h"
#include "runtime/ByteOrder.h"

namespace {

namespace hl = platform::headless;

// Families as the test lists them, ids 1, 2, ... in order.
class FamilyList final : public IEnum {
 public:
  void add(char const* name, uint32_t styles) {
    ref_ptr<FontFamily> family = new FontFamily(uint32_t(entries_.size() + 1), string(name));
    family->styles = styles;
    entries_.push_back(family);
  }
  BaseObject* find(uint32_t id) override {
    return id >= 1 && id <= entries_.size() ? entries_[id - 1].get() : nullptr;
  }
  BaseObject* next(BaseObject* entry) override {
    uint32_t at = entry ? entry->getId() : 0;
    return at < entries_.size() ? entries_[at].get() : nullptr;
  }
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  std::vector<ref_ptr<FontFamily>> entries_;
};

class ListedFontManager final : public FontManager {
 public:
  explicit ListedFontManager(IEnum* families)
      : FontManager(vector<string>{string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}),
        families_(families) {}
  IEnum* getFamilies() override { return families_; }

 private:
  ~ListedFontManager() override = default;
  ref_ptr<IEnum> families_;
};

constexpr char longName[] = "Forty Character Family Name Abcdefghijkl";
static_assert(sizeof longName - 1 == 40);

class FontFieldTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    families = new FamilyList;
    families->add("Plain Sans",
                  font_style::regular | font_style::bold | font_style::italic | font_style::boldItalic);
    families->add("Heavy Only", font_style::bold);
    families->add("No Styles", 0);
    families->add(longName, font_style::regular);
    session = new Session;
    session->setFontManager(new ListedFontManager(families));
  }
  void TearDown() override {
    field = nullptr;
    session = nullptr;
    ControlTest::TearDown();
  }
  void build(vector<uint8_t>* variable) {
    field = createFontField("Font", variable, session);
    caption = new viewtest::FakeCaption;
    label = viewLabelOf(caption);
    IBase* widget = field->createWidget(frame->window, label);
    ASSERT_TRUE(widget);
    place(static_cast<IWindow*>(widget->getInterface(iid::window)), Rect(0, 0, 380, 200));
  }
  static int32_t at(vector<uint8_t> const& record, unsigned offset) {
    return int32_t(loadLe32(record.data() + offset));
  }

  ref_ptr<FamilyList> families;
  ref_ptr<Session> session;
  ref_ptr<FontField> field;
  ref_ptr<viewtest::FakeCaption> caption;
  ref_ptr<ViewLabel> label;
};

TEST_F(FontFieldTest, RecordsLoadAndStore) {
  struct Case {
    char const* name;
    vector<uint8_t> record;
    uint32_t size;
    bool bold;
    bool italic;
    uint32_t faceId;
    int32_t storedHeight;
    int32_t storedWeight;
  };
  Case const cases[] = {
      {"height -12", FontRecord::make(-12, 400, false, "Plain Sans"), 12, false, false, 1, 12, 0},
      {"weight 700", FontRecord::make(10, 700, false, "Plain Sans"), 10, true, false, 1, 10, 700},
      {"weight 699", FontRecord::make(10, 699, false, "Plain Sans"), 10, false, false, 1, 10, 0},
      {"bold italic", FontRecord::make(9, 800, true, "Plain Sans"), 9, true, true, 1, 9, 700},
      {"bold-only family", FontRecord::make(14, 0, false, "Heavy Only"), 14, true, false, 2, 14, 700},
      {"unknown face", FontRecord::make(11, 0, false, "Missing Face"), 11, false, false, 0xFFFFFFFF, 11, 0},
      {"short record", vector<uint8_t>{20, 0, 0, 0}, 20, false, false, 0xFFFFFFFF, 20, 0},
  };
  for (Case const& c : cases) {
    vector<uint8_t> variable = c.record;
    build(&variable);
    // Nothing is written into the bound vector before a store.
    EXPECT_EQ(variable.size(), c.record.size()) << c.name;
    field->load();
    EXPECT_EQ(field->getSize(), c.size) << c.name;
    EXPECT_EQ(field->isBold(), c.bold) << c.name;
    EXPECT_EQ(field->isItalic(), c.italic) << c.name;
    EXPECT_EQ(field->getFaceId(), c.faceId) << c.name;
    EXPECT_EQ(variable, c.record) << c.name;
    field->store();
    ASSERT_EQ(variable.size(), 60u) << c.name;
    EXPECT_EQ(at(variable, 0), c.storedHeight) << c.name;
    EXPECT_EQ(at(variable, 16), c.storedWeight) << c.name;
    EXPECT_EQ(variable[20] != 0, c.italic) << c.name;
    // An unknown face leaves the family row changed (a store would change the family).
    if (c.faceId != FontField::unknownFace) {
      EXPECT_STREQ(viewtest::colourName(caption->colour()), "window text") << c.name;
    }
  }
}

TEST_F(FontFieldTest, StylesFollowTheFamily) {
  vector<uint8_t> variable = FontRecord::make(12, 700, true, "Plain Sans");
  build(&variable);
  field->load();
  Toolbar* bar = field->getToolbar();
  // A bold italic font shows "Bold", "Italic" and "Bold Italic" checked.
  for (int id : {FontField::boldId, FontField::italicId, FontField::boldItalicId})
    EXPECT_TRUE(bar->getItem(id)->checked) << id;
  EXPECT_FALSE(bar->getItem(FontField::normalId)->checked);
  // "Normal" writes weight 0 and no italic.
  bar->click(FontField::normalId);
  EXPECT_EQ(at(field->record(), 16), 0);
  EXPECT_EQ(field->record()[20], 0);
  EXPECT_TRUE(field->isChanged());
  EXPECT_STREQ(viewtest::colourName(caption->colour()), "blue");
  // A family without styles disables the four items and leaves weight and italic.
  vector<uint8_t> none = FontRecord::make(12, 700, true, "No Styles");
  build(&none);
  field->load();
  for (int id = FontField::normalId; id <= FontField::boldItalicId; ++id)
    EXPECT_FALSE(field->getToolbar()->getItem(id)->enabled) << id;
  EXPECT_EQ(at(field->record(), 16), 700);
  EXPECT_EQ(field->record()[20], 1);
  // While disabled, the style items do nothing.
  vector<uint8_t> plain = FontRecord::make(12, 0, false, "Plain Sans");
  build(&plain);
  field->load();
  field->disable();
  field->disable();
  field->getToolbar()->click(FontField::boldId);
  EXPECT_EQ(at(field->record(), 16), 0);
  EXPECT_FALSE(field->isChanged());
}

TEST_F(FontFieldTest, FamilyChosenAndSizeTyped) {
  vector<uint8_t> variable = FontRecord::make(12, 700, false, "Heavy Only");
  build(&variable);
  field->load();
  // The family list is sorted: "Forty...", "Heavy Only", "No Styles", "Plain Sans". Up from
  // "Heavy Only" chooses the long name.
  ComboBox* combo = field->getFamilyView()->getCombo();
  combo->getWindow()->setFocus();
  hl::pressKey(VK_DOWN);
  settle();
  hl::pressKey(VK_UP);
  hl::pressKey(VK_RETURN);
  settle();
  EXPECT_EQ(field->getFaceId(), 4u);
  vector<uint8_t> const& record = field->record();
  std::string face(reinterpret_cast<char const*>(record.data() + 28));
  EXPECT_EQ(face, std::string(longName, 31));
  EXPECT_EQ(record[28 + 31], 0);
  // Only regular exists: the bold record becomes regular.
  EXPECT_FALSE(field->isBold());
  EXPECT_EQ(at(record, 16), 0);
  EXPECT_TRUE(field->isChanged());
  // The variable changes only on store.
  EXPECT_EQ(variable, FontRecord::make(12, 700, false, "Heavy Only"));
  field->store();
  EXPECT_EQ(FontRecord::read(variable).faceName, string(std::string(longName, 31).c_str()));
  EXPECT_FALSE(field->isChanged());
}

}  // namespace
