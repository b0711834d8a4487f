// recodeText: the empty text, clean UTF-8 kept, an invalid byte replaced.
#include <gtest/gtest.h>

#include "TextValues.h"
#include "common/convert/RecodeText.h"
#include "platform/Win32.h"

namespace {

using testing_text::str;

TEST(RecodeText, CleansUtf8) {
  EXPECT_EQ(str(recodeText(string(), CP_UTF8, CP_UTF8)), "");
  EXPECT_EQ(str(recodeText(string("plain"), CP_UTF8, CP_UTF8)), "plain");
  EXPECT_EQ(str(recodeText(string("gr\xc3\xbc\xc3\x9f"), CP_ACP, CP_UTF8)), "gr\xc3\xbc\xc3\x9f");
  // A lone continuation byte becomes U+FFFD, as b"a\x80b".decode("utf-8", "replace") gives.
  EXPECT_EQ(str(recodeText(string("a\x80"
                                  "b"),
                           CP_UTF8, CP_UTF8)),
            "a\xef\xbf\xbd"
            "b");
  // An embedded NUL is kept: the length is counted, not terminated.
  EXPECT_EQ(recodeText(string("a\0b", 3), CP_UTF8, CP_UTF8).size(), 3u);
}

}  // namespace
