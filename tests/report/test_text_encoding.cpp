// Names as UTF-8 for HTML, CSV and JSON: valid UTF-8 kept, other bytes read
// as Latin-1.
#include <gtest/gtest.h>

#include <string>

#include "report/TextEncoding.h"

TEST(Utf8FromBytes, KeepsUtf8AndReadsOtherBytesAsLatin1) {
  const struct {
    std::string bytes, utf8;
  } tCase[] = {
      {"Plain ASCII 1.0", "Plain ASCII 1.0"},
      {"Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"Jos\xE9", "Jos\xC3\xA9"},                    // Latin-1 e acute
      {"\x80x\xFF", "\xC2\x80x\xC3\xBF"},            // stray continuation, 0xFF
      {"ab\xC3", "ab\xC3\x83"},                      // sequence cut at the end
      {"\xE2\x82x", "\xC3\xA2\xC2\x82x"},            // sequence cut short
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate U+D800
      {"\xF4\x90\x80\x80",
       "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : tCase)
    EXPECT_EQ(c.utf8, Utf8FromBytes(c.bytes)) << c.bytes;
}

TEST(JsonQuoted, EscapesWhatJsonAndAScriptBlockNeed) {
  EXPECT_EQ("\"say \\\"hi\\\" \\\\ bye\"", JsonQuoted("say \"hi\" \\ bye"));
  EXPECT_EQ("\"a\\nb\\r\\tc\\u0001\\u001f\"", JsonQuoted("a\nb\r\tc\x01\x1F"));
  EXPECT_EQ("\"\\u003c/script> & co\"", JsonQuoted("</script> & co"));
  EXPECT_EQ("\"Jos\xC3\xA9\"", JsonQuoted("Jos\xE9"));
  EXPECT_EQ("\"\\u0000\"", JsonQuoted(std::string(1, '\0')));
}
