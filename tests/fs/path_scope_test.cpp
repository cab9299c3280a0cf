#include "services/fs/path_scope.h"

#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

using namespace std::string_literals;
using PathScopeTest = testing::FileServices;

TEST_F(PathScopeTest, PreparesTheConfiguredPatternsInOrder) {
  EXPECT_EQ(scope->patterns(), (std::vector<std::string>{
                                   "C:\\Tools\\Tarnwick\\*",
                                   "\\\\?\\C:\\Tools\\Tarnwick\\*",
                                   "C:\\Users\\**",
                                   "\\\\?\\C:\\Users\\**",
                                   "C:\\Users",
                                   "\\\\?\\C:\\Users",
                                   "C:\\ProgramData\\**",
                                   "\\\\?\\C:\\ProgramData\\**",
                                   "C:\\Program Files\\**",
                                   "\\\\?\\C:\\Program Files\\**",
                                   "C:\\Program Files (x86)\\**",
                                   "\\\\?\\C:\\Program Files (x86)\\**",
                                   "C:\\Windows\\**",
                                   "\\\\?\\C:\\Windows\\**",
                                   "C:\\Windows\\TEMP\\**",
                                   "\\\\?\\C:\\Windows\\TEMP\\**",
                               }));
}

TEST_F(PathScopeTest, AdmitsWhatThePatternsCover) {
  disk.file("Users/bob/.config");
  struct Case {
    std::string path;
    bool admitted;
  };
  for (const Case& c : {
           Case{"C:\\Users", true},
           Case{"C:\\Users\\", true},
           Case{"C:\\Users\\bob\\notes.txt", true},
           Case{"C:\\Users\\bob\\not-yet.txt", true},
           Case{"c:\\users\\BOB\\notes.txt", true},
           Case{"C:/Users/bob/notes.txt", true},
           Case{"\\\\?\\C:\\Users\\bob\\notes.txt", true},
           Case{"C:\\Users\\bob\\.config", true},
           Case{"C:\\Windows", false},
           Case{"C:\\Windows\\TEMP", true},
           Case{"C:\\windows\\temp\\a\\b.tmp", true},
           Case{"C:\\ProgramData", false},
           Case{"C:\\Program Files (x86)\\Vendor", true},
           Case{"C:\\", false},
           Case{"C:\\Other\\x", false},
           Case{"D:\\x", false},
           Case{"D:\\Users\\bob", false},
           Case{"\\\\server\\share\\Users\\bob", false},
           Case{"Users\\bob", false},
           Case{"", false},
           // "$RESOURCE/*": the executable's folder's direct entries only.
           Case{"C:\\Tools\\Tarnwick\\tarnwick.exe", true},
           Case{"C:\\Tools\\Tarnwick\\.settings", true},
           Case{"C:\\Tools\\Tarnwick\\sub\\x.dll", false},
           Case{"C:\\Tools\\Tarnwick", false},
           // Names Windows cannot hold, NUL and bytes that are not UTF-8.
           Case{"C:\\Users\\bob\\a*b", false},
           Case{"C:\\Users\\bob\\x\0y"s, false},
           Case{"C:\\Users\\bob\\\xFF", false},
       })
    EXPECT_EQ(scope->admits(c.path), c.admitted) << c.path;
}

TEST_F(PathScopeTest, RefusesWithTheResolvedPath) {
  auto refused = scope->check("D:\\x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path not allowed on the configured scope: D:\\x");
  EXPECT_TRUE(scope->check("C:\\Users\\bob"));
}

