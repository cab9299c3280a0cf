/*
 * Checks which paths the scope lets through, given patterns from the configuration, links on disk
 * and items dropped at run time. The tests lay out files and links on the fixture's disk, name
 * them with at(), and ask admits() for a yes or no, or check() for the same decision with an error
 * text. Links are followed before the patterns decide, so the spelling of a path alone does not
 * settle the answer. admitDropped() widens the current scope, whereas a different resource folder
 * takes effect through rebuild().
 */
#include "services/fs/path_scope.h"

#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

using namespace std::string_literals;
using PathScopeTest = testing::FileServices;
using testing::lowerAscii;
using testing::slashed;

TEST_F(PathScopeTest, PreparesTheConfiguredPatternsInOrder) {
  const std::string extended = "\\\\?\\";
  // Each configured pattern is followed by its twin with the extended prefix, and the comparison
  // is sensitive to order. "Users" is listed beside "Users\**" because the latter needs a
  // separator and so does not match the bare folder.
  EXPECT_EQ(scope->patterns(), (std::vector<std::string>{
                                   at("Tools\\Tarnwick\\*"),
                                   extended + at("Tools\\Tarnwick\\*"),
                                   at("Users\\**"),
                                   extended + at("Users\\**"),
                                   at("Users"),
                                   extended + at("Users"),
                                   at("ProgramData\\**"),
                                   extended + at("ProgramData\\**"),
                                   at("Program Files\\**"),
                                   extended + at("Program Files\\**"),
                                   at("Program Files (x86)\\**"),
                                   extended + at("Program Files (x86)\\**"),
                                   at("Windows\\**"),
                                   extended + at("Windows\\**"),
                                   at("Windows\\TEMP\\**"),
                                   extended + at("Windows\\TEMP\\**"),
                               }));
}

TEST_F(PathScopeTest, AdmitsWhatThePatternsCover) {
  disk.file("Users/bob/.config");
  struct Case {
    std::string path;
    bool admitted;
  };
  // "Windows" is refused because it has just the "**" form, yet "Windows\TEMP" passes as an entry
  // below Windows. The row with a NUL needs the s suffix: a plain literal would end at "x" and
  // test an ordinary path under Users instead.
  for (const Case& c : {
           Case{at("Users"), true},
           Case{at("Users\\"), true},
           Case{at("Users\\bob\\notes.txt"), true},
           Case{at("Users\\bob\\not-yet.txt"), true},
           Case{lowerAscii(at("")) + "users\\BOB\\notes.txt", true},
           Case{slashed(at("Users\\bob\\notes.txt")), true},
           Case{"\\\\?\\" + at("Users\\bob\\notes.txt"), true},
           Case{at("Users\\bob\\.config"), true},
           Case{at("Windows"), false},
           Case{at("Windows\\TEMP"), true},
           Case{at("windows\\temp\\a\\b.tmp"), true},
           Case{at("ProgramData"), false},
           Case{at("Program Files (x86)\\Vendor"), true},
           Case{at(""), false},
           Case{at("Other\\x"), false},
           Case{"D:\\x", false},
           Case{"D:\\Users\\bob", false},
           Case{"\\\\server\\share\\Users\\bob", false},
           Case{"Users\\bob", false},
           Case{"", false},
           // "$RESOURCE/*": the executable's folder's direct entries only.
           Case{at("Tools\\Tarnwick\\tarnwick.exe"), true},
           Case{at("Tools\\Tarnwick\\.settings"), true},
           Case{at("Tools\\Tarnwick\\sub\\x.dll"), false},
           Case{at("Tools\\Tarnwick"), false},
           // Names Windows cannot hold, NUL and bytes that are not UTF-8.
           Case{at("Users\\bob\\a*b"), false},
           Case{at("Users\\bob\\x\0y"s), false},
           Case{at("Users\\bob\\\xFF"), false},
       })
    EXPECT_EQ(scope->admits(c.path), c.admitted) << c.path;
}

TEST_F(PathScopeTest, RefusesWithTheResolvedPath) {
  // The refusal carries the path in its text, and an admitted path gives a result that tests as
  // true.
  auto refused = scope->check("D:\\x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path not allowed on the configured scope: D:\\x");
  EXPECT_TRUE(scope->check(at("Users\\bob")));
}

