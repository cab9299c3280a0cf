// The Win32 file layer on the real file system, in a fresh folder of the
// user's temporary folder per test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/filesystem.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "test_child.h"

namespace tarnwick::platform {
namespace {

using win32::UniqueHandle;

std::string utf8(const std::wstring& text) { return *win32::utf8FromWide(text); }
std::wstring wide(const std::string& text) { return *win32::wideFromUtf8(text); }

// The code at the end of an error text: "... (os error 5)" -> 5.
std::optional<unsigned long> codeOf(const std::string& text) {
  constexpr std::string_view kMarker = " (os error ";
  auto at = text.rfind(kMarker);
  if (at == std::string::npos || text.empty() || text.back() != ')') return std::nullopt;
  return std::stoul(text.substr(at + kMarker.size()));
}

class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    std::wstring base(temp, ::GetTempPathW(MAX_PATH + 1, temp));
    for (unsigned attempt = ::GetTickCount();; ++attempt) {
      root_ = base + L"tarnwick-fs-" + std::to_wstring(attempt);
      if (::CreateDirectoryW(root_.c_str(), nullptr)) break;
      ASSERT_EQ(::GetLastError(), DWORD{ERROR_ALREADY_EXISTS});
    }
  }
  void TearDown() override { clear(L"\\\\?\\" + root_); }

  // Removes a tree with the system's calls only, read-only entries too.
  static void clear(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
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
    return relative.empty() ? utf8(root_) : utf8(root_) + "\\" + relative;
  }
  // The system's extended form, which takes long paths too.
  std::wstring native(const std::string& relative) const {
    std::wstring text = L"\\\\?\\" + wide(path(relative));
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
  }

  void folder(const std::string& relative) const { ASSERT_TRUE(files.createFolder(path(relative), true)); }

