// The list panel's actions by feature bits: toolbar items in order with their separators, the
// keys and which presses act (letters only with Ctrl, Delete always asking), the row menu by
// row and state, and the order of the moves a row drop sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/panel/ListActions.h"
#include "platform/WinUser.h"

namespace listactionstest {

using namespace listactions;

// Joins the button ids with single spaces in the order buttons() returns them, so that one string
// comparison checks presence, order and separators together. No button at all gives an empty
// string.
std::string buttonIds(uint32_t features, bool collection) {
  std::string out;
  for (Button const& b : buttons(features, collection))
    out += (out.empty() ? "" : " ") + std::to_string(b.id);
  return out;
}

// Copy (102) and Paste (103) come only in cases with both CanAdd and CanRemove, a collection and
// no NoCopyPaste. The separators 104 and 107 come only between groups: HasNotes alone gives "109"
// without 107, and CanEnable alone gives "105 106" without 104.
TEST(ListActionsTest, ButtonsByFeatures) {
  struct Case {
    uint32_t features;
    bool collection;
    std::string ids;
  } const cases[] = {
      {defaultFeatures, true, "100 101 102 103 107 109"},
      {defaultFeatures, false, "100 101 107 109"},
      {defaultFeatures | NoCopyPaste, true, "100 101 107 109"},
      {CanAdd | HasNotes, true, "100 107 109"},
      {CanRemove | CanEnable, true, "101 104 105 106"},
      {CanEnable | HasNotes, true, "105 106 107 109"},
      {HasNotes, true, "109"},
      {CanEnable, true, "105 106"},
      {CanAdd | CanRemove | CanEnable | HasNotes, true, "100 101 102 103 104 105 106 107 109"},
      {0, true, ""},
  };
  for (Case const& c : cases)
    EXPECT_EQ(buttonIds(c.features, c.collection), c.ids) << std::hex << c.features;
  // Pins the default bits as a number, because the button cases can't see every bit: CanOpen, for
  // instance, adds a row menu item but no button.
  EXPECT_EQ(defaultFeatures, 0xceu);

  // Texts, images and which need a selection.
  struct Expected {
    int id;
    std::string text;
    // Zero means no image: Copy and Paste have no disabled one, and the separators have neither.
    int image, disabled;
    bool needsSelection;
  } const expected[] = {
      {100, "Add", 2003, 2020, false},
      {101, "Remove", 2004, 2021, true},
      {102, "Copy", 2121, 0, true},
      {103, "Paste", 2122, 0, false},
      {104, "", 0, 0, false},
      {105, "Enable", 2005, 2022, true},
      {106, "Disable", 2006, 2023, true},
      {107, "", 0, 0, false},
      {109, "Notes", 2007, 2024, true},
  };
  // These features together produce all nine ids, so each row of the table above has its button,
  // separators included.
  vector<Button> all = buttons(CanAdd | CanRemove | CanEnable | HasNotes, true);
  // The loop indexes the expected rows by the button's position, so a differing count must end the
  // test before it could read past the array.
  ASSERT_EQ(all.size(), sizeof expected / sizeof *expected);
  for (uint32_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, expected[i].id);
    EXPECT_EQ(all[i].text, expected[i].text);
    EXPECT_EQ(all[i].image, expected[i].image);
    EXPECT_EQ(all[i].disabledImage, expected[i].disabled);
    EXPECT_EQ(all[i].needsSelection, expected[i].needsSelection) << expected[i].id;
  }
}

