// The mail a crash report sends: a mailto link with the subject and the user's comment and crash
// text as its body, for the desktop's mail program. The crash text's stack memory goes only when
// the user asks for it: it may hold passwords or session data.
#pragma once

#include "runtime/String.h"

// Links are kept to this many characters; some mail programs refuse longer ones.
inline constexpr unsigned mailLinkLimit = 2000;

// Each byte but ASCII letters, digits, '-' and '.' as "%XX" (upper-case hexadecimal).
string encodeMailText(string const& text);

// The crash text before its first "stack:" (all of it when there is none).
string crashTextWithoutStack(string const& text);

// "mailto:" address "?Subject=Zorv%20<version>%20crash%20report&Body=" and the encoded body
// (comment, CR LF, crash text). A link that would pass the limit is cut between whole
// characters, never inside an escape or a UTF-8 sequence, and the body then ends with a line
// saying that the text was cut.
string crashMailLink(string const& address, string const& version, string const& comment,
                     string const& crashText);
