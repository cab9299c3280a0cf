// The "Fs" module against a temporary drive: answers, failure texts, and what
// is (and is not) done on disk.
#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

namespace native = std::filesystem;
using namespace std::string_literals;
using Json = bridge::Json;
namespace windows_error = testing::windows_error;
using testing::lowerAscii;
using testing::slashed;

// Calls go through the inherited fs() and path(), which pass the command and its arguments to the
// modules just as named, so the tests see the same answers and error texts that a caller would.
class FsModuleTest : public testing::FileServices {
 protected:
  // A call that must fail; answers its text.
  std::string failure(const std::string& cmd, const Json& message) {
    // An unexpected answer is reported with its content, and the empty text returned then fails
    // the caller's comparison as well, without error() being read from a success.
    auto answer = fs(cmd, message);
    EXPECT_FALSE(answer) << cmd << " " << message.dump() << " answered " << (answer ? answer->dump() : "");
    return answer ? "" : answer.error();
  }

  // A file has no "children" member at all; that is how a listing tells it from a folder.
  static Json entry(const std::string& path, const std::string& name) { return {{"path", path}, {"name", name}}; }
  // A folder has "children" even when the list is empty, which also stands for a folder that was
  // not entered.
  static Json folder(const std::string& path, const std::string& name, Json children = Json::array()) {
    return {{"path", path}, {"name", name}, {"children", std::move(children)}};
  }
};

