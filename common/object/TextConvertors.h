// The convertor kinds over a stored `string` (and the string list shown as one line): plain,
// single-line, escaped, regular-expression and XML-escaped texts.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"

// Text whose byte length lies in [minLength, maxLength] (unsigned).
IConvertor* newTextConvertor(uint32_t minLength, uint32_t maxLength);
// A string vector shown joined with ", "; display-only.
IConvertor* newStringListConvertor();
// Text shown with every CR and LF as one blank; parsing keeps the default (display-only).
IConvertor* newSingleLineTextConvertor();
IConvertor* newEmailConvertor();
IConvertor* newDnsNameConvertor();
// Shown with C escapes, parsed back through unescapeCString.
IConvertor* newEscapeStringConvertor();
// As the escape kind; valid only when the unescaped text compiles as a regular expression.
IConvertor* newRegExpConvertor();
// Shown through escapeXmlText, parsed through unescapeXmlText.
IConvertor* newXmlStringConvertor();