TEST_F(PathScopeTest, ANameTooLongToExistIsJudgedAsWritten) {
  // File systems commonly cap a single name at 255 characters, so 300 cannot exist on disk and the
  // patterns have to decide from the text.
  const std::string tooLong(300, 's');
  EXPECT_TRUE(scope->admits(at("Users\\bob\\") + tooLong));
  EXPECT_TRUE(scope->admits(at("Windows\\") + tooLong + "\\bob"));
  EXPECT_FALSE(scope->admits(at("Other\\") + tooLong));
}

TEST_F(PathScopeTest, JudgesAPathByWhereItReallyLeads) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  disk.folder("Other/inside");
  disk.link("Users/bob/out", disk.outside());
  // The target does not exist, so this link cannot be followed to a real file. It still has to be
  // refused for where it points.
  disk.link("Users/bob/dangling-out", disk.outside() / "missing");
  // This makes "Users\bob\root\evil.txt" look covered by "Users\**" while it really means
  // "C:\evil.txt", which no pattern covers. The same link followed by "Users\bob\notes.txt" leads
  // back into scope and is admitted.
  disk.link("Users/bob/root", disk.root());
  // The opposite direction: the spelling lies under Other, which is out of scope, but the target
  // is Users\bob.
  disk.link("Other/to-bob", disk.native("Users/bob"));
  struct Case {
    std::string path;
    bool admitted;
  };
  for (const Case& c : {
           // Out of the drive: nothing there exists for the host.
           Case{at("Users\\bob\\out"), false},
           Case{at("Users\\bob\\out\\new.txt"), false},
           Case{at("Users\\bob\\dangling-out"), false},
           // Through a link to the drive's root, to a place out of scope.
           Case{at("Users\\bob\\root\\evil.txt"), false},
           Case{at("Users\\bob\\root\\Other\\inside"), false},
           Case{at("Users\\bob\\root\\Users\\bob\\notes.txt"), true},
           // From out of scope into it.
           Case{at("Other\\to-bob\\notes.txt"), true},
       })
    EXPECT_EQ(scope->admits(c.path), c.admitted) << c.path;

  // A name too long to exist anywhere ends the look at links, not the test:
  // the links before it still decide where the path leads.
  const std::string tooLong(300, 's');
  // Here to-bob turns the path into Users\bob plus the long name, which is in scope. In the last
  // check root turns it into Other plus the long name, which is not, although both spellings
  // suggest the reverse.
  EXPECT_TRUE(scope->admits(at("Other\\to-bob\\") + tooLong));
  EXPECT_FALSE(scope->admits(at("Users\\bob\\out\\") + tooLong));
  EXPECT_FALSE(scope->admits(at("Users\\bob\\root\\Other\\") + tooLong));
}

// Where a folder plays drive C:, "C:name" counts from the drive's root.
#ifndef _WIN32
TEST_F(PathScopeTest, ADriveRelativePathCountsFromTheRoot) {
  const std::string tooLong(300, 's');
  // Read from the root this is "C:\Windows\" and so on, covered by "Windows\**". The long name
  // takes the route where the look at links stops early; the next check uses a path of ordinary
  // names.
  EXPECT_TRUE(scope->admits("C:Windows\\" + tooLong + "\\bob"));
  EXPECT_TRUE(scope->admits("C:Users\\bob\\notes.txt"));
  EXPECT_FALSE(scope->admits("C:Other\\x"));
}
#endif

TEST_F(PathScopeTest, TakesTheResourceFolderLiterally) {
  disk.file("Tools/Tarn[1]/tarnwick.exe");
  // Read as a pattern, "Tarn[1]" is a class that matches "Tarn1" and not itself. Both folders
  // exist, so an unescaped name would turn both expectations round.
  disk.file("Tools/Tarn1/tarnwick.exe");
  // A copy, so the fixture's own folders stay as they were; the scope sees the change once
  // rebuild() has run.
  auto changed = folders;
  changed.resource = at("Tools\\Tarn[1]");
  rebuild(changed);
  EXPECT_TRUE(scope->admits(at("Tools\\Tarn[1]\\tarnwick.exe")));
  EXPECT_FALSE(scope->admits(at("Tools\\Tarn1\\tarnwick.exe")));
}