// The order ignores case: bob comes before Default, although "D" sorts before "b" by byte value.
// Folders are not grouped, so desktop.ini stands between two of them. Without "recursive" the
// children of bob stay empty even though the folder has contents.
TEST_F(FsModuleTest, ListsTheUsersFolderAsWindowsDoes) {
  disk.folder("Users/Public");
  disk.folder("Users/Default");
  disk.file("Users/desktop.ini");

  auto listed = fs("readDir", {{"path", at("Users")}, {"options", Json::object()}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({
                         folder(at("Users\\bob"), "bob"),
                         folder(at("Users\\Default"), "Default"),
                         entry(at("Users\\desktop.ini"), "desktop.ini"),
                         folder(at("Users\\Public"), "Public"),
                     }));
}

// The same listing with two links added. They appear as folders under their own names, with
// nothing that marks them as links, and Default sorts before Default User because it is the
// shorter of the two.
TEST_F(FsModuleTest, ListsLinksToFoldersAsFolders) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  disk.folder("Users/Public");
  disk.folder("Users/Default");
  disk.file("Users/desktop.ini");
  disk.link("Users/All Users", disk.native("ProgramData"));
  disk.link("Users/Default User", disk.native("Users/Default"));

  auto listed = fs("readDir", {{"path", at("Users")}, {"options", Json::object()}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({
                         folder(at("Users\\All Users"), "All Users"),
                         folder(at("Users\\bob"), "bob"),
                         folder(at("Users\\Default"), "Default"),
                         folder(at("Users\\Default User"), "Default User"),
                         entry(at("Users\\desktop.ini"), "desktop.ini"),
                         folder(at("Users\\Public"), "Public"),
                     }));
}

// Entry paths are the text that was asked for plus the name, not the canonical path: "c:/users/"
// gives "c:/users/bob", with its lower case and forward slashes kept and no second separator
// added. The call also shows that "options" may be left out.
TEST_F(FsModuleTest, EntryPathsKeepTheFolderPathAsResolved) {
  const std::string asked = lowerAscii(slashed(at("Users/")));  // "c:/users/"
  auto listed = fs("readDir", {{"path", asked}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({folder(asked + "bob", "bob")}));
}

// A link is always listed, but entered only where its target is allowed: alice lies in the scope,
// while other and out do not. loop leads back to the folder being listed and is not entered, or
// the listing would never end.
TEST_F(FsModuleTest, ListsRecursivelyThroughLinksOnlyWhereTheScopeAdmits) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  disk.file("Users/alice/a.txt");
  disk.file("Other/secret.txt");
  disk.file("Users/bob/Stuff/inner.txt");
  // The fixture's own entries go first, to keep the expected tree down to what this test is about.
  disk.remove("Users/bob/notes.txt");
  disk.remove("Users/bob/AppData");
  disk.link("Users/bob/alice", disk.native("Users/alice"));
  disk.link("Users/bob/other", disk.native("Other"));
  disk.link("Users/bob/loop", disk.native("Users/bob"));
  disk.link("Users/bob/out", disk.outside());

  auto listed = fs("readDir", {{"path", at("Users\\bob")}, {"options", {{"recursive", true}}}});
  ASSERT_TRUE(listed) << listed.error();
  // What is found through alice keeps the path through the link, Users\bob\alice\a.txt, and not
  // the path of the folder it leads to.
  EXPECT_EQ(*listed, Json::array({
                         folder(at("Users\\bob\\alice"), "alice",
                                Json::array({entry(at("Users\\bob\\alice\\a.txt"), "a.txt")})),
                         folder(at("Users\\bob\\loop"), "loop"),
                         folder(at("Users\\bob\\other"), "other"),
                         folder(at("Users\\bob\\out"), "out"),
                         folder(at("Users\\bob\\Stuff"), "Stuff",
                                Json::array({entry(at("Users\\bob\\Stuff\\inner.txt"), "inner.txt")})),
                     }));
}

// Recursion without links, so that it is also covered where links cannot be made. An empty folder
// and a file differ in the answer only by the "children" member.
TEST_F(FsModuleTest, ListsATreeRecursively) {
  disk.file("Users/bob/Stuff/inner.txt");
  disk.folder("Users/bob/Stuff/Empty");
  disk.remove("Users/bob/notes.txt");
  disk.remove("Users/bob/AppData");

  auto listed = fs("readDir", {{"path", at("Users\\bob")}, {"options", {{"recursive", true}}}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({
                         folder(at("Users\\bob\\Stuff"), "Stuff",
                                Json::array({folder(at("Users\\bob\\Stuff\\Empty"), "Empty"),
                                             entry(at("Users\\bob\\Stuff\\inner.txt"), "inner.txt")})),
                     }));
}

// Inside a tree, read-only files are removed at any depth, although removeFile refuses one by
// itself. Links in the tree go as links: the folders behind junction and out have to be there
// afterwards.
TEST_F(FsModuleTest, RemovesATreeWithReadOnlyFilesAndLeavesLinkTargetsAlone) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/locked.tmp");
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/deep/er/locked.tmp");
  disk.file("ProgramData/Vendor/keep.dat", "keep");
  disk.link("Users/bob/AppData/Local/Temp/junction", disk.native("ProgramData/Vendor"));
  disk.link("Users/bob/AppData/Local/Temp/out", disk.outside());

  auto removed = fs("removeDir", {{"path", at("Users\\bob\\AppData\\Local\\Temp")}, {"options", {{"recursive", true}}}});
  ASSERT_TRUE(removed) << removed.error();
  // Commands with nothing to report answer null, which is a success and not a missing answer.
  EXPECT_EQ(*removed, Json(nullptr));
  EXPECT_FALSE(native::exists(disk.native("Users/bob/AppData/Local/Temp")));
  EXPECT_TRUE(native::exists(disk.native("ProgramData/Vendor/keep.dat")));
  EXPECT_TRUE(native::exists(disk.outside()));
}

// The part of the removal that needs no links, run on its own so that it is not skipped with them.
TEST_F(FsModuleTest, RemovesATreeWithReadOnlyFiles) {
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/locked.tmp");
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/deep/er/locked.tmp");
  disk.file("Users/bob/AppData/Local/Temp/deep/plain.tmp");

  auto removed = fs("removeDir", {{"path", at("Users\\bob\\AppData\\Local\\Temp")}, {"options", {{"recursive", true}}}});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, Json(nullptr));
  EXPECT_FALSE(native::exists(disk.native("Users/bob/AppData/Local/Temp")));
  // The parent has to stay: the removal ends at the folder named in the call.
  EXPECT_TRUE(native::exists(disk.native("Users/bob/AppData/Local")));
}

TEST_F(FsModuleTest, DoesNotRemoveAReadOnlyFile) {
  disk.readOnlyFile("Users/bob/locked.txt");
  // systemText is given both forms of the failure, the text used where a folder plays C: and the
  // Windows error code, so one expectation serves both systems.
  EXPECT_EQ(failure("removeFile", {{"path", at("Users\\bob\\locked.txt")}}),
            "path: " + at("Users\\bob\\locked.txt") + ": " +
                testing::systemText("Permission denied (os error 13)", windows_error::kAccessDenied));
  EXPECT_TRUE(native::exists(disk.native("Users/bob/locked.txt")));
}

