// The file lists' logic over local file lists: the kind filter through nested and cyclic
// directory trees, the type names and icons, the preview's fitting and the shared choice lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/files/FileKindFilter.h"
#include "client/files/FileTypes.h"
#include "client/files/ImagePreview.h"
#include "client/views/ImageChoiceEnum.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"

namespace filekindtest {

// Builds small File lists in memory and compares what the filter, name, icon and geometry code
// answers with literal tables. files() turns rows of id, parent and type into a LocalEnum, and
// kept() puts a FileKindFilter over such a list and collects the ids it matches, so a directory
// tree case comes down to comparing number sets. The tests after the two filter tests need no file
// list and call the shared functions directly.
constexpr uint32_t none = 0xFFFFFFFF;
// The same 11 that the type table below names "directory". It serves both as a file's type and as
// a kind to filter by.
constexpr uint32_t dir = 11;

struct FileSpec {
  uint32_t id;
  uint32_t parent;
  uint32_t type;
};

class FileKindTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
  static ref_ptr<LocalEnum<File>> files(std::vector<FileSpec> const& specs) {
    ref_ptr<LocalEnum<File>> list = new LocalEnum<File>;
    for (FileSpec const& s : specs) {
      ref_ptr<File> f = new File;
      f->setId(s.id);
      f->parentID = s.parent;
      f->type = s.type;
      EXPECT_TRUE(list->add(f));
    }
    return list;
  }
  // A new filter is made on each call, so nothing one kind has worked out can leak into the next.
  static std::set<uint32_t> kept(IEnum* list, uint32_t kind) {
    ref_ptr<FileKindFilter> filter = new FileKindFilter(list, kind);
    std::set<uint32_t> ids;
    for (BaseObject* o = list->next(nullptr); o; o = list->next(o)) {
      if (filter->matches(o))
        ids.insert(o->getId());
    }
    return ids;
  }
};

TEST_F(FileKindTest, DirectoriesAreKeptWhenTheyHoldAFileOfTheKind) {
  // 1 /, 2 /pics, 3 /pics/old, 4 /pics/old/a.png, 5 /sounds, 6 /sounds/b.wav, 7 /empty,
  // 8 /pics/c.png; 20 and 21 are directories that are each other's parent, 22 an image in 21;
  // 30 and 31 a cycle without images; 40 an image under a missing directory.
  auto list = files({{1, none, dir},
                     {2, 1, dir},
                     {3, 2, dir},
                     {4, 3, 1},
                     {5, 1, dir},
                     {6, 5, 2},
                     {7, 1, dir},
                     {8, 2, 1},
                     {20, 21, dir},
                     {21, 20, dir},
                     {22, 21, 1},
                     {30, 31, dir},
                     {31, 30, dir},
                     {40, 99, 1}});
  // For kind 1, image 4 keeps its ancestors 3, 2 and 1, and image 22 keeps 21 and 20 although
  // these two point at each other. Image 40 matches by itself, its parent 99 being absent. No file
  // has type 12, so even the root drops out. For the directory kind each directory counts itself,
  // including the empty 7 and the cycle of 30 and 31.
  struct Case {
    uint32_t kind;
    std::set<uint32_t> ids;
  } const cases[] = {
      {1, {1, 2, 3, 4, 8, 20, 21, 22, 40}},
      {2, {1, 5, 6}},
      {12, {}},
      {dir, {1, 2, 3, 5, 7, 20, 21, 30, 31}},
  };
  for (Case const& c : cases)
    EXPECT_EQ(kept(list, c.kind), c.ids) << "kind " << c.kind;
}

TEST_F(FileKindTest, TheFilterFollowsChanges) {
  auto list = files({{1, none, dir}, {2, 1, dir}});
  ref_ptr<FileKindFilter> filter = new FileKindFilter(list, 1);
  EXPECT_FALSE(filter->matches(list->find(2)));
  ref_ptr<File> image = new File;
  image->parentID = 2;
  image->type = 1;
  ASSERT_TRUE(list->add(image));
  EXPECT_TRUE(filter->matches(list->find(2)));
  EXPECT_TRUE(filter->matches(list->find(1)));
  // refresh tells whether the directories kept changed since it was last asked.
  EXPECT_TRUE(filter->refresh());
  EXPECT_FALSE(filter->refresh());
  // A sound under directory 1 alters the list but not the answer for images: 1 and 2 were kept
  // before and still are.
  ref_ptr<File> sound = new File;
  sound->parentID = 1;
  sound->type = 2;
  ASSERT_TRUE(list->add(sound));
  EXPECT_FALSE(filter->refresh()) << "the same directories";
  // This was the only image, so the kept directories go from 1 and 2 to none, and refresh has to
  // report it.
  list->remove(image->getId());
  EXPECT_TRUE(filter->refresh());
  EXPECT_FALSE(filter->matches(list->find(1)));
}

