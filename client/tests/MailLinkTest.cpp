// The crash report's mailto link: which bytes are escaped, the subject and body, the stack left
// out on request, and the cut of a long link, which must never break an escape or a character
// and must say that the text was cut.
#include <gtest/gtest.h>

#include <string>

#include "client/crash/MailLink.h"

namespace {

std::string text(string const& s) {
  return std::string(s.c_str(), s.size());
}

// The bytes a link's body escapes stand for; false for a '%' without two hexadecimal digits.
bool decodeEscapes(std::string const& encoded, std::string& out) {
  out.clear();
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      out += encoded[i];
      continue;
    }
    if (i + 2 >= encoded.size())
      return false;
    auto hex = [](char c) {
      return (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    };
    int hi = hex(encoded[i + 1]), lo = hex(encoded[i + 2]);
    if (hi < 0 || lo < 0)
      return false;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool isWholeUtf8(std::string const& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size())
      return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += n;
  }
  return true;
}

TEST(MailLinkTest, EscapesEveryByteButLettersDigitsDashAndDot) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"azAZ09-.", "azAZ09-."},
      {" ", "%20"},
      {"\r\n", "%0D%0A"},
      {"_~", "%5F%7E"},
      {"a&b=c?d#e%f+g/h", "a%26b%3Dc%3Fd%23e%25f%2Bg%2Fh"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\0\xff", 2), "%00%FF"},
  };
  for (Case const& c : cases)
    EXPECT_EQ(text(encodeMailText(string(c.in.data(), unsigned(c.in.size())))), c.out) << c.in;
}

TEST(MailLinkTest, LinkCarriesSubjectCommentAndText) {
  EXPECT_EQ(text(crashMailLink("help@vendor.test", "6.43", "", "crash at 0x1")),
            "mailto:help@vendor.test?Subject=Zorv%206.43%20crash%20report&Body=%0D%0Acrash%20at%200x1");
  EXPECT_EQ(text(crashMailLink("help@vendor.test", "6.43", "clicked Apply", "x")),
            "mailto:help@vendor.test?Subject=Zorv%206.43%20crash%20report&Body=clicked%20Apply%0D%0Ax");
  EXPECT_EQ(text(crashTextWithoutStack("exception: access\r\nregisters\r\nstack:\r\n00 11 22\r\n")),
            "exception: access\r\nregisters\r\n");
  EXPECT_EQ(text(crashTextWithoutStack("no stack here")), "no stack here");
}

TEST(MailLinkTest, LongTextsAreCutBetweenWholeCharactersAndSaySo) {
  std::string const prefix = "mailto:help@vendor.test?Subject=Zorv%206.43%20crash%20report&Body=";
  // Plain letters, three-byte escapes and multi-byte characters at every offset of the cut.
  for (std::string unit : {std::string("a"), std::string(" "), std::string("\xc3\xa9"),
                           std::string("\xe2\x82\xac"), std::string("\xf0\x9f\x98\x80")}) {
    for (unsigned shift = 0; shift < 4; ++shift) {
      std::string crash(shift, 'x');
      while (crash.size() < 3000)
        crash += unit;
      SCOPED_TRACE(unit + " shift " + std::to_string(shift));
      std::string link =
          text(crashMailLink("help@vendor.test", "6.43", "", string(crash.data(), unsigned(crash.size()))));
      ASSERT_LE(link.size(), mailLinkLimit);
      EXPECT_GT(link.size(), mailLinkLimit - 12);  // cut no earlier than one character needs
      ASSERT_EQ(link.compare(0, prefix.size(), prefix), 0);
      std::string body;
      ASSERT_TRUE(decodeEscapes(link.substr(prefix.size()), body));
      EXPECT_TRUE(isWholeUtf8(body));
      std::string const note = "\r\n[The text was cut to fit the mail.]";
      ASSERT_GE(body.size(), note.size());
      EXPECT_EQ(body.substr(body.size() - note.size()), note);
      std::string kept = body.substr(0, body.size() - note.size());
      EXPECT_EQ(("\r\n" + crash).compare(0, kept.size(), kept), 0);
    }
  }
  // A link that just fits is not cut.
  std::string fits(2000 - prefix.size() - 6, 'k');
  std::string link =
      text(crashMailLink("help@vendor.test", "6.43", "", string(fits.data(), unsigned(fits.size()))));
  EXPECT_EQ(link.size(), 2000u);
  EXPECT_EQ(link.find("cut"), std::string::npos);
}

}  // namespace