// Only where a folder plays drive C: can a folder lie off every drive.
#ifndef _WIN32
TEST_F(PathScopeTest, AResourceFolderOffTheDriveAdmitsNothingOnIt) {
  auto changed = folders;
  changed.resource = "/opt/tarnwick";
  rebuild(changed);
  // This is what the folder would become if its leading slash were taken for the root of C:.
  EXPECT_FALSE(scope->admits("C:\\opt\\tarnwick\\x"));
  EXPECT_FALSE(scope->admits("C:\\x"));
}
#endif

TEST_F(PathScopeTest, ADroppedFileAdmitsExactlyThatFile) {
  disk.file("Other/a[1].txt");
  disk.file("Other/a1.txt");
  // The flag tells a file (false) from a folder (true). The brackets in the name must be taken
  // literally, or a1.txt would be admitted in place of the dropped file.
  scope->admitDropped(at("Other\\a[1].txt"), false);
  EXPECT_TRUE(scope->admits(at("Other\\a[1].txt")));
  EXPECT_TRUE(scope->admits(lowerAscii(slashed(at(""))) + "other/A[1].TXT"));
  EXPECT_FALSE(scope->admits(at("Other\\a1.txt")));
  EXPECT_FALSE(scope->admits(at("Other")));
}

TEST_F(PathScopeTest, ADroppedFolderAdmitsItselfAndItsDirectEntries) {
  disk.file("Other/Drop/inner/deep.txt");
  // The grant reaches one level down: "inner" is admitted but "inner\deep.txt" is not. Entries
  // need not exist yet, as new.txt shows, and the parent folder gains nothing.
  scope->admitDropped(at("Other\\Drop"), true);
  EXPECT_TRUE(scope->admits(at("Other\\Drop")));
  EXPECT_TRUE(scope->admits(at("Other\\Drop\\inner")));
  EXPECT_TRUE(scope->admits(at("Other\\Drop\\new.txt")));
  EXPECT_FALSE(scope->admits(at("Other\\Drop\\inner\\deep.txt")));
  EXPECT_FALSE(scope->admits(at("Other")));
}

TEST_F(PathScopeTest, ADroppedLinkToAFolderAdmitsItAndWhereItLeads) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  disk.file("Other/Drop/inner/deep.txt");
  disk.link("Other/DropLink", disk.native("Other/Drop"));
  // Both names have to be admitted, because a path through the link is judged by its target:
  // "DropLink\inner" really is "Drop\inner". As a result Drop itself opens up one level, though
  // just the link was dropped.
  scope->admitDropped(at("Other\\DropLink"), true);
  EXPECT_TRUE(scope->admits(at("Other\\DropLink")));
  EXPECT_TRUE(scope->admits(at("Other\\DropLink\\inner")));
  EXPECT_TRUE(scope->admits(at("Other\\Drop\\new.txt")));
  EXPECT_FALSE(scope->admits(at("Other\\DropLink\\inner\\deep.txt")));
  EXPECT_FALSE(scope->admits(at("Other")));
}

TEST_F(PathScopeTest, ARelativePathIsNotTakenForTheDriveItsNamesSpell) {
  // What follows ".\" is a full path with its drive, but here it merely names entries below the
  // current folder. The last check admits the same text without the prefix, so the prefix alone
  // causes the refusal.
  EXPECT_FALSE(scope->admits(".\\" + at("Users\\bob\\notes.txt")));
  EXPECT_FALSE(scope->admits("./" + lowerAscii(slashed(at("Windows/TEMP/x")))));
  EXPECT_TRUE(scope->admits(at("Users\\bob\\notes.txt")));
}

// The root of a drive, whose name ends in a separator: on Windows the real
// drive C:, which the scope only names (nothing on it is touched).
TEST_F(PathScopeTest, ADroppedDriveRootAdmitsItsDirectEntries) {
  disk.file("Other/a.txt");
  // No configured pattern covers the root or Other, so their admission below comes from this call.
  // "Other\a.txt" is two levels down and stays out.
  scope->admitDropped("C:\\", true);
  EXPECT_TRUE(scope->admits("C:\\"));
  EXPECT_TRUE(scope->admits("C:\\Other"));
  EXPECT_TRUE(scope->admits("C:\\new.txt"));
  EXPECT_FALSE(scope->admits("C:\\Other\\a.txt"));
}

}  // namespace
}  // namespace tarnwick::services::fs
