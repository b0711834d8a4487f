// Enumeration menus read back through the platform's menu calls: the flat order, image items
// without check marks, a tree with one item per parent, parents listed after their children,
// unknown parents and parent loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiBench.h"
#include "ViewTesting.h"
#include "gui/draw/Bitmap.h"
#include "gui/view/EnumMenu.h"
#include "platform/WinMenu.h"

namespace {

using namespace viewtest;

// Entries with menu images.
class ImageEntries final : public IEnum, public IMenuImages {
 public:
  BaseObject* find(uint32_t id) override { return inner->find(id); }
  BaseObject* next(BaseObject* entry) override { return inner->next(entry); }
  uint32_t getParentId(BaseObject* entry) override { return inner->getParentId(entry); }
  bool isChecked(BaseObject* entry) override { return inner->isChecked(entry); }
  IBase* subscribe(EnumCallback) override { return nullptr; }
  Bitmap* getMenuImage(BaseObject* entry) override {
    for (uint32_t id : withImage) {
      if (id == entry->getId())
        return image;
    }
    return nullptr;
  }
  ref_ptr<EntryEnum> inner = new EntryEnum;
  std::vector<uint32_t> withImage;
  ref_ptr<Bitmap> image;
};

// "<id> <text>" per item, "*" after a checked one, "#" after one with an image, its submenu in
// braces; items joined by ", ".
std::string describe(HMENU menu) {
  std::string out;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char16_t text[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING | MIIM_BITMAP;
    info.dwTypeData = text;
    info.cch = 63;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info))
      return out + "<no item>";
    if (i)
      out += ", ";
    out += std::to_string(itemIdOfCommand(info.wID)) + " ";
    for (char16_t const* c = text; *c; ++c)
      out += char(*c);
    if (info.fState & MFS_CHECKED)
      out += "*";
    if (info.hbmpItem)
      out += "#";
    if (info.hSubMenu)
      out += " {" + describe(info.hSubMenu) + "}";
  }
  return out;
}

struct Spec {
  uint32_t id;
  char const* name;
  uint32_t parent = BaseObject::noId;
  bool checked = false;
  bool image = false;
};

class EnumMenuTest : public guitest::GuiTest {
 protected:
  ref_ptr<ImageEntries> make(std::vector<Spec> const& specs) {
    ref_ptr<ImageEntries> entries = new ImageEntries;
    entries->image = new Bitmap(CreateBitmap(16, 16, 1, 32, nullptr));
    for (Spec const& s : specs) {
      entries->inner->add(s.id, s.name, s.parent)->checked = s.checked;
      if (s.image)
        entries->withImage.push_back(s.id);
    }
    return entries;
  }
};

constexpr uint32_t top = BaseObject::noId;

TEST_F(EnumMenuTest, AFlatMenuKeepsTheOrderAndShowsImagesWithoutChecks) {
  struct Case {
    char const* name;
    std::vector<Spec> entries;
    std::string menu;
  } const cases[] = {
      {"empty", {}, ""},
      {"order and checks", {{3, "gamma"}, {1, "alpha", top, true}, {2, "beta"}}, "3 gamma, 1 alpha*, 2 beta"},
      {"an image replaces the check",
       {{1, "alpha", top, true, true}, {2, "beta", top, true}},
       "1 alpha#, 2 beta*"},
      // Parents do not matter to a flat menu.
      {"children stay flat", {{1, "alpha"}, {2, "beta", 1}}, "1 alpha, 2 beta"},
  };
  for (Case const& c : cases) {
    ref_ptr<ImageEntries> entries = make(c.entries);
    ref_ptr<IMenu> menu = createEnumMenu(entries);
    ASSERT_TRUE(menu) << c.name;
    EXPECT_EQ(describe(menu->getHandle()), c.menu) << c.name;
  }
}

TEST_F(EnumMenuTest, ATreeMenuNestsChildrenUnderTheirParents) {
  struct Case {
    char const* name;
    std::vector<Spec> entries;
    bool replace;
    std::string menu;
  } const cases[] = {
      {"empty", {}, true, ""},
      {"one item per parent",
       {{1, "a"}, {2, "a1", 1}, {3, "a2", 1}, {4, "b"}},
       true,
       "1 a {2 a1, 3 a2}, 4 b"},
      {"the parent kept as its own item", {{1, "a"}, {2, "a1", 1}, {4, "b"}}, false, "1 a, 1 a {2 a1}, 4 b"},
      {"the parent's image on its submenu item",
       {{1, "a", top, false, true}, {2, "a1", 1}},
       true,
       "1 a# {2 a1}"},
      {"two levels", {{1, "a"}, {2, "b", 1}, {3, "c", 2}}, true, "1 a {2 b {3 c}}"},
      // Children listed before their parent and grandparent still find them.
      {"late grandparent", {{3, "c", 2}, {2, "b", 1}, {1, "a"}}, true, "1 a {2 b {3 c}}"},
      {"late parent beside siblings", {{2, "a1", 1}, {4, "b"}, {1, "a"}}, true, "4 b, 1 a {2 a1}"},
      // A parent id that names no entry, or the entry itself, puts the entry at the top.
      {"unknown parent", {{1, "a"}, {5, "x", 99}}, true, "1 a, 5 x"},
      {"its own parent", {{1, "a", 1}}, true, "1 a"},
      // A loop of parents ends at the top level instead of putting a menu inside itself.
      {"parents in a loop", {{1, "a", 2}, {2, "b", 1}}, true, "2 b {1 a {2 b}}"},
  };
  for (Case const& c : cases) {
    ref_ptr<ImageEntries> entries = make(c.entries);
    ref_ptr<IMenu> menu = createTreeEnumMenu(entries, c.replace);
    ASSERT_TRUE(menu) << c.name;
    EXPECT_EQ(describe(menu->getHandle()), c.menu) << c.name;
  }
}

}  // namespace
