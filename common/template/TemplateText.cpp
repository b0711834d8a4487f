// Command templates split into arguments, quotes and backslashes as a POSIX shell reads them
// but without any expansion: what the shell would interpret stays literal.
#include "common/template/TemplateText.h"

#include <utility>

// Walks the text once, building the argument in current while inArgument tells whether one has
// begun. Adjacent pieces join: a"b c"'d' becomes the single argument ab cd. A failure leaves
// arguments empty; error is written only on failure.
bool splitCommand(string const& text, vector<string>& arguments, string& error) {
  arguments.clear();
  string current;
  bool inArgument = false;
  size_t const n = text.size();
  // The position is a zero-based byte offset. Its digits come out lowest first and are appended in
  // reverse; the do loop makes offset 0 print as "0".
  auto fail = [&](char const* why, size_t at) {
    arguments.clear();
    error = string(why);
    error.append(" at byte ");
    char digits[16];
    unsigned len = 0;
    size_t v = at;
    do {
      digits[len++] = char('0' + v % 10);
      v /= 10;
    } while (v);
    while (len)
      error.append(1u, digits[--len]);
    return false;
  };
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = text[i];
    if (c == ' ' || c == '\t') {
      if (inArgument)
        arguments.push_back(std::move(current));
      current = string();
      inArgument = false;
      continue;
    }
    // Tab counts as a control character too, so the blank test above has to come first.
    if (template_text::isControl(c))
      return fail("control character in the command", i);
    // Set before the quotes are examined, so that '' alone still yields an empty argument.
    inArgument = true;
    if (c == '\'') {
      size_t close = i + 1;
      while (close < n && text[close] != '\'') {
        if (template_text::isControl(static_cast<unsigned char>(text[close])) && text[close] != '\t')
          return fail("control character in the command", close);
        ++close;
      }
      if (close == n)
        return fail("single quote not closed", i);
      template_text::appendGrowing(current, text.data() + i + 1, close - i - 1);
      // Rests on the closing quote; the loop's ++i steps past it.
      i = close;
    } else if (c == '"') {
      size_t k = i + 1;
      for (;; ++k) {
        if (k == n)
          return fail("double quote not closed", i);
        char d = text[k];
        if (d == '"')
          break;
        if (template_text::isControl(static_cast<unsigned char>(d)) && d != '\t')
          return fail("control character in the command", k);
        // Before any other byte the backslash stays: "\n" gives a backslash and an n.
        if (d == '\\' && k + 1 < n && (text[k + 1] == '"' || text[k + 1] == '\\'))
          d = text[++k];
        template_text::appendGrowing(current, &d, 1);
      }
      i = k;
    } else if (c == '\\') {
      if (i + 1 == n)
        return fail("backslash at the end of the command", i);
      ++i;
      // Unlike inside quotes, a tab is refused here.
      if (template_text::isControl(static_cast<unsigned char>(text[i])))
        return fail("control character in the command", i);
      template_text::appendGrowing(current, text.data() + i, 1);
    } else {
      template_text::appendGrowing(current, text.data() + i, 1);
    }
  }
  if (inArgument)
    arguments.push_back(std::move(current));
  if (arguments.empty()) {
    error = string("empty command");
    return false;
  }
  return true;
}