// The path module and the fs module must agree on directory 24: the first resolves it to the cache
// folder, and the second writes a relative name into it.
TEST_F(FsModuleTest, WritesTheScratchFileIntoTheCacheFolder) {
  auto cache = path("resolvePath", {{"path", ""}, {"directory", 24}});
  ASSERT_TRUE(cache) << cache.error();
  // An empty path joined to the folder leaves the trailing backslash.
  EXPECT_EQ(*cache, at("Users\\bob\\AppData\\Local\\com.tarnwick.application\\"));

  // The first three bytes spell REG, then comes a line feed, then 0xFF, which is never valid in
  // UTF-8. A write that treated the contents as text would change or refuse them.
  auto written = fs("writeFile", {{"path", "x.reg"}, {"contents", {0x52, 0x45, 0x47, 0x0A, 0xFF}}, {"options", {{"dir", 24}}}});
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, Json(nullptr));
  // Opened in binary mode so that Windows does not translate line ends and hide a difference.
  std::ifstream in(disk.native("Users/bob/AppData/Local/com.tarnwick.application/x.reg"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "REG\n\xFF");
}

// The base folder comes from the user's profile and may lie on a drive that the scope does not
// cover. The refusal names the complete path, base folder included, because the relative name
// alone would not explain it.
TEST_F(FsModuleTest, RefusesTheCacheFolderOfAProfileOnAnotherDrive) {
  auto moved = folders;
  moved.localAppData = "D:\\Profiles\\bob\\AppData\\Local";
  // The scope and both modules were made with the old folders, so changing the folders alone would
  // have no effect on them.
  rebuild(moved);
  EXPECT_EQ(failure("writeFile", {{"path", "x.reg"}, {"contents", Json::array()}, {"options", {{"dir", 24}}}}),
            "path not allowed on the configured scope: D:\\Profiles\\bob\\AppData\\Local\\com.tarnwick.application\\x.reg");
}

// One walk through the commands that succeed. From createDir on, each step works on what the step
// before left, which is why those are ASSERTs.
TEST_F(FsModuleTest, OperationsDoWhatTheirNamesSay) {
  EXPECT_EQ(*fs("exists", {{"path", at("Users\\bob\\notes.txt")}}), true);
  EXPECT_EQ(*fs("exists", {{"path", at("Windows\\TEMP")}}), true);
  // A missing file is an answer of false and not a failure.
  EXPECT_EQ(*fs("exists", {{"path", at("Users\\bob\\none.txt")}}), false);
  // With dir 11 the relative name finds the notes.txt in Users\bob, the only one the fixture
  // makes.
  EXPECT_EQ(*fs("exists", {{"path", "notes.txt"}, {"options", {{"dir", 11}}}}), true);
  // The same file read both ways: readFile gives a list of byte values, where 104 is "h", and
  // readTextFile gives a string.
  EXPECT_EQ(*fs("readFile", {{"path", at("Users\\bob\\notes.txt")}}), Json::array({104, 101, 108, 108, 111}));
  EXPECT_EQ(*fs("readTextFile", {{"path", at("Users\\bob\\notes.txt")}}), "hello");

  // Neither a nor b exists yet, so this needs "recursive".
  ASSERT_TRUE(fs("createDir", {{"path", at("Users\\bob\\a\\b")}, {"options", {{"recursive", true}}}}));
  EXPECT_TRUE(native::is_directory(disk.native("Users/bob/a/b")));
  ASSERT_TRUE(fs("copyFile", {{"source", at("Users\\bob\\notes.txt")}, {"destination", at("Users\\bob\\a\\copy.txt")}}));
  ASSERT_TRUE(fs("renameFile", {{"oldPath", at("Users\\bob\\a\\copy.txt")}, {"newPath", at("Users\\bob\\a\\b\\moved.txt")}}));
  EXPECT_EQ(*fs("readTextFile", {{"path", at("Users\\bob\\a\\b\\moved.txt")}}), "hello");
  ASSERT_TRUE(fs("removeFile", {{"path", at("Users\\bob\\a\\b\\moved.txt")}}));
  // Without "recursive" only an empty folder can be removed, so the file in it has to go first.
  ASSERT_TRUE(fs("removeDir", {{"path", at("Users\\bob\\a\\b")}}));
  EXPECT_FALSE(native::exists(disk.native("Users/bob/a/b")));
}

