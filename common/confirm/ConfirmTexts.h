// The three texts of an edit batch: the question's caption, the question, and the summary the
// server keeps with the transaction (and shows in its undo history).
#pragma once

#include <cstdint>

#include "runtime/String.h"

struct ConfirmTexts {
  string title;     // "Confirm More Than One Device Remove"
  string question;  // "Are you sure you want to remove these 3 Devices"
  string summary;   // "3 objects of type Device removed"
};

// The texts for count operations of the command on objects of the type.
ConfirmTexts makeConfirmTexts(uint32_t command, string const& typeName, unsigned count);
