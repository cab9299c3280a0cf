// The drive layer: Windows paths and their semantics on a folder that plays
// drive C:.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/drive.h"
#include "platform/filesystem.h"
#include "temporary_drive.h"

namespace tarnwick::platform {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so what one test links, renames or removes is set up
// afresh for the next.
class DriveLayer : public ::testing::Test {
 protected:
  // Runs after the members are built, so the drive and the file system exist before these entries
  // do. The spelling "Users/bob" is the real case that the tests expect back.
  DriveLayer() {
    disk.folder("Users/bob/Documents");
    disk.file("Users/bob/notes.txt");
  }

  // The declaration order matters: drive is built from disk's root and files from drive, and
  // members are initialised in the order they are declared.
  testing::TemporaryDrive disk;
  Drive drive{disk.root()};
  FileSystem files{drive};
};

TEST_F(DriveLayer, MapsWindowsPathsOfDriveCOntoTheFolder) {
  struct Case {
    const char* windows;
    std::optional<std::string> native;  // below the root; nothing: no native form
  };
  for (const Case& c : {
           Case{"C:\\Users\\bob", "Users/bob"},
           Case{"c:/Users/bob/", "Users/bob"},
           Case{"\\\\?\\C:\\Users\\bob\\notes.txt", "Users/bob/notes.txt"},
           // Names that exist in another case lead to the entry itself.
           Case{"C:\\USERS\\Bob\\NOTES.TXT", "Users/bob/notes.txt"},
           Case{"C:\\users\\bob\\new\\Deeper", "Users/bob/new/Deeper"},
           // ".." is resolved on the text and stops at the root, however
           // far above it a path climbs.
           Case{"C:\\..\\..\\Users\\.\\bob", "Users/bob"},
           Case{"C:\\..", ""},
           Case{"c:/../../..", ""},
           Case{"C:\\Users\\..\\..\\..\\etc\\passwd", "etc/passwd"},
           Case{"\\\\?\\C:\\..\\..\\bin\\sh", "bin/sh"},
           Case{"C:..\\..\\tmp", "tmp"},
           Case{"C:\\", ""},
           Case{"D:\\Users", std::nullopt},
           Case{"\\\\server\\share\\x", std::nullopt},
           Case{"Users\\bob", std::nullopt},
           Case{"", std::nullopt},
       }) {
    auto native = drive.toNative(c.windows);
    if (!c.native) {
      EXPECT_FALSE(native) << c.windows;
    } else {
      ASSERT_TRUE(native) << c.windows;
      // Appending an empty path would add a trailing separator, and the result would no longer
      // equal the root.
      auto expected = c.native->empty() ? disk.root() : disk.root() / *c.native;
      EXPECT_EQ(*native, expected) << c.windows;
    }
  }
}

// The s suffix keeps the length of the literal, so the text after the NUL reaches the call; a
// plain literal would be cut there. System calls stop at a NUL, so the last two paths would
// otherwise name the notes.txt that exists.
TEST_F(DriveLayer, APathWithANulCharacterHasNoNativeForm) {
  using namespace std::string_literals;
  EXPECT_FALSE(drive.toNative("C:\\Users\\bob\0\\notes.txt"s));
  EXPECT_FALSE(files.exists("C:\\Users\\bob\\notes.txt\0"s));
  // Here the call itself fails, unlike a path on another drive, which succeeds without a value.
  EXPECT_FALSE(files.canonicalPath("C:\\Users\\bob\\notes.txt\0"s));
}

// The same relative name exists beside the drive and on it with different contents, so what is
// read tells which of the two was reached.
TEST_F(DriveLayer, NoOperationClimbsAboveTheDrivesRoot) {
  // What lies beside the drive folder, and what the same names reach on it.
  fs::create_directories(disk.outside() / "secret");
  // The temporary stream is closed at the end of the statement, so the text is on disk before
  // anything reads it.
  std::ofstream(disk.outside() / "secret" / "key.txt") << "secret";
  disk.file("outside/secret/key.txt", "on the drive");
  const std::string climbing = "C:\\..\\outside\\secret\\key.txt";
  const std::string farther = "C:\\Users\\..\\..\\..\\..\\outside\\secret";

  EXPECT_EQ(*files.readFile(climbing), "on the drive");
  // The result holds an optional; value_or turns an empty one into readable text instead of
  // dereferencing it.
  EXPECT_EQ(files.canonicalPath(farther)->value_or("(none)"), "\\\\?\\C:\\outside\\secret");
  ASSERT_TRUE(files.removeFile(climbing));
  ASSERT_TRUE(files.removeTree(farther));
  EXPECT_FALSE(files.exists(climbing));
  EXPECT_FALSE(fs::exists(disk.native("outside/secret")));
  // Read after both removals, to show that they took the entries on the drive and left their
  // namesakes outside.
  std::ifstream kept(disk.outside() / "secret" / "key.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "secret");
}

TEST_F(DriveLayer, NativePathsInsideTheFolderHaveAWindowsForm) {
  EXPECT_EQ(drive.toWindows(disk.native("Users/bob")), "C:\\Users\\bob");
  EXPECT_EQ(drive.toWindows(disk.root()), "C:\\");
  EXPECT_FALSE(drive.toWindows(disk.outside()));
  // This path begins with the root's own text but leads out of it, so comparing prefixes alone
  // would wrongly accept it.
  EXPECT_FALSE(drive.toWindows(disk.root() / ".." / "outside"));
}

TEST_F(DriveLayer, CanonicalPathsHaveTheExtendedFormAndTheRealCase) {
  disk.link("Users/bob/docs", disk.native("Users/bob/Documents"));
  // A relative target is read from the folder that holds the link: from Users/bob,
  // ../bob/Documents is Users/bob/Documents.
  disk.link("Users/bob/relative", "../bob/Documents");
  disk.link("Users/bob/dangling", disk.native("Users/bob/Missing"));
  disk.link("Users/bob/relative-dangling", "../bob/Missing/deeper");
  disk.link("Users/bob/loop", disk.native("Users/bob/loop"));
  struct Case {
    const char* path;
    const char* canonical;
  };
  // Links are replaced by their targets even when these are missing, and the names after them are
  // appended as written: relative-dangling\x.txt becomes Users\bob\Missing\deeper\x.txt.
  for (const Case& c : {
           Case{"c:/users/BOB", "\\\\?\\C:\\Users\\bob"},
           Case{"C:\\..\\..\\Users\\bob\\docs\\..\\..\\..", "\\\\?\\C:\\"},
           Case{"C:\\Users\\bob\\docs", "\\\\?\\C:\\Users\\bob\\Documents"},
           Case{"C:\\Users\\bob\\relative\\new.txt", "\\\\?\\C:\\Users\\bob\\Documents\\new.txt"},
           Case{"C:\\Users\\bob\\dangling", "\\\\?\\C:\\Users\\bob\\Missing"},
           Case{"C:\\Users\\bob\\relative-dangling\\x.txt", "\\\\?\\C:\\Users\\bob\\Missing\\deeper\\x.txt"},
           Case{"C:\\users\\bob\\Not\\There", "\\\\?\\C:\\Users\\bob\\Not\\There"},
           // A link that cannot be followed leaves where it leads unknown:
           // it is taken as written, like a name that is missing.
           Case{"C:\\Users\\bob\\loop\\x", "\\\\?\\C:\\Users\\bob\\loop\\x"},
       }) {
    auto canonical = files.canonicalPath(c.path);
    ASSERT_TRUE(canonical) << c.path << ": " << canonical.error();
    EXPECT_EQ(canonical->value_or("(none)"), c.canonical) << c.path;
  }
}

// A ".." in a path stops at the root, but one in a link's target does not: from Users/bob,
// ../../../outside passes the root and arrives beside the drive. Links to missing targets must
// fail too, since creating a file through one would create it outside.
TEST_F(DriveLayer, LinksLeadingOutOfTheDriveCannotBeCanonicalised) {
  disk.link("Users/bob/out", disk.outside());
  disk.link("Users/bob/dangling-out", disk.outside() / "missing");
  disk.link("Users/bob/climb", "../../../outside");
  disk.link("Users/bob/climb-dangling", "../../../outside/missing");
  for (const char* path : {"C:\\Users\\bob\\out", "C:\\Users\\bob\\out\\new.txt", "C:\\Users\\bob\\dangling-out",
                           "C:\\Users\\bob\\climb\\x", "C:\\Users\\bob\\climb-dangling"})
    EXPECT_FALSE(files.canonicalPath(path)) << path;
}

// Success with no value, so a caller can tell a path that is on no drive from one that could not
// be worked out.
TEST_F(DriveLayer, PathsOnNoDriveHaveNoCanonicalForm) {
  for (const char* path : {"D:\\x", "\\\\server\\share\\x", "relative", ""}) {
    auto canonical = files.canonicalPath(path);
    ASSERT_TRUE(canonical) << path;
    EXPECT_FALSE(*canonical) << path;
  }
}

// On POSIX file systems these characters are ordinary, so the refusal has to come from the drive
// layer and not from the system call.
TEST_F(DriveLayer, NamesWindowsCannotHoldFailAsInvalid) {
  for (const char* path : {"C:\\Users\\a*b", "C:\\Users\\a?b", "C:\\Users\\a:b", "C:\\Users\\a|b"}) {
    auto created = files.createFile(path);
    ASSERT_FALSE(created) << path;
    EXPECT_EQ(created.error(), "Invalid argument (os error 22)");
    EXPECT_FALSE(files.canonicalPath(path)) << path;
  }
  // The extended prefix contains a "?" and the drive a ":", and neither counts as part of a name.
  EXPECT_TRUE(Drive::holdsOnlyValidNames("\\\\?\\C:\\Users\\bob"));
}

TEST_F(DriveLayer, FoldersAreEnumeratedInNameOrderWithoutRegardToCase) {
  disk.file("Order/b.txt");
  disk.file("Order/A.txt");
  disk.folder("Order/c");
  disk.link("Order/dangling", disk.native("Order/missing"));
  disk.link("Order/d-link", disk.native("Order/c"));
  auto entries = files.listFolder("C:\\Order");
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> names;
  for (const auto& entry : *entries) names.push_back(entry.name);
  // The dangling link is left out, while the link to a folder is listed under its own name.
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "c", "d-link"}));
  // Index 3 is d-link and index 2 is c. The link counts as a folder and shares the identity of its
  // target, so one folder reached by two names can be recognised.
  EXPECT_TRUE((*entries)[3].isFolder);
  EXPECT_TRUE((*entries)[3].isLink);
  EXPECT_EQ((*entries)[3].identity, (*entries)[2].identity);
}