// Each text starts with the path as it was asked for, or with both paths for a copy or a rename,
// and ends with the system's own message. The rows run against one drive in turn, so a call that
// failed but still changed something could disturb the rows after it.
TEST_F(FsModuleTest, FailuresCarryThePathAndTheSystemsText) {
  using testing::systemText;
  // The literal is split because a hex escape takes as many digits as follow it, and "b" would be
  // read as one more.
  disk.file("Users/bob/bad.txt", "a\xFF" "b");
  disk.readOnlyFile("Users/bob/locked.txt");
  const std::string bob = at("Users\\bob");
  // Windows has separate codes for a missing file and a missing folder on the way to it, while
  // POSIX has one text for both. The row with Missing\x.txt therefore passes its own code.
  const std::string notFound = systemText("No such file or directory (os error 2)", windows_error::kFileNotFound);
  const std::string denied = systemText("Permission denied (os error 13)", windows_error::kAccessDenied);
  struct Case {
    const char* cmd;
    Json message;
    std::string text;
  };
  // LOCKED.TXT and Locked.txt have to meet the read-only locked.txt, which they do only if names
  // are matched without regard to case. In bad.txt the "a" at index 0 is valid, so the bad
  // sequence is reported at index 1. A base folder that Windows lacks fails with a text of its own
  // and names no path.
  for (const Case& c : {
           Case{"removeDir", {{"path", bob + "\\gone"}, {"options", {{"recursive", true}}}},
                "path: " + bob + "\\gone: " + notFound},
           Case{"removeDir", {{"path", bob}},
                "path: " + bob + " (non recursive): " +
                    systemText("Directory not empty (os error 39)", windows_error::kDirNotEmpty)},
           Case{"removeDir", {{"path", bob + "\\notes.txt"}, {"options", {{"recursive", true}}}},
                "path: " + bob + "\\notes.txt: " +
                    systemText("Not a directory (os error 20)", windows_error::kDirectory)},
           Case{"writeFile", {{"path", bob + "\\Missing\\x.txt"}, {"contents", {1}}},
                "path: " + bob + "\\Missing\\x.txt: " +
                    systemText("No such file or directory (os error 2)", windows_error::kPathNotFound)},
           // A read-only file is neither written, nor replaced, nor removed.
           Case{"writeFile", {{"path", bob + "\\locked.txt"}, {"contents", {1}}},
                "path: " + bob + "\\locked.txt: " + denied},
           Case{"writeFile", {{"path", bob + "\\LOCKED.TXT"}, {"contents", {1}}},
                "path: " + bob + "\\LOCKED.TXT: " + denied},
           Case{"copyFile", {{"source", bob + "\\notes.txt"}, {"destination", bob + "\\locked.txt"}},
                "source: " + bob + "\\notes.txt, dest: " + bob + "\\locked.txt: " + denied},
           Case{"renameFile", {{"oldPath", bob + "\\notes.txt"}, {"newPath", bob + "\\locked.txt"}},
                "old: " + bob + "\\notes.txt, new: " + bob + "\\locked.txt: " + denied},
           Case{"renameFile", {{"oldPath", bob + "\\notes.txt"}, {"newPath", bob + "\\Locked.txt"}},
                "old: " + bob + "\\notes.txt, new: " + bob + "\\Locked.txt: " + denied},
           Case{"removeFile", {{"path", bob + "\\locked.txt"}}, "path: " + bob + "\\locked.txt: " + denied},
           Case{"readFile", {{"path", bob}},
                "path: " + bob + ": " + systemText("Is a directory (os error 21)", windows_error::kAccessDenied)},
           Case{"readTextFile", {{"path", bob + "\\bad.txt"}},
                "path: " + bob + "\\bad.txt: invalid utf-8 sequence of 1 bytes from index 1"},
           Case{"createDir", {{"path", bob}},
                "path: " + bob + ": " + systemText("File exists (os error 17)", windows_error::kAlreadyExists)},
           Case{"copyFile", {{"source", bob + "\\none.txt"}, {"destination", bob + "\\copy.txt"}},
                "source: " + bob + "\\none.txt, dest: " + bob + "\\copy.txt: " + notFound},
           Case{"renameFile", {{"oldPath", bob + "\\none.txt"}, {"newPath", bob + "\\new.txt"}},
                "old: " + bob + "\\none.txt, new: " + bob + "\\new.txt: " + notFound},
           Case{"exists", {{"path", "D:\\x"}}, "path not allowed on the configured scope: D:\\x"},
           Case{"readDir", {{"path", at("Windows")}}, "path not allowed on the configured scope: " + at("Windows")},
           Case{"exists", {{"path", "x"}, {"options", {{"dir", 10}}}},
                "the base folder `Font` does not exist on Windows"},
       }) {
    EXPECT_EQ(failure(c.cmd, c.message), c.text) << c.cmd << " " << c.message.dump();
  }
  // A failed write must not leave behind the folder it could not find.
  EXPECT_FALSE(native::exists(disk.native("Users/bob/Missing")));
  // The contents show that no refused write had already emptied the file, and that neither the
  // copy nor the renames touched the two files.
  EXPECT_EQ(*fs("readTextFile", {{"path", bob + "\\locked.txt"}}), "content");
  EXPECT_EQ(*fs("readTextFile", {{"path", bob + "\\notes.txt"}}), "hello");
}

