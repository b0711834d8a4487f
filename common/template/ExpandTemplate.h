// Expanding template texts: every reference "[name]" of a variable of a list is replaced by the
// variable's value for an object. Texts (labels, previews) expand in one pass; commands are split
// into arguments first and expanded per argument, to be started without a shell.
#pragma once

#include <cstdint>

#include "common/template/TemplateText.h"
#include "common/template/TemplateVariables.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// The most bytes that values may add to one text. References past it stay as they are.
inline constexpr uint32_t templateTextLimit = 1u << 20;
// The most bytes of one expanded argument (the kernel refuses longer ones), and of all of them.
inline constexpr uint32_t templateArgumentLimit = 128u * 1024u - 1u;
inline constexpr uint32_t templateCommandLimit = 1u << 20;

// The text with each reference to a variable of the list replaced by its value for the object
// (null allowed). Names match exactly (case counts); unknown references, a "[" without its "]"
// and nested brackets stay as they are. Inserted values are never scanned again, so a value
// holding "[Device.Name]" stays literal. A variable's value is computed once per call.
string expandTemplate(TemplateVariables* variables, string const& text, BaseObject* object);

// splitCommand, then each argument expanded on its own, so a value can never add an argument or
// shell syntax. Refused (false, error naming the variable): a value holding a control character,
// a value that starts an argument with "-" (it would be read as an option), an argument or a
// command over the limits. arguments is left empty on failure.
[[nodiscard]] bool expandCommand(TemplateVariables* variables, string const& text, BaseObject* object,
                                 vector<string>& arguments, string& error);
// One argument of a command already split, expanded with expandCommand's checks and never split:
// for commands expanded in several passes, each pass on each argument. out is empty on failure.
[[nodiscard]] bool expandArgument(TemplateVariables* variables, string const& argument, BaseObject* object,
                                  string& out, string& error);
