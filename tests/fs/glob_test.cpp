#include "services/fs/glob.h"

#include <gtest/gtest.h>

namespace tarnwick::services::fs {
namespace {

struct GlobCase {
  const char* pattern;
  const char* path;
  bool matches;
};

class GlobMatching : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatching, FollowsThePatternRules) {
  const GlobCase& c = GetParam();
  EXPECT_EQ(Glob(c.pattern).matches(c.path), c.matches) << c.pattern << " against " << c.path;
}

INSTANTIATE_TEST_SUITE_P(Rules, GlobMatching, ::testing::Values(
    // Separators: either slash, on both sides.
    GlobCase{"C:/Users", "C:\\Users", true},
    GlobCase{"C:\\Users", "C:/Users", true},
    // ASCII letters regardless of case; everything else exactly.
    GlobCase{"C:\\Users", "c:\\USERS", true},
    GlobCase{"C:\\\xC3\x89t\xC3\xA9", "C:\\\xC3\xA9t\xC3\xA9", false},
    GlobCase{"C:\\Program Files (x86)\\*", "C:\\program files (X86)\\a", true},
    // The whole path must match.
    GlobCase{"C:\\Users", "C:\\Users\\bob", false},
    GlobCase{"C:\\Users\\bob", "C:\\Users", false},
    // "*" stays within one name, and takes names that begin with a dot.
    GlobCase{"C:\\Users\\*", "C:\\Users\\bob", true},
    GlobCase{"C:\\Users\\*", "C:\\Users\\bob\\x.txt", false},
    GlobCase{"C:\\Users\\*", "C:\\Users\\.hidden", true},
    GlobCase{"C:\\Users\\*", "C:\\Users", false},
    GlobCase{"C:\\Users\\b*b", "C:\\Users\\bob", true},
    GlobCase{"C:\\Users\\b*b", "C:\\Users\\b\\b", false},
    // "**" as a whole name crosses separators but needs the one before it.
    GlobCase{"C:\\Users\\**", "C:\\Users\\bob\\AppData\\x.reg", true},
    GlobCase{"C:\\Users\\**", "C:\\Users\\", true},
    GlobCase{"C:\\Users\\**", "C:\\Users", false},
    GlobCase{"C:\\Users\\**", "C:\\UsersX\\a", false},
    GlobCase{"C:\\Users\\**\\*.tmp", "C:\\Users\\a\\b\\c.tmp", true},
    GlobCase{"C:\\Users\\**\\*.tmp", "C:\\Users\\a\\b\\c.txt", false},
    // "**" inside a name is an ordinary "*".
    GlobCase{"C:\\Users\\a**", "C:\\Users\\abc", true},
    GlobCase{"C:\\Users\\a**", "C:\\Users\\a\\b", false},
    // "?" is one character, never a separator; one code point, not one byte.
    GlobCase{"C:\\Users\\?ob", "C:\\Users\\bob", true},
    GlobCase{"C:\\Users?bob", "C:\\Users\\bob", false},
    GlobCase{"C:\\?", "C:\\\xC3\xA9", true},
    GlobCase{"\\\\?\\C:\\Users\\**", "\\\\?\\C:\\Users\\bob", true},
    // Classes: ranges, negation, case, a leading "]", no separators, and a
    // "[" without its "]" taken literally.
    GlobCase{"C:\\[a-c]x", "C:\\bx", true},
    GlobCase{"C:\\[a-c]x", "C:\\Bx", true},
    GlobCase{"C:\\[a-c]x", "C:\\dx", false},
    GlobCase{"C:\\[!a-c]x", "C:\\dx", true},
    GlobCase{"C:\\[^a-c]x", "C:\\Ax", false},
    GlobCase{"C:\\[]]", "C:\\]", true},
    GlobCase{"C:\\a[/\\]b", "C:\\a\\b", false},
    GlobCase{"C:\\[!x]", "C:\\\\", false},
    GlobCase{"C:\\[ab", "C:\\[ab", true},
    GlobCase{"C:\\[ab", "C:\\a", false}));

TEST(Glob, ManyStarsAgainstALongPathStayFast) {
  std::string path = "C:\\" + std::string(100000, 'a');
  EXPECT_FALSE(Glob("C:\\*a*a*a*a*a*a*a*a*a*a*b").matches(path));
  EXPECT_FALSE(Glob("C:\\**\\**\\**\\**\\b").matches(path + "\\a\\a\\a\\a\\a"));
}

TEST(Glob, BytesThatAreNotUtf8MatchOnlyThemselves) {
  EXPECT_TRUE(Glob("C:\\a\xFF").matches("C:\\a\xFF"));
  EXPECT_FALSE(Glob("C:\\a\xFF").matches("C:\\a\xFE"));
  EXPECT_FALSE(Glob("C:\\a\xEF\xBF\xBD").matches("C:\\a\xFF"));
  // Overlong forms, surrogates and values past U+10FFFF are bytes too: an
  // overlong "/" is no separator, and no such sequence equals a stray byte.
  EXPECT_FALSE(Glob("C:\\a/b").matches("C:\\a\xE0\x80\xAF" "b"));
  EXPECT_TRUE(Glob("C:\\a*").matches("C:\\a\xF0\x80\x80\xAF" "b"));
  EXPECT_TRUE(Glob("C:\\a\xE0\x80\xAF" "b").matches("C:\\a\xE0\x80\xAF" "b"));
  EXPECT_FALSE(Glob("C:\\\x80").matches("C:\\\xF4\x90\x82\x80"));
  EXPECT_FALSE(Glob("C:\\?").matches("C:\\\xED\xA0\x80"));
  EXPECT_TRUE(Glob("C:\\???").matches("C:\\\xED\xA0\x80"));
}

TEST(Glob, AnEscapedPathMatchesOnlyItself) {
  const std::string path = "C:\\drop\\a[1]*?.txt";
  Glob glob(escapeGlob(path));
  EXPECT_TRUE(glob.matches(path));
  EXPECT_FALSE(glob.matches("C:\\drop\\a1xy.txt"));
  EXPECT_FALSE(glob.matches("C:\\drop\\a[1]zz.txt"));
}

}  // namespace
}  // namespace tarnwick::services::fs