// POSIX lets a file be removed or replaced by whoever may write to its folder, whatever the file's
// own bits say. The Windows rule therefore has to be applied by the layer itself.
TEST_F(DriveLayer, AFileWithoutWriteBitsIsReadOnly) {
  disk.readOnlyFile("Users/bob/locked.txt", "keep");
  auto removed = files.removeFile("C:\\Users\\bob\\locked.txt");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "Permission denied (os error 13)");
  auto written = files.createFile("C:\\Users\\bob\\locked.txt");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Permission denied (os error 13)");
  auto copied = files.copyFile("C:\\Users\\bob\\notes.txt", "C:\\Users\\bob\\locked.txt");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), "Permission denied (os error 13)");
  // LOCKED.txt names the existing locked.txt when case is ignored, so this would replace a
  // read-only file.
  auto renamed = files.rename("C:\\Users\\bob\\notes.txt", "C:\\Users\\bob\\LOCKED.txt");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error(), "Permission denied (os error 13)");
  EXPECT_TRUE(fs::exists(disk.native("Users/bob/notes.txt")));
  EXPECT_EQ(*files.readFile("C:\\Users\\bob\\locked.txt"), "keep");

  // Removing a whole tree takes read-only files with it, although removing the same file alone is
  // refused.
  ASSERT_TRUE(files.removeTree("C:\\Users\\bob"));
  EXPECT_FALSE(fs::exists(disk.native("Users/bob")));
}