// Delete and R both give RemoveCommand, but only Delete asks by itself, with or without Ctrl. N
// acts without Ctrl, unlike R, C, V, E and D, and A stays unbound even with Ctrl because Insert is
// the key for adding.
TEST(ListActionsTest, KeysActOnlyAsBound) {
  uint32_t all = CanAdd | CanRemove | CanEnable | HasNotes;
  struct Case {
    int key;
    bool ctrl;
    int command;  // -1: the key is not bound or does not act
    bool asks;
  } const cases[] = {
      {VK_INSERT, false, AddCommand, false},
      {'A', false, -1, false},
      {'A', true, -1, false},
      {VK_DELETE, false, RemoveCommand, true},
      {VK_DELETE, true, RemoveCommand, true},
      {'R', false, -1, false},
      {'R', true, RemoveCommand, false},
      {'C', false, -1, false},
      {'C', true, CopyCommand, false},
      {'V', false, -1, false},
      {'V', true, PasteCommand, false},
      {VK_ADD, false, EnableCommand, false},
      {'E', false, -1, false},
      {'E', true, EnableCommand, false},
      {VK_SUBTRACT, false, DisableCommand, false},
      {'D', false, -1, false},
      {'D', true, DisableCommand, false},
      {'N', false, NotesCommand, false},
      {'F', true, -1, false},
  };
  vector<Key> bound = keys(all, true);
  for (Case const& c : cases) {
    // A key that matches no binding, or whose binding refuses the press, leaves these two values
    // as they are, which is what the -1 cases expect.
    int acted = -1;
    bool asks = false;
    for (Key const& k : bound) {
      // Matching the key is not enough: R is bound, but without Ctrl keyActs() refuses it and the
      // case stays at -1.
      if (k.virtualKey == c.key && keyActs(k, c.ctrl)) {
        acted = k.command;
        asks = k.alwaysAsks;
      }
    }
    EXPECT_EQ(acted, c.command) << "key " << c.key << " ctrl " << c.ctrl;
    EXPECT_EQ(asks, c.asks) << "key " << c.key;
  }
  // Keys come only with their buttons.
  for (Key const& k : keys(CanAdd | HasNotes, true))
    EXPECT_TRUE(k.command == AddCommand || k.command == NotesCommand) << k.virtualKey;
  // Without a collection the Copy and Paste buttons are gone, so their keys must be gone too,
  // although the feature bits are the same.
  for (Key const& k : keys(defaultFeatures, false))
    EXPECT_TRUE(k.command != CopyCommand && k.command != PasteCommand) << k.virtualKey;
}

TEST(ListActionsTest, RowMenuByRowAndState) {
  // Writes each item as text/bitmap, so an item with the right text but the wrong picture fails as
  // well.
  auto menu = [](uint32_t features, bool row, bool enabled) {
    std::string out;
    for (int id : rowMenu(features, row, enabled))
      out +=
          (out.empty() ? "" : " ") + std::string(commandText(id)) + "/" + std::to_string(commandBitmap(id));
    return out;
  };
  // CanOpen is added to the set the button tests use, because the Settings item depends on it.
  uint32_t all = CanAdd | CanOpen | CanRemove | CanEnable | HasNotes;
  EXPECT_EQ(menu(defaultFeatures, true, true), "Notes/2007 Add/2003 Settings/2014 Remove/2004");
  EXPECT_EQ(menu(defaultFeatures, false, true), "Add/2003");
  EXPECT_EQ(menu(all, true, true), "Notes/2007 Add/2003 Settings/2014 Remove/2004 Disable/2006");
  EXPECT_EQ(menu(all, true, false), "Notes/2007 Add/2003 Settings/2014 Remove/2004 Enable/2005");
  // Notes and Enable or Disable act on a row, so with no row under the mouse nothing is left and
  // the menu is empty.
  EXPECT_EQ(menu(HasNotes | CanEnable, false, true), "");
  EXPECT_EQ(menu(CanOpen, true, true), "Settings/2014");
}

// The moves run from the last selected row to the first. The last goes before the target and each
// earlier one before the row just moved, so 2 and 3 dropped on 9 end up as 2, 3, 9.
TEST(ListActionsTest, ADropPlacesTheSelectionInItsOrderBeforeTheTarget) {
  struct Case {
    std::vector<uint32_t> selected;
    uint32_t target;
    std::string moves;
  } const cases[] = {
      // B and C (selected in that order) on X: C before X, then B before C.
      {{2, 3}, 9, "3>9 2>3"},
      {{3, 2}, 9, "2>9 3>2"},
      {{5}, 1, "5>1"},
      {{}, 1, ""},
      // The target among the selection stays where it is.
      {{2, 9, 3}, 9, "3>9 2>3"},
      // Dropped past the last row: the server's "no next" id.
      {{4, 6}, 0xFFFFFFFF, "6>4294967295 4>6"},
  };
  for (Case const& c : cases) {
    vector<uint32_t> selected;
    for (uint32_t id : c.selected)
      selected.push_back(id);
    std::string out;
    // The order of the moves is part of the result: "2>3" is right only once 3 has been placed,
    // because it names 3 as its anchor.
    for (Move const& m : dropMoves(selected, c.target))
      out += (out.empty() ? "" : " ") + std::to_string(m.id) + ">" + std::to_string(m.before);
    EXPECT_EQ(out, c.moves);
  }
}

}  // namespace listactionstest