TEST_F(FsModuleTest, ListingAFileFailsWithTheSystemsText) {
  if (testing::runsUnderWine())
    GTEST_SKIP() << "Wine answers the listing of a file with the invalid-name code, not the directory-name one";
  // The listing itself reports that the path is no folder; the scope admits the file, so the text
  // is the system's and not a refusal.
  EXPECT_EQ(failure("readDir", {{"path", at("Users\\bob\\notes.txt")}}),
            "path: " + at("Users\\bob\\notes.txt") + ": " +
                testing::systemText("Not a directory (os error 20)", windows_error::kDirectory));
}

// The check works on the text alone, so it also refuses Users\bob\..\bob, which would end up
// inside the scope. In a copy or a rename the second path is checked as well as the first, and
// "C:..\x" shows that a ".." directly behind the drive counts too.
TEST_F(FsModuleTest, RefusesEveryParentNameBeforeResolving) {
  // Taken before the calls and compared after them, since a refusal has to come before anything is
  // done on disk.
  auto before = disk.snapshot();
  struct Case {
    const char* cmd;
    Json message;
  };
  for (const Case& c : {
           Case{"exists", {{"path", at("Users\\bob\\..\\bob")}}},
           Case{"readDir", {{"path", slashed(at("Users\\..\\Users"))}}},
           Case{"writeFile", {{"path", "..\\x.reg"}, {"contents", {1}}, {"options", {{"dir", 24}}}}},
           Case{"removeDir", {{"path", at("Users\\bob\\AppData\\..")}, {"options", {{"recursive", true}}}}},
           Case{"copyFile", {{"source", at("Users\\bob\\notes.txt")}, {"destination", at("Users\\..\\Users\\bob\\x")}}},
           Case{"renameFile", {{"oldPath", at("Users\\bob\\notes.txt")}, {"newPath", ".."}}},
           Case{"exists", {{"path", "C:..\\x"}}},
           Case{"readDir", {{"path", "c:..\\Users\\bob"}}},
       }) {
    EXPECT_EQ(failure(c.cmd, c.message), "cannot traverse directory, rewrite the path without the use of `../`")
        << c.cmd << " " << c.message.dump();
  }
  EXPECT_EQ(disk.snapshot(), before);
}

