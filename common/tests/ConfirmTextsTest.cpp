// The batch texts: caption, question and summary for every command word and count.
#include <gtest/gtest.h>

#include "common/confirm/ConfirmTexts.h"
#include "message/Ids.h"

namespace {

// Checks the wording that makeConfirmTexts builds from a command, a type name and a count. Each
// command supplies its noun, verb and past form, and a command without words of its own falls back
// to a general "operation". Only a count above one gives the plural forms and puts the number into
// the question; zero is worded like one.
TEST(ConfirmTexts, WordsPerCommandAndCount) {
  struct Case {
    uint32_t command;
    unsigned count;
    char const* title;
    char const* question;
    char const* summary;
  } cases[] = {
      {ob::CMD_REMOVEOBJ, 3, "Confirm More Than One Device Remove",
       "Are you sure you want to remove these 3 Devices", "3 objects of type Device removed"},
      {ob::CMD_REMOVEOBJ, 1, "Confirm Device Remove", "Are you sure you want to remove this Device",
       "1 object of type Device removed"},
      {ob::CMD_ADDOBJ, 2, "Confirm More Than One Network Add",
       "Are you sure you want to add these 2 Networks", "2 objects of type Network added"},
      {ob::CMD_SETOBJ, 1, "Confirm Device Type Change", "Are you sure you want to change this Device Type",
       "1 object of type Device Type changed"},
      {ob::CMD_MOVEOBJ, 12, "Confirm More Than One Link Type Move",
       "Are you sure you want to move these 12 Link Types", "12 objects of type Link Type moved"},
      {3, 1, "Confirm Panel Operation", "Are you sure you want to perform operation on this Panel",
       "1 object of type Panel operated"},
      {0, 0, "Confirm  Operation", "Are you sure you want to perform operation on this ",
       "0 object of type  operated"},
  };
  // Matched to the cases by position, so a new case needs its type name added here at the same
  // place.
  char const* types[] = {"Device", "Device", "Network", "Device Type", "Link Type", "Panel", ""};
  unsigned i = 0;
  for (auto const& c : cases) {
    ConfirmTexts t = makeConfirmTexts(c.command, types[i++], c.count);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.question, c.question);
    EXPECT_EQ(t.summary, c.summary);
  }
}

}  // namespace