TEST_F(FileKindTest, TypeNamesAndIcons) {
  // Types 0, 4, 7 and 8 have a name but no picture, hence image 0. Type 14 lies past the last
  // named type and gives an empty name too.
  struct Case {
    uint32_t type;
    char const* name;
    uint32_t image;
  } const cases[] = {
      {0, "unknown", 0},    {1, "image", 2133}, {2, "sound", 2131},   {3, "certificate", 2130},
      {4, "backup", 0},     {5, "log", 2047},   {6, "package", 2127}, {7, "compressed", 0},
      {8, "executable", 0}, {9, "mib", 2074},   {10, "pdf", 2129},    {11, "directory", 2115},
      {12, "font", 2132},   {13, "ps", 2128},   {14, "", 0},
  };
  IEnum* names = getMapEntryEnum(fileTypeNames);
  for (Case const& c : cases) {
    EXPECT_EQ(std::string(names->getName(c.type).c_str()), c.name);
    EXPECT_EQ(fileTypeImageId(c.type), c.image) << c.type;
  }
}

TEST_F(FileKindTest, PicturesFitTheirPreview) {
  // Worked for 100 x 480 in a 160 x 120 inside: the ratio is 120 / 480 = 0.25, so the width is 25.
  // Half of the spare 135, cut to 67, plus the left edge 1 gives 68 to 93. For 3 x 1000 the width
  // 0.36 rounds to 0, which leaves left and right both at 80.
  struct Case {
    Point image;
    Rect inner;
    Rect drawn;
  } const cases[] = {
      // Wider than the 160 x 120 inside of a 162 x 122 preview: halved, centred.
      {{320, 100}, {1, 1, 161, 121}, {1, 36, 161, 86}},
      // Smaller: its own size, centred.
      {{40, 20}, {1, 1, 161, 121}, {61, 51, 101, 71}},
      // Taller: by the height's ratio.
      {{100, 480}, {1, 1, 161, 121}, {68, 1, 93, 121}},
      // Both too large: the smaller ratio, rounded.
      {{1000, 1000}, {0, 0, 160, 120}, {20, 0, 140, 120}},
      {{3, 1000}, {0, 0, 160, 120}, {80, 0, 80, 120}},
      // Nothing to draw.
      {{0, 10}, {0, 0, 160, 120}, {}},
      {{10, 10}, {0, 0, 0, 0}, {}},
  };
  for (Case const& c : cases) {
    Rect r = fitPreviewImage(c.image, c.inner);
    EXPECT_EQ(r.left, c.drawn.left) << c.image.x << "x" << c.image.y;
    EXPECT_EQ(r.top, c.drawn.top) << c.image.x << "x" << c.image.y;
    EXPECT_EQ(r.right, c.drawn.right) << c.image.x << "x" << c.image.y;
    EXPECT_EQ(r.bottom, c.drawn.bottom) << c.image.x << "x" << c.image.y;
  }
}

TEST_F(FileKindTest, SharedChoiceListsInEntryOrder) {
  // Writes each entry as "id name;" in the order next() gives, so one string comparison covers
  // ids, names, order and number of entries.
  auto entries = [](IEnum* e) {
    std::string text;
    for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
      text += std::to_string(o->getId()) + " " + o->name().c_str() + ";";
    return text;
  };
  EXPECT_EQ(entries(getDeviceStatusChoices()), "0 unknown;1 up;2 partially down;3 down;4 acked;");
  // Unstable, id 4, stands between 1 and 2: the lists keep the order of their entries and are not
  // sorted by id.
  EXPECT_EQ(entries(getServiceStatusChoices()), "0 unknown;1 up;4 unstable;2 down;3 acked;");
  EXPECT_EQ(entries(getShapeChoices()),
            "0 rectangle;1 diamond;2 oval;3 cloud;4 hexagon;5 hexagon2;6 triangle;7 triangle2;");
  EXPECT_EQ(getServiceStatusChoices(), getServiceStatusChoices()) << "one shared instance";
  auto* up = static_cast<ImageChoiceEntry*>(getServiceStatusChoices()->find(1));
  ASSERT_TRUE(up);
  EXPECT_EQ(up->bitmapId(), 2010u);
  EXPECT_TRUE(up->bitmap());
  EXPECT_NE(up->getIcon(), 0u);
  // The entry with id 0xFFFFFFFF comes out as "all" although it was given the name "x"; the other
  // entry keeps its own name.
  ref_ptr<ImageChoiceEnum> all = new ImageChoiceEnum(vector<ImageChoice>{{none, "x", 0}, {1, "one", 0}});
  EXPECT_EQ(entries(all), std::to_string(none) + " all;1 one;");
}

}  // namespace filekindtest