  void file(const std::string& relative, const std::string& content = "content",
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
    UniqueHandle out(::CreateFileW(native(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(out.valid()) << relative;
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(out.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    out.reset();
    ASSERT_TRUE(::SetFileAttributesW(native(relative).c_str(), attributes));
  }

  bool present(const std::string& relative) const {
    return ::GetFileAttributesW(native(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::wstring root_;
  FileSystem files{Drive::system()};
};

TEST_F(FileLayer, ExistsFollowsTheSystemsAnswer) {
  file("a.txt");
  folder("sub");
  using namespace std::string_literals;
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
    ASSERT_TRUE(canonical->has_value()) << c.path;
    // The folders above the test's own are compared without letter case:
    // the temporary folder is the system's to name.
    ASSERT_EQ(canonical->value().size(), c.canonical.size()) << c.path << " gave " << canonical->value();
    EXPECT_EQ(::CompareStringOrdinal(wide(canonical->value().substr(0, base.size())).c_str(), -1,
                                     wide(base).c_str(), -1, TRUE),
              CSTR_EQUAL);
    EXPECT_EQ(canonical->value().substr(base.size()), c.canonical.substr(base.size())) << c.path;
  }
}

TEST_F(FileLayer, CanonicalPathOfTheSystemFolderHasItsRealCase) {
  if (testing::underWine()) GTEST_SKIP() << "Wine names its system folder C:\\windows\\system32 in small letters";
  auto canonical = files.canonicalPath("c:\\windows\\system32");
  ASSERT_TRUE(canonical && canonical->has_value());
  EXPECT_EQ(canonical->value(), "\\\\?\\C:\\Windows\\System32");
}

TEST_F(FileLayer, PathsThatAreNoFilePathsAreRefused) {
  using namespace std::string_literals;
  // Relative: on no drive.
  auto relative = files.canonicalPath("relative\\x");
  ASSERT_TRUE(relative);
  EXPECT_FALSE(relative->has_value());
  // Devices, by name or by the device namespace, NUL characters and text that
  // is not UTF-8: errors, and nothing is opened or created.
  for (const std::string& bad : {path("CON"), path("nul.txt"), path("sub\\COM1"), "\\\\.\\PhysicalDrive0"s,
                                 "\\\\?\\GLOBALROOT\\Device\\Null"s, path("a\0b"s), path("caf\xE9")}) {
    EXPECT_FALSE(files.canonicalPath(bad)) << bad;
    auto created = files.createFile(bad);
    ASSERT_FALSE(created) << bad;
    EXPECT_EQ(codeOf(created.error()), ERROR_INVALID_NAME) << bad << ": " << created.error();
  }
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
  EXPECT_EQ(names.size(), 6u);

  for (const auto& entry : *entries) {
    EXPECT_EQ(entry.isFolder, entry.name == "c") << entry.name;
    EXPECT_FALSE(entry.isLink) << entry.name;
    auto identity = files.identity(path(entry.name));
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_EQ(entry.identity, *identity) << entry.name;
  }
}

TEST_F(FileLayer, ANameThatIsNotUnicodeFailsTheListingCleanly) {
  const std::wstring name = L"bad\xD800name.txt";  // an unpaired surrogate
  UniqueHandle out(::CreateFileW((root_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!out.valid()) GTEST_SKIP() << "this file system takes no name with an unpaired surrogate";
  out.reset();
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((root_ + L"\\bad*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  if (std::wstring(found.cFileName) != name)
    GTEST_SKIP() << "Wine stores the name with its surrogate replaced, so it reads back as valid Unicode";
  auto entries = files.listFolder(path());
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(), "an entry's name is not valid Unicode: invalid text: an unpaired surrogate at index 3");
}

TEST_F(FileLayer, ReadOnlyFilesAreRefusedButClearedInATree) {
  folder("tree/deeper");
  file("tree/locked.txt", "keep", FILE_ATTRIBUTE_READONLY);
  file("tree/deeper/locked.txt", "keep", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(::SetFileAttributesW(native("tree/deeper").c_str(), FILE_ATTRIBUTE_READONLY));

  auto removed = files.removeFile(path("tree\\locked.txt"));
  ASSERT_FALSE(removed);
  EXPECT_EQ(codeOf(removed.error()), ERROR_ACCESS_DENIED) << removed.error();
  auto written = files.createFile(path("tree\\locked.txt"));
  ASSERT_FALSE(written);
  EXPECT_EQ(codeOf(written.error()), ERROR_ACCESS_DENIED) << written.error();
  EXPECT_TRUE(present("tree/locked.txt"));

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
  const Case cases[] = {
      {"TreeOfAFile", files.removeTree(path("plain.txt")), ERROR_DIRECTORY},
      {"TreeThatIsMissing", files.removeTree(path("missing")), ERROR_FILE_NOT_FOUND},
      {"FolderNotEmpty", files.removeEmptyFolder(path("full")), ERROR_DIR_NOT_EMPTY},
      {"FileThatIsAFolder", files.removeFile(path("full")), ERROR_ACCESS_DENIED},
      {"FileThatIsMissing", files.removeFile(path("missing.txt")), ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(codeOf(c.result.error()), c.code) << c.name << ": " << c.result.error();
  }
  EXPECT_TRUE(present("plain.txt"));
  EXPECT_TRUE(present("full/inner"));
}

TEST_F(FileLayer, AFileInUseIsRetriedThenReported) {
  folder("busy");
  file("busy/open.txt");
  // Held without delete sharing: deletion fails with a sharing violation.
  UniqueHandle held(::CreateFileW(native("busy/open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  const auto start = std::chrono::steady_clock::now();
  auto failed = files.removeTree(path("busy"));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(failed);
  EXPECT_EQ(codeOf(failed.error()), ERROR_SHARING_VIOLATION) << failed.error();
  EXPECT_LT(took, std::chrono::seconds(2)) << "the retries are bounded";
  EXPECT_TRUE(present("busy/open.txt"));

  // Let go during the retries: the removal then succeeds.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    held.reset();
  });
  auto removed = files.removeTree(path("busy"));
  releaser.join();
  EXPECT_TRUE(removed) << removed.error();
  EXPECT_FALSE(present("busy"));
}

TEST_F(FileLayer, LongPathsWork) {
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += (deep.empty() ? "" : "\\") + std::string(30, static_cast<char>('a' + i));
  const std::string folderPath = path(deep);
  ASSERT_GT(folderPath.size(), 300u);
  ASSERT_TRUE(files.createFolder(folderPath, true));
  auto created = files.createFile(folderPath + "\\file.txt");
  ASSERT_TRUE(created) << created.error();
  ASSERT_TRUE(created->write("long"));
  created = fail("closed");
  auto read = files.readFile(folderPath + "\\file.txt");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, "long");
  auto listed = files.listFolder(folderPath);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  ASSERT_TRUE(files.removeTree(path(std::string(30, 'a'))));
  EXPECT_FALSE(present(std::string(30, 'a')));
}

TEST_F(FileLayer, CanonicalPathLongerThanMaxPath) {
  if (testing::underWine()) GTEST_SKIP() << "Wine's GetFinalPathNameByHandleW answers no path longer than MAX_PATH";
  const std::string deep = path(std::string(150, 'a') + "\\" + std::string(150, 'b'));
  ASSERT_TRUE(files.createFolder(deep, true));
  file(std::string(150, 'a') + "/" + std::string(150, 'b') + "/file.txt");
  auto canonical = files.canonicalPath(deep + "\\FILE.txt");
  ASSERT_TRUE(canonical) << canonical.error();
  ASSERT_TRUE(canonical->has_value());
  EXPECT_TRUE(canonical->value().ends_with(std::string(150, 'b') + "\\file.txt")) << canonical->value();
}

TEST_F(FileLayer, WritingReplacesContentAndCreatesNoFolders) {
  file("hidden.txt", "old content", FILE_ATTRIBUTE_HIDDEN);
  auto rewritten = files.createFile(path("hidden.txt"));
  ASSERT_TRUE(rewritten) << rewritten.error();
  ASSERT_TRUE(rewritten->write("new"));
  rewritten = fail("closed");
  EXPECT_EQ(*files.readFile(path("hidden.txt")), "new");

  auto missing = files.createFile(path("no\\such\\folder\\x.reg"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(codeOf(missing.error()), ERROR_PATH_NOT_FOUND) << missing.error();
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
  ASSERT_TRUE(files.createFolder(path("x\\y"), true));  // already there
  EXPECT_EQ(codeOf(files.createFolder(path("x\\y"), false).error()), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(files.createFolder(path("a.txt\\z"), true));
  ASSERT_TRUE(files.removeEmptyFolder(path("x\\y")));
  EXPECT_FALSE(present("x/y"));
}

TEST_F(FileLayer, ACaseOnlyRenameChangesTheNamesCase) {
  if (testing::underWine()) GTEST_SKIP() << "Wine keeps a name's case when a rename changes nothing else";
  file("b.txt");
  ASSERT_TRUE(files.rename(path("b.txt"), path("B.TXT")));
  auto entries = files.listFolder(path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "B.TXT");
}

TEST_F(FileLayer, LinksAndJunctionsAreRemovedAsLinks) {
  if (testing::underWine())
    GTEST_SKIP() << "Wine does not reproduce symbolic links and junctions (no reparse points on its Unix files)";
  folder("kept");
  file("kept/precious.txt");
  folder("tree");
  const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(native("tree/folder-link").c_str(), native("kept").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged))
    GTEST_SKIP() << "symbolic links need developer mode or administrator rights here";
  ASSERT_TRUE(::CreateSymbolicLinkW(native("tree/file-link").c_str(), native("kept/precious.txt").c_str(), unprivileged));
  ASSERT_TRUE(::CreateSymbolicLinkW(native("link-at-path").c_str(), native("kept").c_str(),
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged));

  auto entries = files.listFolder(path("tree"));
  ASSERT_TRUE(entries) << entries.error();
  for (const auto& entry : *entries) {
    EXPECT_TRUE(entry.isLink) << entry.name;
    EXPECT_EQ(entry.isFolder, entry.name == "folder-link") << entry.name;
  }
  auto canonical = files.canonicalPath(path("tree\\folder-link\\precious.txt"));
  ASSERT_TRUE(canonical && canonical->has_value());
  EXPECT_TRUE(canonical->value().ends_with("\\kept\\precious.txt")) << canonical->value();

  ASSERT_TRUE(files.removeTree(path("tree")));
  ASSERT_TRUE(files.removeTree(path("link-at-path")));
  EXPECT_FALSE(present("tree"));
  EXPECT_FALSE(present("link-at-path"));
  EXPECT_TRUE(present("kept/precious.txt"));
}

TEST(SystemTextTest, IsTheSystemsMessageWithTheCode) {
  const std::string text = win32::systemText(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(text.ends_with(" (os error 5)")) << text;
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_GT(text.size(), std::string(" (os error 5)").size());
  EXPECT_TRUE(win32::systemText(0xDEADu).ends_with(" (os error 57005)"));
  if (testing::underWine()) GTEST_SKIP() << "Wine's messages are worded differently from Windows'";
  if (PRIMARYLANGID(::GetUserDefaultUILanguage()) != LANG_ENGLISH) GTEST_SKIP() << "the messages are not in English";
  EXPECT_EQ(text, "Access is denied. (os error 5)");
}

}  // namespace
}  // namespace tarnwick::platform