// Covers links inside the tree, to a folder, to a file and out of the drive, and a link that is
// itself the path given.
TEST_F(DriveLayer, RemovingATreeRemovesLinksAsLinks) {
  disk.file("Data/kept/precious.txt");
  disk.file("Data/kept-file.txt");
  disk.link("Users/bob/Temp/junction", disk.native("Data/kept"));
  disk.link("Users/bob/Temp/file-link", disk.native("Data/kept-file.txt"));
  disk.link("Users/bob/Temp/out", disk.outside());
  disk.link("Users/bob/link-at-path", disk.native("Data/kept"));

  ASSERT_TRUE(files.removeTree("C:\\Users\\bob\\Temp"));
  ASSERT_TRUE(files.removeTree("C:\\Users\\bob\\link-at-path"));
  EXPECT_FALSE(fs::exists(disk.native("Users/bob/Temp")));
  // is_symlink looks at the entry itself, where exists would follow the link to its target.
  EXPECT_FALSE(fs::is_symlink(disk.native("Users/bob/link-at-path")));
  EXPECT_TRUE(fs::exists(disk.native("Data/kept/precious.txt")));
  EXPECT_TRUE(fs::exists(disk.native("Data/kept-file.txt")));
  EXPECT_TRUE(fs::exists(disk.outside()));
}

TEST_F(DriveLayer, RemovingATreeOfAFileFails) {
  auto removed = files.removeTree("C:\\Users\\bob\\notes.txt");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "Not a directory (os error 20)");
  EXPECT_TRUE(fs::exists(disk.native("Users/bob/notes.txt")));
}

// /dev/full opens normally but fails each write for lack of space, so the error has to show up in
// write and not in createFile. The link leads off the drive and is still opened: the refusal of
// such links is made by canonicalPath.
TEST_F(DriveLayer, AFailedWriteReportsTheSystemsText) {
  disk.link("full", "/dev/full");
  auto file = files.createFile("C:\\full");
  ASSERT_TRUE(file) << file.error();
  auto written = file->write("bytes");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No space left on device (os error 28)");
}

// Without regard to case the new name already exists, as the source itself, so it must not be
// taken for another file in the way. The second check relies on a native file system that tells
// the two cases apart.
TEST_F(DriveLayer, ACaseOnlyRenameChangesTheNamesCase) {
  ASSERT_TRUE(files.rename("C:\\Users\\bob\\notes.txt", "C:\\Users\\bob\\NOTES.txt"));
  EXPECT_TRUE(fs::exists(disk.native("Users/bob/NOTES.txt")));
  EXPECT_FALSE(fs::exists(disk.native("Users/bob/notes.txt")));
}

}  // namespace
}  // namespace tarnwick::platform
