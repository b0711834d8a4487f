// Building the crash report's mailto link.
#include "client/crash/MailLink.h"

namespace {

bool keptInMail(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void appendEncoded(string& out, unsigned char c) {
  static char const hex[] = "0123456789ABCDEF";
  if (keptInMail(c)) {
    out.push_back(char(c));
    return;
  }
  out.push_back('%');
  out.push_back(hex[c >> 4]);
  out.push_back(hex[c & 15]);
}

// The length of the UTF-8 sequence starting at text[i]: a lead byte's length when its
// continuation bytes follow, else 1 (a stray byte goes alone).
unsigned sequenceLength(string const& text, unsigned i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  unsigned n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (i + n > text.size())
    return 1;
  for (unsigned k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
      return 1;
  }
  return n;
}

constexpr char cutNote[] = "\r\n[The text was cut to fit the mail.]";

}  // namespace

string encodeMailText(string const& text) {
  string out;
  for (char c : text)
    appendEncoded(out, static_cast<unsigned char>(c));
  return out;
}

string crashTextWithoutStack(string const& text) {
  unsigned at = text.find("stack:");
  return at == string::npos ? text : text.substr(0, at);
}

string crashMailLink(string const& address, string const& version, string const& comment,
                     string const& crashText) {
  string link =
      "mailto:" + address + "?Subject=Zorv%20" + encodeMailText(version) + "%20crash%20report&Body=";
  string body = comment + "\r\n" + crashText;
  string encoded = encodeMailText(body);
  if (link.size() + encoded.size() <= mailLinkLimit)
    return link + encoded;
  // Whole characters go in while they leave room for the note that says the text was cut.
  string note = encodeMailText(cutNote);
  unsigned room = link.size() + note.size() < mailLinkLimit ? mailLinkLimit - link.size() - note.size() : 0;
  string kept;
  for (unsigned i = 0; i < body.size();) {
    unsigned n = sequenceLength(body, i);
    string piece;
    for (unsigned k = 0; k < n; ++k)
      appendEncoded(piece, static_cast<unsigned char>(body[i + k]));
    if (kept.size() + piece.size() > room)
      break;
    kept += piece;
    i += n;
  }
  return link + kept + note;
}
