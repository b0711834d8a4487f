// Wording of the confirmation question and the transaction summary.
#include "common/confirm/ConfirmTexts.h"

#include <cstdio>

#include "message/Ids.h"

namespace {

struct Words {
  char const* title;
  char const* verb;
  char const* done;
};

// The command picks all three words together. A command with no case of its own, such as the 0 of
// a batch that was never given an operation, gets the general wording of the default.
Words wordsFor(uint32_t command) {
  switch (command) {
    case ob::CMD_ADDOBJ:
      return {"Add", "add", "added"};
    case ob::CMD_SETOBJ:
      return {"Change", "change", "changed"};
    case ob::CMD_REMOVEOBJ:
      return {"Remove", "remove", "removed"};
    case ob::CMD_MOVEOBJ:
      return {"Move", "move", "moved"};
    default:
      return {"Operation", "perform operation on", "operated"};
  }
}

}  // namespace

// CMD_SETOBJ on 2 objects of type Device gives "Confirm More Than One Device Change", "Are you
// sure you want to change these 2 Devices" and "2 objects of type Device changed".
ConfirmTexts makeConfirmTexts(uint32_t command, string const& typeName, unsigned count) {
  Words w = wordsFor(command);
  // Room for the ten digits of the largest 32-bit count and the terminating zero.
  char number[16];
  std::snprintf(number, sizeof number, "%u", count);
  ConfirmTexts t;
  t.title = string("Confirm ");
  if (count > 1)
    t.title.append("More Than One ");
  t.title.append(typeName);
  t.title.append(" ");
  t.title.append(w.title);

  t.question = string("Are you sure you want to ");
  t.question.append(w.verb);
  t.question.append(" ");
  // A count of 0 takes the singular form too, here and in the summary.
  if (count <= 1) {
    t.question.append("this ");
    t.question.append(typeName);
  } else {
    t.question.append("these ");
    t.question.append(number);
    t.question.append(" ");
    t.question.append(typeName);
    t.question.append("s");
  }

  t.summary = string(number);
  t.summary.append(count <= 1 ? " object of type " : " objects of type ");
  t.summary.append(typeName);
  t.summary.append(" ");
  t.summary.append(w.done);
  return t;
}
