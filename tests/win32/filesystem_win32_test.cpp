// The Win32 file layer on the real file system, in a fresh folder of the
// user's temporary folder per test.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/filesystem.h"
#include "platform/win32/entry_handles.h"
#include "platform/win32/link_target.h"
#include "platform/win32/removal_retry.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "reparse_data_win32.h"
#include "system_text.h"

namespace tarnwick::platform {
namespace {

using testing::reparseData;
using win32::UniqueHandle;

// This helper and the next dereference the conversion's result unchecked, so they take only text
// that is known to convert. Text that is bad on purpose goes to the layer itself and never through
// them.
std::string utf8(const std::wstring& text) { return *win32::utf8FromWide(text); }
std::wstring wide(const std::string& text) { return *win32::wideFromUtf8(text); }

// The code at the end of an error text: "... (os error 5)" -> 5.
std::optional<unsigned long> codeOf(const std::string& text) {
  constexpr std::string_view kMarker = " (os error ";
  // The search runs from the end, so the same words earlier in the text, in a path for instance,
  // do not mislead it. Text without the marker or without the closing bracket gives nullopt, which
  // equals no code, so a comparison fails instead of throwing.
  auto at = text.rfind(kMarker);
  if (at == std::string::npos || text.empty() || text.back() != ')') return std::nullopt;
  // std::stoul stops at the first character that is no digit: for "in use (os error 32)" the rest
  // is "32)" and the result 32.
  return std::stoul(text.substr(at + kMarker.size()));
}

// For handles that only look at an entry. Without delete sharing, such a handle would itself make
// a removal fail with a sharing violation.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An ordinal comparison, which follows no language's rules. The -1 lengths make it read up to the
// terminating NUL, and TRUE makes it ignore letter case.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return ::CompareStringOrdinal(wide(a).c_str(), -1, wide(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Gives each test a folder of its own, root_, and the means to fill it. file() and present() go to
// the system directly, so what the layer reports is checked against a second source; folder() goes
// through the layer itself. A fatal assertion inside a helper ends that helper only, and the test
// goes on with the failure recorded.
class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length without the NUL, and its path ends in a backslash, so the
    // folder's name can follow directly.
    std::wstring base(temp, ::GetTempPathW(MAX_PATH + 1, temp));
    // CreateDirectoryW fails on a name that exists, so two runs at the same moment cannot share a
    // folder: the one that comes second moves on to the next number.
    for (unsigned attempt = ::GetTickCount();; ++attempt) {
      root_ = base + L"tarnwick-fs-" + std::to_wstring(attempt);
      if (::CreateDirectoryW(root_.c_str(), nullptr)) break;
      // Only a taken name is worth another try. On any other error the assertion returns from
      // SetUp, where the loop would otherwise never end.
      ASSERT_EQ(::GetLastError(), DWORD{ERROR_ALREADY_EXISTS});
    }
  }
  // The extended prefix lets the cleanup reach what the long-path tests leave behind when they
  // fail midway.
  void TearDown() override { clear(L"\\\\?\\" + root_); }

  // Removes a tree with the system's calls only, read-only entries too.
  static void clear(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    // A folder that cannot be listed skips the loop, and its removal is still tried. Results are
    // not checked here: the cleanup removes what it can.
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        // The listing includes the folder itself and its parent; going into them would recurse
        // without end or leave the tree.
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A junction or a link to a folder has both attributes. It must not be entered, or the
        // cleanup would empty its target; RemoveDirectoryW in the next branch takes away the link
        // alone. The attributes are those found before the call above reset them.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
          clear(path);
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          ::RemoveDirectoryW(path.c_str());
        else
          ::DeleteFileW(path.c_str());
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
  }

  // `relative` below the test's folder, as UTF-8 and as the system's text.
  std::string path(const std::string& relative = "") const {
    // The relative part is appended as written, slashes included, so a test can hand the layer
    // either separator.
    return relative.empty() ? utf8(root_) : utf8(root_) + "\\" + relative;
  }
  // The system's extended form, which takes long paths too.
  std::wstring native(const std::string& relative) const {
    // After the extended prefix the system no longer takes a slash for a separator, so "sub/a.txt"
    // has to become "sub\a.txt". An empty `relative` gives the test's folder itself, without a
    // trailing backslash.
    std::wstring text = L"\\\\?\\" + wide(path(relative));
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
  }

  // Makes the missing parents too, so "tree/deeper" needs no call for "tree" first.
  void folder(const std::string& relative) const { ASSERT_TRUE(files.createFolder(path(relative), true)); }

