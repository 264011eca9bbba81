// Case folding as DOS does it: only a to z and A to Z fold. The neighbours of the letter ranges are
// where a bit-flipping shortcut goes wrong, and bytes above 127 are where a locale would.
#include <gtest/gtest.h>

#include "common/ascii.h"

namespace corridor {
namespace {

TEST(AsciiCase, FoldsOnlyTheTwentySixLetters) {
  struct Case {
    char c, upper, lower;
    bool letter;
  };
  const Case cases[] = {
      {'a', 'A', 'a', true},    {'z', 'Z', 'z', true},    {'A', 'A', 'a', true},    {'Z', 'Z', 'z', true},
      {'m', 'M', 'm', true},    {'@', '@', '@', false},   {'[', '[', '[', false},   {'`', '`', '`', false},
      {'{', '{', '{', false},   {'0', '0', '0', false},   {' ', ' ', ' ', false},   {'\0', '\0', '\0', false},
      {'\xe9', '\xe9', '\xe9', false}, {'\xc9', '\xc9', '\xc9', false}, {'\xff', '\xff', '\xff', false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(k.c)));
    EXPECT_EQ(upperAscii(k.c), k.upper);
    EXPECT_EQ(lowerAscii(k.c), k.lower);
    EXPECT_EQ(isAsciiLetter(k.c), k.letter);
  }
  EXPECT_EQ(toUpperAscii("choice.Bat \xe9t\xe9"), "CHOICE.BAT \xe9T\xe9");
  EXPECT_EQ(toLowerAscii("CHOICE.bAT \xc9T\xc9"), "choice.bat \xc9t\xc9");
}

TEST(AsciiCase, EqualsIgnoringCaseOnlyWhereOnlyLettersDiffer) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"CHOICE.BAT", "choice.bat", true}, {"MixEd", "mIXeD", true}, {"", "", true},
      {"choice.bat", "choice.ba", false}, {"a@", "a`", false},      {"[x]", "{x}", false},
      {"\xc9t\xc9", "\xe9t\xe9", false},  {"abc", "abd", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.a) + " / " + std::string(k.b));
    EXPECT_EQ(equalsIgnoringAsciiCase(k.a, k.b), k.same);
    EXPECT_EQ(equalsIgnoringAsciiCase(k.b, k.a), k.same);
  }
}

}  // namespace
}  // namespace corridor
