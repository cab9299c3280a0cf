/*
 * Pins the text rules for Windows paths with literal inputs and results, without laying out any
 * files. Normalising and joining run through tables whose failures print the input; climbing is
 * asked directly.
 */
#include "services/fs/windows_path.h"

#include <gtest/gtest.h>

namespace tarnwick::services::fs {
namespace {

TEST(WindowsPath, NormalisingJoinsTheNamesWithSingleBackslashes) {
  struct Case {
    const char* path;
    const char* normalised;
  };
  for (const Case& c : {
           Case{"C:/Users//bob/./x.txt/", "C:\\Users\\bob\\x.txt"},
           Case{"C:\\", "C:\\"},
           Case{"C:/", "C:\\"},
           Case{"C:", "C:"},
           Case{"c:\\users\\..\\x", "c:\\users\\..\\x"},
           Case{"\\\\?\\C:\\Users\\", "\\\\?\\C:\\Users"},
           Case{"//?/C:/Users", "\\\\?\\C:\\Users"},
           Case{"\\\\server\\share\\a\\", "\\\\server\\share\\a"},
           Case{"Users\\bob", "Users\\bob"},
           Case{"", ""},
           // A first name that looks like a drive keeps the "." that keeps it relative.
           Case{".\\D:\\x", ".\\D:\\x"},
           Case{"./c:x", ".\\c:x"},
           Case{"\\D:\\x", "\\D:\\x"},
       })
    EXPECT_EQ(normalizeWindowsPath(c.path), c.normalised) << c.path;
  // Once "x" and ".." cancel out, "D:" would come first and read as a drive, so ".\" goes ahead of
  // it. Below, "C:\" still leads and no dot is needed.
  EXPECT_EQ(collapseWindowsPath("x\\..\\D:\\y"), ".\\D:\\y");
  EXPECT_EQ(collapseWindowsPath("C:\\x\\..\\D:"), "C:\\D:");
}

TEST(WindowsPath, JoiningFollowsTheWindowsRule) {
  struct Case {
    const char* base;
    const char* path;
    const char* joined;
  };
  for (const Case& c : {
           Case{"C:\\Users\\bob\\AppData\\Local\\com.tarnwick.application", "",
                "C:\\Users\\bob\\AppData\\Local\\com.tarnwick.application\\"},
           Case{"C:\\a", "x.reg", "C:\\a\\x.reg"},
           Case{"C:\\a\\", "x.reg", "C:\\a\\x.reg"},
           Case{"C:\\a", "D:\\b", "D:\\b"},
           Case{"C:\\a", "\\b", "C:\\b"},
           Case{"C:\\a", "\\\\server\\share", "\\\\server\\share"},
           Case{"", "b", "b"},
       })
    EXPECT_EQ(joinWindowsPath(c.base, c.path), c.joined) << c.base << " + " << c.path;
}

// The ".." may follow a drive directly, as in "C:..\x", but "..x", "..." and "a..b" are ordinary
// names.
TEST(WindowsPath, OnlyAWholeDoubleDotNameClimbs) {
  EXPECT_TRUE(climbsToParent(".."));
  EXPECT_TRUE(climbsToParent("C:\\Users\\..\\Windows"));
  EXPECT_TRUE(climbsToParent("C:/Users/bob/.."));
  EXPECT_TRUE(climbsToParent("..\\x"));
  EXPECT_TRUE(climbsToParent("C:..\\x"));
  EXPECT_TRUE(climbsToParent("c:.."));
  EXPECT_FALSE(climbsToParent("C:..x"));
  EXPECT_FALSE(climbsToParent("C:\\Users\\...\\a..b\\..c"));
  EXPECT_FALSE(climbsToParent(""));
}

}  // namespace
}  // namespace tarnwick::services::fs