// Each row breaks one argument and leaves the others valid, so the refusal can have only one
// cause.
TEST_F(FsModuleTest, RefusesArgumentsItCannotRead) {
  auto before = disk.snapshot();
  // A Json and not a string, so that it can be put into the messages as it is.
  const Json bob = at("Users\\bob\\new.txt");
  struct Case {
    const char* cmd;
    Json message;
  };
  // Values are not converted to fit: for "dir" both "24" and 24.5 are refused although 24 is
  // accepted, and so are 0, 26 and -24. Contents have to be a list of whole numbers from 0 to 255,
  // which rules out 256, -1, 1.5 and "a". A message that is a list has no "path" to find.
  for (const Case& c : {
           Case{"exists", Json::object()},
           Case{"exists", {{"path", 5}}},
           Case{"exists", {{"path", nullptr}}},
           Case{"exists", Json::array({at("Users")})},
           Case{"readDir", {{"path", at("Users")}, {"options", "recursive"}}},
           Case{"readDir", {{"path", at("Users")}, {"options", {{"recursive", "yes"}}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1}}, {"options", {{"dir", 0}}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1}}, {"options", {{"dir", 26}}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1}}, {"options", {{"dir", -24}}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1}}, {"options", {{"dir", "24"}}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1}}, {"options", {{"dir", 24.5}}}}},
           Case{"writeFile", {{"path", bob}}},
           Case{"writeFile", {{"path", bob}, {"contents", "hello"}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1, 256}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {-1}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {1.5}}}},
           Case{"writeFile", {{"path", bob}, {"contents", {"a"}}}},
           Case{"copyFile", {{"source", at("Users\\bob\\notes.txt")}}},
           Case{"renameFile", {{"oldPath", at("Users\\bob\\notes.txt")}, {"newPath", true}}},
       }) {
    // Only the common start is compared here; the two calls below check complete texts.
    EXPECT_TRUE(failure(c.cmd, c.message).starts_with("invalid args `")) << c.cmd << " " << c.message.dump();
  }
  // The text names the element that was refused, 256, and not the list; the valid 1 before it is
  // not mentioned.
  EXPECT_EQ(failure("writeFile", {{"path", bob}, {"contents", {1, 256}}}),
            "invalid args `contents` for command `writeFile`: expected a list of byte values from 0 to 255, "
            "found the number 256");
  EXPECT_EQ(failure("readDir", Json::object()),
            "invalid args `path` for command `readDir`: expected a string, found nothing");
  EXPECT_EQ(disk.snapshot(), before);
  // A command the module does not know fails with a different text, even though its arguments
  // could be read.
  EXPECT_EQ(failure("format", {{"path", "C:\\"}}), "module Fs has no command `format`");
}

// The paths here look as if they lie in the user's folder, and only following the links shows
// where they lead. The scope must therefore judge the target, for each command and for both paths
// of a copy or a rename.
TEST_F(FsModuleTest, NothingOutOfTheDriveIsReachedThroughALink) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  native::create_directories(disk.outside() / "dir");
  std::ofstream(disk.outside() / "secret.txt") << "secret";
  disk.link("Users/bob/out", disk.outside());
  disk.link("Users/bob/secret.txt", disk.outside() / "secret.txt");
  // The target does not exist, so a write that followed the link would create it outside the
  // drive.
  disk.link("Users/bob/dangling-out", disk.outside() / "created.txt");
  // This one stays on the drive but leads to its root, which the scope does not admit for writing
  // evil.txt.
  disk.link("Users/bob/root", disk.root());
  // Taken once the links are in place, so that a difference can come only from the calls.
  auto before = disk.snapshot();

  const std::string bob = at("Users\\bob");
  const std::string out = bob + "\\out";
  struct Case {
    const char* cmd;
    Json message;
    // The path the text must name: the one asked for, not the place the link leads to. With two
    // paths it is the one that was refused.
    std::string refused;
  };
  // removeDir on out is refused although it names only the link, while removing a folder that
  // contains such a link succeeds and takes the link with it.
  for (const Case& c : {
           Case{"exists", {{"path", out}}, out},
           Case{"readDir", {{"path", out}, {"options", {{"recursive", true}}}}, out},
           Case{"removeDir", {{"path", out}, {"options", {{"recursive", true}}}}, out},
           Case{"removeDir", {{"path", out + "\\dir"}}, out + "\\dir"},
           Case{"removeFile", {{"path", bob + "\\secret.txt"}}, bob + "\\secret.txt"},
           Case{"readFile", {{"path", out + "\\secret.txt"}}, out + "\\secret.txt"},
           Case{"readTextFile", {{"path", bob + "\\secret.txt"}}, bob + "\\secret.txt"},
           Case{"writeFile", {{"path", out + "\\new.txt"}, {"contents", {1}}}, out + "\\new.txt"},
           Case{"writeFile", {{"path", bob + "\\dangling-out"}, {"contents", {1}}}, bob + "\\dangling-out"},
           Case{"writeFile", {{"path", bob + "\\root\\evil.txt"}, {"contents", {1}}}, bob + "\\root\\evil.txt"},
           Case{"createDir", {{"path", out + "\\new"}, {"options", {{"recursive", true}}}}, out + "\\new"},
           Case{"copyFile", {{"source", out + "\\secret.txt"}, {"destination", bob + "\\copy.txt"}}, out + "\\secret.txt"},
           Case{"copyFile", {{"source", bob + "\\notes.txt"}, {"destination", out + "\\copy.txt"}}, out + "\\copy.txt"},
           Case{"renameFile", {{"oldPath", out + "\\secret.txt"}, {"newPath", bob + "\\x.txt"}}, out + "\\secret.txt"},
           Case{"renameFile", {{"oldPath", bob + "\\notes.txt"}, {"newPath", out + "\\x.txt"}}, out + "\\x.txt"},
       }) {
    EXPECT_EQ(failure(c.cmd, c.message), "path not allowed on the configured scope: " + c.refused)
        << c.cmd << " " << c.message.dump();
  }
  EXPECT_EQ(disk.snapshot(), before);
}