  void file(const std::string& relative, const std::string& content = "content",
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
    // The file is created with normal attributes and gets its own at the end, after the content is
    // written and the handle closed. A file that is already read-only could not be opened for
    // writing.
    UniqueHandle out(::CreateFileW(native(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(out.valid()) << relative;
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(out.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    out.reset();
    ASSERT_TRUE(::SetFileAttributesW(native(relative).c_str(), attributes));
  }

  bool present(const std::string& relative) const {
    // The system answers for a link itself and does not follow it, so a junction whose target is
    // gone still counts as present. False stands for every failure to read the attributes, a
    // refused access included.
    return ::GetFileAttributesW(native(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // Whether the entry itself is a link or junction, as the system shows it.
  bool isLink(const std::string& relative) const {
    // One flag is needed to open a folder at all, the other to open the link instead of its
    // target. An entry that cannot be opened counts as no link.
    UniqueHandle entry(::CreateFileW(native(relative).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    auto kind = entry.valid() ? win32::entryKindOf(entry.get()) : std::nullopt;
    return kind && kind->isLink();
  }

  // Makes `relative` a junction to the folder `target` (below the test's
  // folder, missing or not); false where the system makes none (Wine).
  bool junction(const std::string& relative, const std::string& target) const {
    // A junction is an empty folder that carries reparse data, so the folder comes first. A name
    // that is already taken also gives false, so a test has to remove a junction before making it
    // again.
    if (!::CreateDirectoryW(native(relative).c_str(), nullptr)) return false;
    UniqueHandle entry(::CreateFileW(native(relative).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::wstring to = wide(path(target));
    const std::string data = reparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\" + to, to);
    DWORD returned = 0;
    const bool made = entry.valid() && ::DeviceIoControl(entry.get(), FSCTL_SET_REPARSE_POINT,
                                                         const_cast<char*>(data.data()),
                                                         static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    // The handle shares with nobody and would block the removal below, so it is closed first. A
    // failed attempt then leaves no plain folder under the link's name.
    entry.reset();
    if (!made) ::RemoveDirectoryW(native(relative).c_str());
    return made && isLink(relative);
  }

  // Makes `relative` a symbolic link to `target` as written; false where the
  // system makes none (no developer mode, or Wine, whose call answers true
  // and makes nothing).
  bool symbolicLink(const std::string& relative, const std::string& target, bool toFolder) const {
    // Windows stores in the link whether it leads to a folder. The caller has to say so, since a
    // missing target cannot be asked.
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    return ::CreateSymbolicLinkW(native(relative).c_str(), wide(target).c_str(), flags) && isLink(relative);
  }

  // Kept without the extended prefix, so that path() gives the layer ordinary paths and native()
  // adds the prefix for the system's calls.
  std::wstring root_;
  FileSystem files{Drive::system()};
};

TEST_F(FileLayer, ExistsFollowsTheSystemsAnswer) {
  file("a.txt");
  folder("sub");
  using namespace std::string_literals;
  // The folder is found in another letter case and with a trailing backslash. The string with the
  // s suffix holds one real NUL: a system call would stop reading there and find a.txt, so the
  // answer false shows that the layer looks at the whole text first.
  EXPECT_TRUE(files.exists(path("a.txt")));
  EXPECT_TRUE(files.exists(path("sub")));
  EXPECT_TRUE(files.exists(path("SUB") + "\\"));
  EXPECT_TRUE(files.exists("\\\\?\\" + path("a.txt")));
  EXPECT_FALSE(files.exists(path("missing")));
  EXPECT_FALSE(files.exists("relative.txt"));
  EXPECT_FALSE(files.exists(path("a.txt") + "\0"s));
  EXPECT_FALSE(files.exists(path("caf\xE9")));  // not UTF-8
}

TEST_F(FileLayer, CanonicalPathHasTheExtendedFormAndTheRealCase) {
  folder("TestDir/Sub");
  file("TestDir/Sub/File.TXT");
  struct Case {
    std::string path;
    std::string canonical;
  };
  const std::string base = "\\\\?\\" + path();
  // Each row names the folders in the wrong case, and together they bring in slashes, a dot,
  // doubled backslashes and a path that is extended already. Names on the disk come back in their
  // stored case, while "Not\There", which does not exist, stays as written.
  const Case cases[] = {
      {path("testdir\\sub"), base + "\\TestDir\\Sub"},
      {path("TESTDIR/SUB/file.txt"), base + "\\TestDir\\Sub\\File.TXT"},
      {path("testdir\\.\\sub\\\\"), base + "\\TestDir\\Sub"},
      {path("testdir\\sub\\Not\\There"), base + "\\TestDir\\Sub\\Not\\There"},
      {"\\\\?\\" + path("testdir\\sub"), base + "\\TestDir\\Sub"},
  };
  for (const Case& c : cases) {
    auto canonical = files.canonicalPath(c.path);
    ASSERT_TRUE(canonical) << c.path << ": " << canonical.error();
    // The result has two levels: an error when the path cannot be resolved, and an empty value for
    // a path on no drive. A test has to look at both before it reads the text.
    ASSERT_TRUE(canonical->has_value()) << c.path;
    // The folders above the test's own are compared without letter case:
    // the temporary folder is the system's to name.
    ASSERT_EQ(canonical->value().size(), c.canonical.size()) << c.path << " gave " << canonical->value();
    // With the sizes equal, cutting both texts at base.size() splits them at the same place. The
    // part up to there may differ in letter case; the part below the test's folder must match
    // exactly.
    EXPECT_EQ(::CompareStringOrdinal(wide(canonical->value().substr(0, base.size())).c_str(), -1,
                                     wide(base).c_str(), -1, TRUE),
              CSTR_EQUAL);
    EXPECT_EQ(canonical->value().substr(base.size()), c.canonical.substr(base.size())) << c.path;
  }
}

// The test above compares the upper folders loosely. Here the whole path is compared exactly, the
// drive's letter included, which is written small and must come back as a capital.
TEST_F(FileLayer, CanonicalPathOfTheSystemFolderHasItsRealCase) {
  if (testing::runsUnderWine()) GTEST_SKIP() << "Wine names its system folder C:\\windows\\system32 in small letters";
  auto canonical = files.canonicalPath("c:\\windows\\system32");
  ASSERT_TRUE(canonical && canonical->has_value());
  EXPECT_EQ(canonical->value(), "\\\\?\\C:\\Windows\\System32");
}

TEST_F(FileLayer, PathsThatAreNoFilePathsAreRefused) {
  using namespace std::string_literals;
  // Relative: on no drive.
  auto relative = files.canonicalPath("relative\\x");
  // No error, but no value either: this is how a caller tells a relative path from one that is
  // refused.
  ASSERT_TRUE(relative);
  EXPECT_FALSE(relative->has_value());
  // Devices, by name or by the device namespace, NUL characters and text that
  // is not UTF-8: errors, and nothing is opened or created.
  for (const std::string& bad : {path("CON"), path("nul.txt"), path("sub\\COM1"), "\\\\.\\PhysicalDrive0"s,
                                 "\\\\?\\GLOBALROOT\\Device\\Null"s, path("a\0b"s), path("caf\xE9")}) {
    EXPECT_FALSE(files.canonicalPath(bad)) << bad;
    // Creating is tried as well, because writing is where a device name would matter: Win32 can
    // take "CON" or "nul.txt" for a device in whatever folder it is named.
    auto created = files.createFile(bad);
    ASSERT_FALSE(created) << bad;
    EXPECT_EQ(codeOf(created.error()), ERROR_INVALID_NAME) << bad << ": " << created.error();
  }
  // The colon would name a stream of the file "a" on NTFS; the other characters are wildcards or
  // not allowed in a name.
  for (const char* invalid : {"a*b", "a?b", "a:b", "a|b"}) EXPECT_FALSE(files.canonicalPath(path(invalid))) << invalid;
}

TEST_F(FileLayer, FolderListingShowsEveryEntryAsWindowsEnumeratesIt) {
  file("b.txt");
  file("A.txt");
  file("hidden.txt", "h", FILE_ATTRIBUTE_HIDDEN);
  file("system.txt", "s", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  folder("c");
  file("caf\xC3\xA9 \xE2\x82\xAC.txt");

  auto entries = files.listFolder(path());
  ASSERT_TRUE(entries) << entries.error();
  // The order is the system's own.
  std::vector<std::string> expected;
  // The system's own enumeration of the same folder gives the expected names, so the comparison
  // covers the order as well and does not depend on how the file system sorts.
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((root_ + L"\\*").c_str(), &found);
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") expected.push_back(utf8(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::vector<std::string> names;
  for (const auto& entry : *entries) names.push_back(entry.name);
  EXPECT_EQ(names, expected);
  // The fixed number catches the case where both lists lack the same entry, such as the hidden or
  // the system file.
  EXPECT_EQ(names.size(), 6u);

  for (const auto& entry : *entries) {
    EXPECT_EQ(entry.isFolder, entry.name == "c") << entry.name;
    EXPECT_FALSE(entry.isLink) << entry.name;
    // The identity given in a listing has to equal the one asked for by path, so that callers may
    // compare the two.
    auto identity = files.identity(path(entry.name));
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_EQ(entry.identity, *identity) << entry.name;
  }
}

TEST_F(FileLayer, ANameThatIsNotUnicodeFailsTheListingCleanly) {
  // D800 is the first half of a pair and "n" cannot be the second, so the name has no UTF-8 form.
  // It sits after "bad", hence the index 3 in the message below.
  const std::wstring name = L"bad\xD800name.txt";  // an unpaired surrogate
  UniqueHandle out(::CreateFileW((root_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!out.valid()) GTEST_SKIP() << "this file system takes no name with an unpaired surrogate";
  out.reset();
  WIN32_FIND_DATAW found{};
  // Some systems accept the name but store another. Reading it back shows whether the entry really
  // has the bad name; without that, the listing would rightly succeed.
  HANDLE search = ::FindFirstFileW((root_ + L"\\bad*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  if (std::wstring(found.cFileName) != name)
    GTEST_SKIP() << "Wine stores the name with its surrogate replaced, so it reads back as valid Unicode";
  // One such name fails the whole listing; the entry is neither left out nor given a changed name.
  auto entries = files.listFolder(path());
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(), "an entry's name is not valid Unicode: invalid text: an unpaired surrogate at index 3");
}

TEST_F(FileLayer, ReadOnlyFilesAreRefusedButClearedInATree) {
  folder("tree/deeper");
  file("tree/locked.txt", "keep", FILE_ATTRIBUTE_READONLY);
  file("tree/deeper/locked.txt", "keep", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  // The folder is read-only too, so the removal at the end has to cope with the attribute on
  // folders as well as on files.
  ASSERT_TRUE(::SetFileAttributesW(native("tree/deeper").c_str(), FILE_ATTRIBUTE_READONLY));

  file("tree/plain.txt", "plain");
  // Nothing writes, replaces or removes a read-only file, whatever the
  // letter case it is named in.
  auto opened = [](Result<WritableFile> file) -> Status {
    // Reduces the result to a Status so that createFile fits into the table. An opened file is
    // dropped on return.
    if (!file) return fail(file.error());
    return Done{};
  };
  struct Case {
    const char* name;
    Status result;
  };
  // The calls run while the table is built, from top to bottom, and all of them are done before
  // the first check. Each row therefore relies on the rows above having changed nothing.
  const Case cases[] = {
      {"Remove", files.removeFile(path("tree\\locked.txt"))},
      {"Write", opened(files.createFile(path("tree\\locked.txt")))},
      {"CopyOnto", files.copyFile(path("tree\\plain.txt"), path("tree\\locked.txt"))},
      {"RenameOnto", files.rename(path("tree\\plain.txt"), path("tree\\locked.txt"))},
      {"RenameOntoInAnotherCase", files.rename(path("tree\\plain.txt"), path("tree\\LOCKED.TXT"))},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(codeOf(c.result.error()), ERROR_ACCESS_DENIED) << c.name << ": " << c.result.error();
  }
  // Both files must be unharmed: the locked one not overwritten, and the plain one not lost by a
  // rename that failed halfway.
  EXPECT_EQ(*files.readFile(path("tree\\locked.txt")), "keep");
  EXPECT_EQ(*files.readFile(path("tree\\plain.txt")), "plain");

  // Removing a tree is the one operation here that goes past the read-only attribute, on both
  // files and on the folder between them.
  ASSERT_TRUE(files.removeTree(path("tree")));
  EXPECT_FALSE(present("tree"));
}

TEST_F(FileLayer, RemovalFailuresCarryTheSystemsCode) {
  folder("full/inner");
  file("plain.txt");
  struct Case {
    const char* name;
    Status result;
    DWORD code;
  };
  // The removals run while the table is built. A missing last name gives "file not found", while a
  // missing folder above it, or a file in a folder's place, gives "path not found". Callers can
  // tell the two apart by the code.
  const Case cases[] = {
      {"TreeOfAFile", files.removeTree(path("plain.txt")), ERROR_DIRECTORY},
      {"TreeThatIsMissing", files.removeTree(path("missing")), ERROR_FILE_NOT_FOUND},
      {"FolderNotEmpty", files.removeEmptyFolder(path("full")), ERROR_DIR_NOT_EMPTY},
      {"FileThatIsAFolder", files.removeFile(path("full")), ERROR_ACCESS_DENIED},
      {"FileThatIsMissing", files.removeFile(path("missing.txt")), ERROR_FILE_NOT_FOUND},
      {"FileInAMissingFolder", files.removeFile(path("missing\\x.txt")), ERROR_PATH_NOT_FOUND},
      {"TreeBelowAFile", files.removeTree(path("plain.txt\\x")), ERROR_PATH_NOT_FOUND},
      {"EmptyFolderThatIsAFile", files.removeEmptyFolder(path("plain.txt")), ERROR_DIRECTORY},
      // An extended path keeps ".." as a name; a removal never steps up by it.
      {"ExtendedPathWithDots", files.removeTree("\\\\?\\" + path("full\\inner\\..\\..\\plain.txt")),
       ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(codeOf(c.result.error()), c.code) << c.name << ": " << c.result.error();
  }
  // The last row would reach this file if its dots were resolved: full\inner\..\..\plain.txt comes
  // down to plain.txt. That the file is still there shows that no step up was taken.
  EXPECT_TRUE(present("plain.txt"));
  EXPECT_TRUE(present("full/inner"));
}

TEST_F(FileLayer, RemovalsAskTheCheckAboutTheEntryTheyReach) {
  struct Case {
    const char* name;
    std::string written;  // the path handed to the removal, its folders not in their own case
    std::string reached;  // what the check is given, below the test's folder
    std::function<Status(const std::string&, const ReachedEntryCheck&)> remove;
  };
  // The removals are stored as functions because each runs twice: first with a check that refuses,
  // then with one that agrees. In the second round no row takes away what a later one needs.
  const Case cases[] = {
      {"File", path("sub\\File.txt"), "\\Sub\\File.txt",
       [&](const std::string& p, const ReachedEntryCheck& check) { return files.removeFile(p, check); }},
      {"EmptyFolder", path("SUB\\Empty"), "\\Sub\\Empty",
       [&](const std::string& p, const ReachedEntryCheck& check) { return files.removeEmptyFolder(p, check); }},
      {"Tree", path("sub\\tree"), "\\Sub\\tree",
       [&](const std::string& p, const ReachedEntryCheck& check) { return files.removeTree(p, check); }},
  };
  folder("Sub/Empty");
  folder("Sub/tree/deeper");
  file("Sub/File.txt");
  file("Sub/tree/deeper/locked.txt", "keep", FILE_ATTRIBUTE_READONLY);
  const std::string base = "\\\\?\\" + path();
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    auto refused = c.remove(c.written, [&](const std::string& reached) -> Status {
      // Recording the path and refusing at once shows two things: what the check is given, and
      // that its own error text reaches the caller unchanged.
      asked.push_back(reached);
      return fail("not this one");
    });
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), "not this one") << c.name;
    // Asked once, for the tree as well: the question is about the entry named, not about each
    // entry below it.
    ASSERT_EQ(asked.size(), 1u) << c.name;
    // The folders above the test's own are the system's to name.
    ASSERT_GT(asked[0].size(), base.size()) << c.name << ": " << asked[0];
    EXPECT_TRUE(sameIgnoringCase(asked[0].substr(0, base.size()), base)) << c.name << ": " << asked[0];
    // Compared exactly, so the check sees the folders in their stored case: "SUB\Empty" as written
    // is asked about as "\Sub\Empty".
    EXPECT_EQ(asked[0].substr(base.size()), c.reached) << c.name;
  }
  // A refusal leaves everything in place, even the read-only file deep in the tree.
  EXPECT_TRUE(present("Sub/File.txt"));
  EXPECT_TRUE(present("Sub/Empty"));
  EXPECT_TRUE(present("Sub/tree/deeper/locked.txt"));

  for (const Case& c : cases) {
    std::size_t askedTimes = 0;
    auto removed = c.remove(c.written, [&](const std::string&) -> Status {
      ++askedTimes;
      return Done{};
    });
    EXPECT_TRUE(removed) << c.name << ": " << removed.error();
    EXPECT_EQ(askedTimes, 1u) << c.name;
  }
  EXPECT_FALSE(present("Sub/File.txt"));
  EXPECT_FALSE(present("Sub/Empty"));
  EXPECT_FALSE(present("Sub/tree"));

  // An entry that is not there is not asked about.
  bool asked = false;
  // The file went in the round above, so there is no entry to reach and the system's error comes
  // back without a question.
  auto missing = files.removeFile(path("Sub\\File.txt"), [&](const std::string&) -> Status {
    asked = true;
    return Done{};
  });
  ASSERT_FALSE(missing);
  EXPECT_EQ(codeOf(missing.error()), ERROR_FILE_NOT_FOUND) << missing.error();
  EXPECT_FALSE(asked);
}

TEST_F(FileLayer, CanonicalPathKeepsTheNamesBelowAFolderItCannotOpenAsWritten) {
  // "Locked" may not be listed and "Inner" not even looked at: the system
  // cannot say where "Inner" leads, as with another user's profile folder.
  folder("Locked/Inner");
  auto protect = [&](const std::string& relative, const wchar_t* descriptor) {
    PSECURITY_DESCRIPTOR security = nullptr;
    // The system allocates the descriptor, so it is freed once it is set and before the assertion,
    // which could leave the lambda early.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security,
                                                                       nullptr));
    const BOOL set = ::SetFileSecurityW(native(relative).c_str(), DACL_SECURITY_INFORMATION, security);
    ::LocalFree(security);
    ASSERT_TRUE(set) << relative << ": " << win32::systemText(::GetLastError());
  };
  // A protected list that inherits nothing from above and gives everyone full access, passed on to
  // files and folders below.
  constexpr const wchar_t* kOpen = L"D:P(A;OICI;FA;;;WD)";
  // Runs on every way out, the skip included. With the access still denied, TearDown could not
  // list the folder and would leave it behind.
  struct Restore {
    std::function<void()> undo;
    ~Restore() { undo(); }
  } restore{[&] {
    protect("Locked/Inner", kOpen);
    protect("Locked", kOpen);
  }};
  // Both are needed: the right to list a folder also lets the system tell the attributes of its
  // entries. The denials stand before the grant because the list is read in order, and each takes
  // one right only, so the lists can still be set back.
  protect("Locked", L"D:P(D;;0x1;;;WD)(A;;FA;;;WD)");        // no listing
  protect("Locked/Inner", L"D:P(D;;0x80;;;WD)(A;;FA;;;WD)");  // no reading of attributes
  UniqueHandle inner(::CreateFileW(native("Locked/Inner").c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (inner.valid()) GTEST_SKIP() << "this system opens the folder all the same (Wine does not enforce access lists)";

  EXPECT_FALSE(files.exists(path("Locked\\Inner")));
  auto canonical = files.canonicalPath(path("locked\\inner\\Below"));
  ASSERT_TRUE(canonical) << canonical.error();
  ASSERT_TRUE(canonical->has_value());
  // "locked" is corrected to its stored case, but from "inner" on the names stay as written,
  // because the real ones could not be read.
  EXPECT_TRUE(canonical->value().ends_with("\\Locked\\inner\\Below")) << canonical->value();
  // The removal meets the system's refusal, not a link.
  auto removed = files.removeFile(path("Locked\\Inner\\x.txt"));
  ASSERT_FALSE(removed);
  EXPECT_EQ(codeOf(removed.error()), ERROR_ACCESS_DENIED) << removed.error();
}

TEST_F(FileLayer, AFileInUseIsReportedAndKept) {
  folder("busy");
  file("busy/open.txt");
  // Held without delete sharing: deletion fails with a sharing violation.
  UniqueHandle held(::CreateFileW(native("busy/open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  // The removal cannot delete the held file and has to report why, not merely that the folder was
  // not empty.
  auto failed = files.removeTree(path("busy"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(codeOf(failed.error()), ERROR_SHARING_VIOLATION) << failed.error();
  EXPECT_TRUE(present("busy/open.txt"));

  held.reset();
  // The same call now succeeds, so the open handle was the only obstacle.
  auto removed = files.removeTree(path("busy"));
  EXPECT_TRUE(removed) << removed.error();
  EXPECT_FALSE(present("busy"));
}

TEST(RemovalRetryTest, RetriesOnlyWhatMayPassAndOnlySoOften) {
  struct Case {
    const char* name;
    std::vector<DWORD> answers;  // of the step, one per call; the last one repeats
    DWORD result;
    std::size_t calls;
  };
  // No file is involved; the step just plays back answers. "Not found" ends the second row after
  // three calls, as it is not worth a retry. In the last row a second call would give success, so
  // a wrong retry would show in the result.
  const Case cases[] = {
      {"BusyThenLetGo", {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_SUCCESS}, ERROR_SUCCESS, 3},
      {"DeletePendingThenGone", {ERROR_ACCESS_DENIED, ERROR_DELETE_PENDING, ERROR_FILE_NOT_FOUND},
       ERROR_FILE_NOT_FOUND, 3},
      {"NeverEmpty", {ERROR_DIR_NOT_EMPTY}, ERROR_DIR_NOT_EMPTY, win32::kRemovalAttempts},
      {"OtherFailuresAtOnce", {ERROR_INVALID_NAME, ERROR_SUCCESS}, ERROR_INVALID_NAME, 1},
  };
  for (const Case& c : cases) {
    std::size_t calls = 0;
    const DWORD result = win32::removeRetrying([&] {
      // The index stops at the last answer: with a single one, the third call takes min(2, 0) = 0
      // and gets it again.
      return c.answers[std::min(calls++, c.answers.size() - 1)];
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

TEST_F(FileLayer, AFileLetGoAfterAFailedAttemptIsDeletedOnRetry) {
  file("open.txt");
  // Another thread holds the file without delete sharing until it is told
  // to let go; it says when it holds the file and when it has let go.
  struct Event {
    // The event needs a manual reset and starts unset. Once set it stays so, and a wait that
    // begins after the signal returns at once.
    UniqueHandle handle{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    void set() const { ::SetEvent(handle.get()); }
    bool awaited() const { return ::WaitForSingleObject(handle.get(), 60'000) == WAIT_OBJECT_0; }  // hang guard
  };
  // Declared before the thread that uses them, so they outlive it. `held` is written before
  // `holding` is set and read only after that wait, which keeps the two threads from touching it
  // at the same time.
  Event holding, letGo, released;
  bool held = false;
  std::thread holder([&] {
    UniqueHandle file(::CreateFileW(native("open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    held = file.valid();
    holding.set();
    letGo.awaited();
    file.reset();
    released.set();
  });
  // However the test ends, the holder lets go and is waited for.
  struct Ending {
    const Event& letGo;
    std::thread& holder;
    // Destroying a thread that was not joined ends the whole program, so an assertion that leaves
    // early has to pass through here. Setting the event a second time does no harm.
    ~Ending() {
      letGo.set();
      holder.join();
    }
  } ending{letGo, holder};
  ASSERT_TRUE(holding.awaited());
  ASSERT_TRUE(held);

  // The step opens the file relative to this handle, as openEntryIn takes a folder and a single
  // name.
  UniqueHandle folder(::CreateFileW(native("").c_str(), FILE_TRAVERSE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::vector<DWORD> failures;
  const DWORD result = win32::removeRetrying([&]() -> DWORD {
    win32::OpenedEntry entry = win32::openEntryIn(folder.get(), L"open.txt", DELETE);
    if (!entry.ok()) {
      failures.push_back(entry.error);
      // Waiting for `released` makes the outcome certain: the first attempt meets the held file
      // and the second a free one. Without the wait, the number of failures would depend on the
      // threads' timing.
      if (failures.size() == 1) {  // the removal is now retrying: let go
        letGo.set();
        released.awaited();
      }
      return entry.error;
    }
    // This only marks the file; it disappears when the handle closes, which happens as `entry` is
    // destroyed at the end of the step. The check for its absence can therefore follow directly.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(entry.handle.get(), FileDispositionInfo, &disposition, sizeof disposition)
               ? ERROR_SUCCESS
               : ::GetLastError();
  });
  EXPECT_EQ(result, DWORD{ERROR_SUCCESS});
  EXPECT_EQ(failures, std::vector<DWORD>{ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(present("open.txt"));
}

TEST_F(FileLayer, LongPathsWork) {
  std::string deep;
  // Twelve names of 30 letters and eleven separators make 371 characters below the test's folder,
  // well past MAX_PATH, while each name stays short enough for the file system.
  for (int i = 0; i < 12; ++i) deep += (deep.empty() ? "" : "\\") + std::string(30, static_cast<char>('a' + i));
  const std::string folderPath = path(deep);
  ASSERT_GT(folderPath.size(), 300u);
  ASSERT_TRUE(files.createFolder(folderPath, true));
  auto created = files.createFile(folderPath + "\\file.txt");
  ASSERT_TRUE(created) << created.error();
  ASSERT_TRUE(created->write("long"));
  // Assigning an error drops the open file, so that it is no longer held when it is read back.
  created = fail("closed");
  auto read = files.readFile(folderPath + "\\file.txt");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, "long");
  auto listed = files.listFolder(folderPath);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  // Names only the topmost folder, so the removal has to go down all twelve levels by itself.
  ASSERT_TRUE(files.removeTree(path(std::string(30, 'a'))));
  EXPECT_FALSE(present(std::string(30, 'a')));
}

TEST_F(FileLayer, CanonicalPathLongerThanMaxPath) {
  if (testing::runsUnderWine()) GTEST_SKIP() << "Wine's GetFinalPathNameByHandleW answers no path longer than MAX_PATH";
  // Two names of 150 letters and a separator come to 301 characters, past MAX_PATH, with each name
  // still within the usual limit of 255.
  const std::string deep = path(std::string(150, 'a') + "\\" + std::string(150, 'b'));
  ASSERT_TRUE(files.createFolder(deep, true));
  file(std::string(150, 'a') + "/" + std::string(150, 'b') + "/file.txt");
  auto canonical = files.canonicalPath(deep + "\\FILE.txt");
  ASSERT_TRUE(canonical) << canonical.error();
  ASSERT_TRUE(canonical->has_value());
  EXPECT_TRUE(canonical->value().ends_with(std::string(150, 'b') + "\\file.txt")) << canonical->value();
}

TEST_F(FileLayer, WritingReplacesContentAndCreatesNoFolders) {
  // Windows refuses to recreate a hidden file when the call does not name that attribute, so plain
  // overwriting would fail here. The new content is shorter than the old, so a file that was not
  // cut would show a leftover tail.
  file("hidden.txt", "old content", FILE_ATTRIBUTE_HIDDEN);
  auto rewritten = files.createFile(path("hidden.txt"));
  ASSERT_TRUE(rewritten) << rewritten.error();
  ASSERT_TRUE(rewritten->write("new"));
  rewritten = fail("closed");
  EXPECT_EQ(*files.readFile(path("hidden.txt")), "new");

  auto missing = files.createFile(path("no\\such\\folder\\x.reg"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(codeOf(missing.error()), ERROR_PATH_NOT_FOUND) << missing.error();
  // Not even the first of the missing folders may be left behind by the failed call.
  EXPECT_FALSE(present("no"));
}

TEST_F(FileLayer, CopyRenameAndFolders) {
  file("a.txt", "alpha");
  ASSERT_TRUE(files.copyFile(path("a.txt"), path("b.txt")));
  EXPECT_EQ(*files.readFile(path("b.txt")), "alpha");
  file("locked.txt", "keep", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(codeOf(files.copyFile(path("a.txt"), path("locked.txt")).error()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(codeOf(files.rename(path("a.txt"), path("locked.txt")).error()), ERROR_ACCESS_DENIED);

  EXPECT_EQ(codeOf(files.createFolder(path("x\\y"), false).error()), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(files.createFolder(path("x\\y"), true));
  // With parents allowed, an existing folder is a success; without, the same call reports that it
  // exists. A file in the place of a parent fails either way, as the line with "a.txt\z" shows for
  // the first form.
  ASSERT_TRUE(files.createFolder(path("x\\y"), true));  // already there
  EXPECT_EQ(codeOf(files.createFolder(path("x\\y"), false).error()), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(files.createFolder(path("a.txt\\z"), true));
  ASSERT_TRUE(files.removeEmptyFolder(path("x\\y")));
  EXPECT_FALSE(present("x/y"));
}

TEST_F(FileLayer, ACaseOnlyRenameChangesTheNamesCase) {
  if (testing::runsUnderWine()) GTEST_SKIP() << "Wine keeps a name's case when a rename changes nothing else";
  file("b.txt");
  // Ignoring case, the new name already exists: it is the file itself. The rename must not take
  // that for a conflict, nor leave two entries or the old spelling.
  ASSERT_TRUE(files.rename(path("b.txt"), path("B.TXT")));
  auto entries = files.listFolder(path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "B.TXT");
}

// Wine makes neither junctions (FSCTL_SET_REPARSE_POINT is not supported)
// nor symbolic links (CreateSymbolicLinkW answers true and makes nothing):
// the tests below run on Windows and say so under Wine.
constexpr const char* kNoJunctions = "this system makes no junctions (Wine has no reparse points)";
constexpr const char* kNoSymbolicLinks =
    "this system makes no symbolic links (developer mode or administrator rights are needed; Wine makes none)";

TEST_F(FileLayer, LinksAndJunctionsAreRemovedAsLinks) {
  folder("kept");
  file("kept/precious.txt");
  folder("tree");
  // Only this first junction decides about skipping. Once the system has made one, a later failure
  // is a real one and is asserted.
  if (!junction("tree/junction", "kept")) GTEST_SKIP() << kNoJunctions;
  ASSERT_TRUE(junction("junction-at-path", "kept"));
  // The chain stops at the first link that cannot be made, and the checks that follow still hold
  // for those that exist. Only the removal of link-at-path depends on the whole chain.
  const bool symbolic = symbolicLink("tree/folder-link", path("kept"), true) &&
                        symbolicLink("tree/file-link", path("kept\\precious.txt"), false) &&
                        symbolicLink("link-at-path", path("kept"), true);

  auto entries = files.listFolder(path("tree"));
  ASSERT_TRUE(entries) << entries.error();
  for (const auto& entry : *entries) {
    EXPECT_TRUE(entry.isLink) << entry.name;
    // A link counts as a folder by its own kind, so only the link to a file is none.
    EXPECT_EQ(entry.isFolder, entry.name != "file-link") << entry.name;
  }
  auto canonical = files.canonicalPath(path("tree\\junction\\precious.txt"));
  ASSERT_TRUE(canonical && canonical->has_value());
  // Resolving a path follows the junction, in contrast to the removals below, which must not.
  EXPECT_TRUE(canonical->value().ends_with("\\kept\\precious.txt")) << canonical->value();

  ASSERT_TRUE(files.removeTree(path("tree")));
  ASSERT_TRUE(files.removeTree(path("junction-at-path")));
  EXPECT_FALSE(present("tree"));
  EXPECT_FALSE(present("junction-at-path"));
  if (symbolic) {
    ASSERT_TRUE(files.removeTree(path("link-at-path")));
    EXPECT_FALSE(present("link-at-path"));
  }
  // The target has survived the removal of the links inside the tree and of those named directly.
  EXPECT_TRUE(present("kept/precious.txt"));
}

TEST_F(FileLayer, ARemovalNeverPassesThroughALink) {
  // alice's Temp folder turned into a junction to bob's documents.
  folder("bob/Documents/letters");
  file("bob/Documents/precious.txt");
  folder("alice");
  if (!junction("alice/Temp", "bob/Documents")) GTEST_SKIP() << kNoJunctions;
  bool asked = false;
  // This check agrees to everything, so only the layer's own rule can stop the removals below.
  auto check = [&](const std::string&) -> Status {
    asked = true;
    return Done{};
  };
  struct Case {
    const char* name;
    Status result;
    std::string link;  // as the path names it
  };
  // The error names the link as the path spells it, hence "temp" in the second row. In the last
  // row the file does not exist, yet the link is reported: it is met first, on the way down.
  const Case cases[] = {
      {"File", files.removeFile(path("alice\\Temp\\precious.txt"), check), path("alice\\Temp")},
      {"EmptyFolder", files.removeEmptyFolder(path("alice\\temp\\letters"), check), path("alice\\temp")},
      {"Tree", files.removeTree(path("alice\\Temp\\letters"), check), path("alice\\Temp")},
      {"Deeper", files.removeFile(path("alice\\Temp\\letters\\missing.txt"), check), path("alice\\Temp")},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error(), removalThroughLinkText(c.link)) << c.name;
  }
  // The refusal comes before the question, so a caller's check cannot allow a removal that leads
  // through a link.
  EXPECT_FALSE(asked);
  EXPECT_TRUE(present("bob/Documents/precious.txt"));
  EXPECT_TRUE(present("bob/Documents/letters"));

  // The check is asked about the junction where it lies, not where it leads.
  std::vector<std::string> reached;
  auto refuse = [&](const std::string& at) -> Status {
    reached.push_back(at);
    return fail("refused");
  };
  EXPECT_FALSE(files.removeFile(path("alice\\Temp"), refuse));
  EXPECT_FALSE(files.removeEmptyFolder(path("alice\\Temp"), refuse));
  EXPECT_FALSE(files.removeTree(path("alice\\Temp"), refuse));
  ASSERT_EQ(reached.size(), 3u);
  for (const std::string& at : reached) EXPECT_TRUE(sameIgnoringCase(at, "\\\\?\\" + path("alice\\Temp"))) << at;
  EXPECT_TRUE(isLink("alice/Temp"));

  // The junction itself goes as a link, whichever removal names it.
  ASSERT_TRUE(files.removeFile(path("alice\\Temp")));
  // The successful removal took the junction away, so it is made again for the next kind of
  // removal.
  ASSERT_TRUE(junction("alice/Temp", "bob/Documents"));
  ASSERT_TRUE(files.removeEmptyFolder(path("alice\\Temp")));
  ASSERT_TRUE(junction("alice/Temp", "bob/Documents"));
  ASSERT_TRUE(files.removeTree(path("alice\\Temp")));
  EXPECT_FALSE(present("alice/Temp"));
  EXPECT_TRUE(present("bob/Documents/precious.txt"));

  // A symbolic link whose target counts from its own folder is a link all
  // the same.
  if (!symbolicLink("alice/Temp", "..\\bob\\Documents", true)) GTEST_SKIP() << kNoSymbolicLinks;
  // The same three removals through a link of another kind, whose target has to be worked out from
  // the link's folder.
  const Case relative[] = {
      {"File", files.removeFile(path("alice\\Temp\\precious.txt"), check), path("alice\\Temp")},
      {"EmptyFolder", files.removeEmptyFolder(path("alice\\Temp\\letters"), check), path("alice\\Temp")},
      {"Tree", files.removeTree(path("alice\\Temp\\letters"), check), path("alice\\Temp")},
  };
  for (const Case& c : relative) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error(), removalThroughLinkText(c.link)) << c.name;
  }
  EXPECT_FALSE(asked);
  ASSERT_TRUE(files.removeTree(path("alice\\Temp")));
  EXPECT_FALSE(present("alice/Temp"));
  EXPECT_TRUE(present("bob/Documents/precious.txt"));
  EXPECT_TRUE(present("bob/Documents/letters"));
}

TEST_F(FileLayer, APathThatClimbsAboveTheDrivesRootStaysOnIt) {
  file("a.txt", "here");
  const std::string full = path("a.txt");  // "C:\...\a.txt"
  ASSERT_EQ(full.substr(1, 2), ":\\") << full;
  // With C:\Temp\a.txt this gives C:\..\..\..\Temp\a.txt, and the next line C:..\..\Temp\a.txt,
  // without a backslash after the colon. Steps above the root are dropped, so both have to reach
  // the same file.
  const std::string climbing = full.substr(0, 2) + "\\..\\..\\.." + full.substr(2);
  const std::string driveRelative = full.substr(0, 2) + "..\\.." + full.substr(2);
  EXPECT_TRUE(files.exists(climbing)) << climbing;
  EXPECT_EQ(*files.readFile(driveRelative), "here") << driveRelative;
  auto canonical = files.canonicalPath(climbing);
  ASSERT_TRUE(canonical && canonical->has_value()) << climbing;
  EXPECT_TRUE(sameIgnoringCase(canonical->value(), "\\\\?\\" + full)) << canonical->value();
  // A removal takes such a path too; it is the extended form that keeps its dots as names and is
  // refused.
  ASSERT_TRUE(files.removeFile(climbing));
  EXPECT_FALSE(present("a.txt"));
}

TEST_F(FileLayer, CanonicalPathFollowsALinkThatLeadsNowhere) {
  if (!junction("to-gone", "gone\\deeper")) GTEST_SKIP() << kNoJunctions;
  auto canonical = files.canonicalPath(path("to-gone\\x.txt"));
  ASSERT_TRUE(canonical) << canonical.error();
  ASSERT_TRUE(canonical->has_value());
  // The target does not exist, yet the path goes on from it: the junction's name is replaced by
  // gone\deeper and the rest is appended.
  EXPECT_TRUE(canonical->value().ends_with("\\gone\\deeper\\x.txt")) << canonical->value();

  // Two junctions that lead to each other are followed a bounded number of
  // times.
  ASSERT_TRUE(junction("ping", "pong"));
  ASSERT_TRUE(junction("pong", "ping"));
  auto loop = files.canonicalPath(path("ping\\x"));
  ASSERT_FALSE(loop);
  EXPECT_EQ(codeOf(loop.error()), ERROR_CANT_RESOLVE_FILENAME) << loop.error();

  // A relative symbolic link counts from its own folder.
  folder("links");
  if (!symbolicLink("links/relative", "..\\elsewhere\\y", true)) GTEST_SKIP() << kNoSymbolicLinks;
  canonical = files.canonicalPath(path("links\\relative\\x.txt"));
  ASSERT_TRUE(canonical) << canonical.error();
  ASSERT_TRUE(canonical->has_value());
  // The last part of root_ is in the expected text on purpose. It shows that ".." went up from
  // "links" by exactly one folder and did not stay there or climb further.
  EXPECT_TRUE(canonical->value().ends_with(utf8(root_.substr(root_.find_last_of(L'\\'))) + "\\elsewhere\\y\\x.txt"))
      << canonical->value();
}

TEST(LinkTargetTest, ReadsTheTargetFromReparseData) {
  struct Case {
    const char* name;
    std::string data;
    std::wstring link;         // the link's own path
    std::wstring destination;  // empty: refused with `failure`
    std::string failure;
  };
  const Case cases[] = {
      {"AbsoluteSymbolicLink",
       reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\Users\\bob\\Documents", L"C:\\Users\\bob\\Documents"),
       L"\\\\?\\C:\\Users\\alice\\Temp", L"\\\\?\\C:\\Users\\bob\\Documents", ""},
      {"RelativeSymbolicLink",
       reparseData(IO_REPARSE_TAG_SYMLINK, L"..\\other\\.\\x", L"..\\other\\.\\x", SYMLINK_FLAG_RELATIVE),
       L"\\\\?\\C:\\a\\b\\link", L"\\\\?\\C:\\a\\other\\x", ""},
      {"RelativeNeverAboveTheRoot", reparseData(IO_REPARSE_TAG_SYMLINK, L"..\\..\\..\\x", L"", SYMLINK_FLAG_RELATIVE),
       L"\\\\?\\C:\\a\\link", L"\\\\?\\C:\\x", ""},
      {"RelativeFromTheDrivesRoot", reparseData(IO_REPARSE_TAG_SYMLINK, L"\\x\\y", L"", SYMLINK_FLAG_RELATIVE),
       L"\\\\?\\D:\\a\\link", L"\\\\?\\D:\\x\\y", ""},
      {"Junction", reparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\C:\\Target\\", L"C:\\Target\\"),
       L"\\\\?\\C:\\link", L"\\\\?\\C:\\Target", ""},
      {"JunctionToAVolume",
       reparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\Volume{0b1e2c3d-0000-0000-0000-100000000000}\\", L""),
       L"\\\\?\\C:\\mnt", L"", "its target \\??\\Volume{0b1e2c3d-0000-0000-0000-100000000000}\\ is not on a drive"},
      {"SymbolicLinkToAShare", reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\UNC\\server\\share", L""),
       L"\\\\?\\C:\\link", L"", "its target \\??\\UNC\\server\\share is not on a drive"},
  };
  for (const Case& c : cases) {
    auto target = win32::linkTargetFromReparseData(c.data);
    // Reading the data has to succeed for the refused rows too: a volume or a share is a
    // well-formed target, and only the second step, which looks for a drive, turns it down.
    ASSERT_TRUE(target) << c.name << ": " << target.error();
    auto destination = win32::linkDestination(c.link, *target);
    if (c.destination.empty()) {
      ASSERT_FALSE(destination) << c.name;
      EXPECT_EQ(destination.error(), c.failure) << c.name;
    } else {
      ASSERT_TRUE(destination) << c.name << ": " << destination.error();
      EXPECT_EQ(*destination, c.destination) << c.name;
    }
  }
}

TEST(LinkTargetTest, RefusesDataThatIsNoLinkOrDoesNotHoldTogether) {
  const std::string link = reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\x", L"C:\\x");
  std::string nameTooLong = link;
  // The length stands at offset 10, after the tag of four bytes, two fields of two bytes and the
  // name's offset. The rest of the data stays intact, so only this field can cause the refusal.
  nameTooLong[10] = static_cast<char>(0x7f);  // the substitute name's length, past the data
  std::string dedup = link;
  const std::uint32_t dedupTag = IO_REPARSE_TAG_DEDUP;
  // Only the first four bytes change. What follows is still a valid link's data, so the refusal
  // can come from the tag alone.
  std::memcpy(dedup.data(), &dedupTag, sizeof dedupTag);
  struct Case {
    const char* name;
    std::string data;
    std::string failure;
  };
  const Case cases[] = {
      {"Empty", "", "its reparse data is damaged"},
      {"CutShort", link.substr(0, link.size() - 6), "its reparse data is damaged"},
      {"NameBeyondTheData", nameTooLong, "its reparse data is damaged"},
      {"NoLink", dedup, "the reparse point is no link"},
  };
  for (const Case& c : cases) {
    auto target = win32::linkTargetFromReparseData(c.data);
    ASSERT_FALSE(target) << c.name;
    EXPECT_EQ(target.error(), c.failure) << c.name;
  }
}

TEST(SystemTextTest, IsTheSystemsMessageWithTheCode) {
  const std::string text = win32::systemText(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(text.ends_with(" (os error 5)")) << text;
  // The system's messages end in a line break, which has to be gone before the code is appended,
  // or the text would spread over two lines.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_GT(text.size(), std::string(" (os error 5)").size());
  // A code the system has no message for still gives a text that ends in the code, here in
  // decimal.
  EXPECT_TRUE(win32::systemText(0xDEADu).ends_with(" (os error 57005)"));
  if (testing::runsUnderWine()) GTEST_SKIP() << "Wine's messages are worded differently from Windows'";
  // The exact wording depends on the language, so it is compared last; the checks above hold in
  // every language and have run by then.
  if (PRIMARYLANGID(::GetUserDefaultUILanguage()) != LANG_ENGLISH) GTEST_SKIP() << "the messages are not in English";
  EXPECT_EQ(text, "Access is denied. (os error 5)");
}

}  // namespace
}  // namespace tarnwick::platform
