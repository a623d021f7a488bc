// Names made safe for a terminal: what stays, and what is escaped, with and without UTF-8.
#include "platform/safe_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct Case {
  const char* Name;
  std::string Text;
  std::string InUtf8;     // where the locale's characters are UTF-8
  std::string Elsewhere;  // in every other locale
};

TEST(SafeText, EscapesWhatCouldActOnATerminal) {
  const std::vector<Case> All = {
      {"printable ASCII", "model 1.mdl", "model 1.mdl", "model 1.mdl"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c", "a\\\"b\\\\c"},
      {"escape sequence and line feed", "a\x1b[31m\nb", "a\\x1B[31m\\x0Ab", "a\\x1B[31m\\x0Ab"},
      {"zero, tab, carriage return, DEL", std::string("\0\t\r\x7f", 4), "\\x00\\x09\\x0D\\x7F",
       "\\x00\\x09\\x0D\\x7F"},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\\xC3\\xA9\\xE2\\x82\\xAC\\xF0\\x9F\\x98\\x80"},
      {"a C1 control (CSI) in UTF-8",
       "\xc2\x9b"
       "31m",
       "\\xC2\\x9B31m", "\\xC2\\x9B31m"},
      {"the first and the last C1 control", "\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F",
       "\\xC2\\x80\\xC2\\x9F"},
      {"U+00A0, the first after the C1 controls", "\xc2\xa0", "\xc2\xa0", "\\xC2\\xA0"},
      {"a byte that never begins a character", "\xff\x80", "\\xFF\\x80", "\\xFF\\x80"},
      {"overlong forms", "\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF",
       "\\xC0\\xAF\\xE0\\x80\\xAF"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
      {"a character cut short at the end", "a\xe2\x82", "a\\xE2\\x82", "a\\xE2\\x82"},
      {"a character cut short by ASCII", "\xe2\x82z", "\\xE2\\x82z", "\\xE2\\x82z"},
  };
  for (const Case& C : All) {
    EXPECT_EQ(EscapedText(C.Text, true), C.InUtf8) << C.Name;
    EXPECT_EQ(EscapedText(C.Text, false), C.Elsewhere) << C.Name;
  }
}

TEST(SafeText, FollowsTheLocale) {
  EXPECT_FALSE(LocaleIsUtf8());  // a program starts in "C"
  EXPECT_EQ(EscapedText("\xc3\xa9"), "\\xC3\\xA9");
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_TRUE(LocaleIsUtf8());
  EXPECT_EQ(EscapedText("\xc3\xa9"), "\xc3\xa9");
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