TEST_F(PathScopeTest, JudgesAPathByWhereItReallyLeads) {
  disk.folder("Other/inside");
  disk.link("Users/bob/out", disk.outside());
  disk.link("Users/bob/dangling-out", disk.outside() / "missing");
  disk.link("Users/bob/root", disk.root());
  disk.link("Other/to-bob", disk.native("Users/bob"));
  struct Case {
    const char* path;
    bool admitted;
  };
  for (const Case& c : {
           // Out of the drive: nothing there exists for the host.
           Case{"C:\\Users\\bob\\out", false},
           Case{"C:\\Users\\bob\\out\\new.txt", false},
           Case{"C:\\Users\\bob\\dangling-out", false},
           // Through a link to the drive's root, to a place out of scope.
           Case{"C:\\Users\\bob\\root\\evil.txt", false},
           Case{"C:\\Users\\bob\\root\\Other\\inside", false},
           Case{"C:\\Users\\bob\\root\\Users\\bob\\notes.txt", true},
           // From out of scope into it.
           Case{"C:\\Other\\to-bob\\notes.txt", true},
       })
    EXPECT_EQ(scope->admits(c.path), c.admitted) << c.path;

  // A name too long to exist anywhere ends the look at links, not the test:
  // the links before it still decide where the path leads.
  const std::string tooLong(300, 's');
  EXPECT_TRUE(scope->admits("C:Windows\\" + tooLong + "\\bob"));
  EXPECT_TRUE(scope->admits("C:\\Other\\to-bob\\" + tooLong));
  EXPECT_FALSE(scope->admits("C:\\Users\\bob\\out\\" + tooLong));
  EXPECT_FALSE(scope->admits("C:\\Users\\bob\\root\\Other\\" + tooLong));
}

TEST_F(PathScopeTest, TakesTheResourceFolderLiterally) {
  disk.file("Tools/Tarn[1]/tarnwick.exe");
  disk.file("Tools/Tarn1/tarnwick.exe");
  auto changed = folders;
  changed.resource = "C:\\Tools\\Tarn[1]";
  rebuild(changed);
  EXPECT_TRUE(scope->admits("C:\\Tools\\Tarn[1]\\tarnwick.exe"));
  EXPECT_FALSE(scope->admits("C:\\Tools\\Tarn1\\tarnwick.exe"));
}

TEST_F(PathScopeTest, AResourceFolderOffTheDriveAdmitsNothingOnIt) {
  auto changed = folders;
  changed.resource = "/opt/tarnwick";
  rebuild(changed);
  EXPECT_FALSE(scope->admits("C:\\opt\\tarnwick\\x"));
  EXPECT_FALSE(scope->admits("C:\\x"));
}

TEST_F(PathScopeTest, ADroppedFileAdmitsExactlyThatFile) {
  disk.file("Other/a[1].txt");
  disk.file("Other/a1.txt");
  scope->admitDropped("C:\\Other\\a[1].txt", false);
  EXPECT_TRUE(scope->admits("C:\\Other\\a[1].txt"));
  EXPECT_TRUE(scope->admits("c:/other/A[1].TXT"));
  EXPECT_FALSE(scope->admits("C:\\Other\\a1.txt"));
  EXPECT_FALSE(scope->admits("C:\\Other"));
}

TEST_F(PathScopeTest, ADroppedFolderAdmitsItselfAndItsDirectEntries) {
  disk.file("Other/Drop/inner/deep.txt");
  disk.link("Other/DropLink", disk.native("Other/Drop"));
  scope->admitDropped("C:\\Other\\DropLink", true);
  EXPECT_TRUE(scope->admits("C:\\Other\\DropLink"));
  EXPECT_TRUE(scope->admits("C:\\Other\\DropLink\\inner"));
  EXPECT_TRUE(scope->admits("C:\\Other\\Drop\\new.txt"));
  EXPECT_FALSE(scope->admits("C:\\Other\\DropLink\\inner\\deep.txt"));
  EXPECT_FALSE(scope->admits("C:\\Other"));
}

TEST_F(PathScopeTest, ARelativePathIsNotTakenForTheDriveItsNamesSpell) {
  EXPECT_FALSE(scope->admits(".\\C:\\Users\\bob\\notes.txt"));
  EXPECT_FALSE(scope->admits("./c:/Windows/TEMP/x"));
  EXPECT_TRUE(scope->admits("C:\\Users\\bob\\notes.txt"));
}

TEST_F(PathScopeTest, ADroppedDriveRootAdmitsItsDirectEntries) {
  disk.file("Other/a.txt");
  scope->admitDropped("C:\\", true);
  EXPECT_TRUE(scope->admits("C:\\"));
  EXPECT_TRUE(scope->admits("C:\\Other"));
  EXPECT_TRUE(scope->admits("C:\\new.txt"));
  EXPECT_FALSE(scope->admits("C:\\Other\\a.txt"));
}

}  // namespace
}  // namespace tarnwick::services::fs