// Odd input has to end in a definite answer or a readable failure, and leave the drive as it was.
TEST_F(FsModuleTest, StrangePathsFailClearly) {
  using testing::systemText;
  auto before = disk.snapshot();
  // One name of 300 characters, more than the 255 that common file systems take for a single name.
  const std::string longName(300, 'a');
  // Each added name has 10 characters and is acceptable by itself; it is the total that is too
  // long. With 500 names and their separators this adds 5500 characters, more than the 4096 that
  // Linux takes for a path.
  const std::string longPath = at("Users\\bob") + [] {
    std::string deep;
    for (int i = 0; i < 500; ++i) deep += "\\abcdefghij";
    return deep;
  }();
  // The refused path is itself empty, so the text ends after the colon and the blank.
  EXPECT_EQ(failure("exists", {{"path", ""}}), "path not allowed on the configured scope: ");
  // The s suffix keeps the NUL and what follows it, and the refusal repeats the path at full
  // length instead of ending at the NUL.
  EXPECT_EQ(failure("writeFile", {{"path", at("Users\\bob\\x\0.txt"s)}, {"contents", {1}}}),
            "path not allowed on the configured scope: " + at("Users\\bob\\x\0.txt"s));
  // No file can have this name, so the answer is false, just as for any other missing file.
  EXPECT_EQ(*fs("exists", {{"path", at("Users\\bob\\") + longName}}), false);
  // Longer than the system takes where a folder plays C:; on Windows, whose
  // extended paths are this long, its folders are missing.
  EXPECT_EQ(failure("writeFile", {{"path", longPath}, {"contents", {1}}}),
            "path: " + longPath + ": " + systemText("File name too long (os error 36)", windows_error::kPathNotFound));
  EXPECT_EQ(disk.snapshot(), before);
}

// The counterpart to asking whether such a name exists: creating it has to fail with the system's
// reason. The folder is real and in the scope, so the name alone is at fault.
TEST_F(FsModuleTest, ANameLongerThanAnyFileSystemHoldsIsNotWritten) {
  if (testing::runsUnderWine())
    GTEST_SKIP() << "Wine answers a name longer than its file system holds with the not-found code, not the "
                    "invalid-name one";
  auto before = disk.snapshot();
  const std::string longName = at("Users\\bob\\") + std::string(300, 'a');
  EXPECT_EQ(failure("writeFile", {{"path", longName}, {"contents", {1}}}),
            "path: " + longName + ": " +
                testing::systemText("File name too long (os error 36)", windows_error::kInvalidName));
  // Not even an empty or shortened file may be left behind.
  EXPECT_EQ(disk.snapshot(), before);
}

// POSIX names are bytes and may be no text at all; Windows names are UTF-16.
#ifndef _WIN32
TEST_F(FsModuleTest, TextThatIsNotUtf8NeverReachesTheAnswer) {
  // The byte 0xFF never occurs in UTF-8, so this name has no faithful form in a JSON string.
  disk.file("Users/bob/Odd/bad\xFF.txt");
  auto listed = fs("readDir", {{"path", "C:\\Users\\bob\\Odd"}});
  // One unreadable name fails the whole listing; it is not skipped, so the caller does not get a
  // list that is silently incomplete.
  ASSERT_FALSE(listed);
  // In the text the bad byte is replaced by U+FFFD, the three bytes EF BF BD, so that the error
  // can itself be sent as valid text.
  EXPECT_EQ(listed.error(), "path: C:\\Users\\bob\\Odd\\bad\xEF\xBF\xBD.txt: the path is not valid Unicode");

  // Asking for the file by its exact bytes is refused although it exists, and the path in the
  // refusal gets the same replacement.
  auto refused = fs("exists", {{"path", "C:\\Users\\bob\\Odd\\bad\xFF.txt"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path not allowed on the configured scope: C:\\Users\\bob\\Odd\\bad\xEF\xBF\xBD.txt");
}
#endif

}  // namespace
}  // namespace tarnwick::services::fs
