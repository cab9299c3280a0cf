// What the Win32 layer tells of the process and its user, and the drive
// layer's identity mapping.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/drive.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/win32/system_error.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/wide_text.h"
#include "test_child.h"
#include "win32/system_library.h"

namespace tarnwick::platform {
namespace {

// Tests the platform layer against the real system: paths of the program and its folders, library
// loading, path mapping and text conversion. Expected values come from direct Win32 calls or from
// literals, so a mistake in the layer cannot hide in both sides of a comparison. The tests for
// unusual paths copy this test binary, start the copy as a child and compare what it prints. This
// helper dereferences the conversion without a check, so it is only for text known to be valid
// UTF-16.
std::string utf8(const std::wstring& text) { return *win32::utf8FromWide(text); }

TEST(SystemTest, ExecutablePathIsTheModulesFullPath) {
  wchar_t own[32768];
  DWORD length = ::GetModuleFileNameW(nullptr, own, 32768);
  auto path = executablePath();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, utf8({own, length}));
  EXPECT_TRUE(path->ends_with("\\win32_tests.exe")) << *path;
  auto folder = executableFolder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder + "\\win32_tests.exe", *path);
}

// Libraries loaded by name at run time come from System32 alone: one left
// beside the program is never taken, whether asked for as a system library
// or, once the search is limited, by any load.
TEST(SystemTest, ALibraryBesideTheProgramIsNeverLoadedByName) {
  const wchar_t* planted = L"tarnwick_planted.dll";
  auto folder = executableFolder();
  ASSERT_TRUE(folder) << folder.error();
  const std::wstring besideTheProgram = *win32::wideFromUtf8(*folder) + L"\\" + planted;
  // Loading by full path proves that the library exists and can be loaded, so the null results
  // below mean that the search passed it over. It has to be freed at once: a module still in the
  // process would be found by its bare name whatever the search rules are.
  HMODULE byPath = ::LoadLibraryExW(besideTheProgram.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(byPath, nullptr) << "the planted library cannot be loaded at all";
  ::FreeLibrary(byPath);

  EXPECT_EQ(tarnwick::win32::systemLibraryFunction(planted, "planted"), nullptr);
  // The counter-check: a library that is in System32 is found, so the null above is not just an
  // answer given to every request.
  EXPECT_NE(tarnwick::win32::systemLibraryFunction(L"dwmapi.dll", "DwmSetWindowAttribute"), nullptr);

  tarnwick::win32::searchLibrariesInSystemFolderOnly();
  HMODULE byName = ::LoadLibraryW(planted);
  // The tests after this one search as a program does by default.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // An EXPECT lets the test go on after a failure, so the library is still freed.
  EXPECT_EQ(byName, nullptr);
  if (byName) ::FreeLibrary(byName);
}

// A copy of the test binary, started from `folder` (extended form), reports
// its path whole.
void expectCopyReportsItsPath(const std::wstring& folder, bool skipIfItCannotStart) {
  FileSystem files{Drive::system()};
  ASSERT_TRUE(files.createFolder(utf8(folder), true));
  const std::wstring copy = folder + L"\\tarnwick copy.exe";
  wchar_t own[32768];
  ::GetModuleFileNameW(nullptr, own, 32768);
  ASSERT_TRUE(::CopyFileW(own, copy.c_str(), FALSE));
  auto spawned = spawn(SpawnRequest{copy, testing::childArguments({"executable-path"}), {}, {}});
  // Only a failed start can skip the test; once the copy runs, a wrong path is a failure on every
  // system.
  if (!spawned && skipIfItCannotStart) {
    ::DeleteFileW(copy.c_str());
    GTEST_SKIP() << "this system starts no program whose path is longer than MAX_PATH (Wine does not): "
                 << spawned.error();
  }
  ASSERT_TRUE(spawned) << spawned.error();
  std::string output;
  char buffer[4096];
  // Drains the output before waiting for the child: with the order turned round, a child blocked
  // on a full pipe would never exit. The loop ends at the end of the output or at a read error.
  for (;;) {
    auto got = spawned->output.read(buffer);
    if (!got || *got == 0) break;
    output.append(buffer, *got);
  }
  (void)spawned->process.wait();
  ::DeleteFileW(copy.c_str());
  // Two lines are expected, the program's path and then its folder, both without the extended
  // prefix that the copy was started with.
  EXPECT_EQ(output, utf8(win32::withoutExtendedPrefix(copy)) + "\n" + utf8(win32::withoutExtendedPrefix(folder)) + "\n");
}

std::wstring testFolder() {
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the length that the string needs, and its path ends in a backslash, so
  // none is added before the folder's name.
  std::wstring base(temp, ::GetTempPathW(MAX_PATH + 1, temp));
  // The prefix lifts the MAX_PATH limit for the calls that build on this name, and the tick count
  // keeps one run's folder apart from another's.
  return L"\\\\?\\" + base + L"tarnwick exe \u00e9\u20ac " + std::to_wstring(::GetTickCount());
}

// Spaces and letters beyond ASCII in the folder's name.
TEST(SystemTest, ExecutablePathWithSpacesAndUnicode) {
  const std::wstring folder = testFolder();
  expectCopyReportsItsPath(folder, false);
  ASSERT_TRUE(FileSystem(Drive::system()).removeTree(utf8(folder)));
}

// Longer than MAX_PATH: GetModuleFileNameW's buffer has to grow.
TEST(SystemTest, ExecutablePathLongerThanMaxPath) {
  const std::wstring root = testFolder();
  // Each name stays below the usual limit of 255 characters for one component. The two with their
  // separators take 242, and the copy's own name with its separator adds 18, which makes 260
  // before the root is even counted.
  const std::wstring folder = root + L"\\" + std::wstring(120, L'x') + L"\\" + std::wstring(120, L'y');
  expectCopyReportsItsPath(folder, true);
  // A skip or a failed ASSERT inside the helper returns from the helper alone, so the tree is
  // removed here in those cases too.
  ASSERT_TRUE(FileSystem(Drive::system()).removeTree(utf8(root)));
}

TEST(SystemTest, LocalAppDataIsTheKnownFolder) {
  wchar_t* known = nullptr;
  ASSERT_EQ(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known), S_OK);
  // Copied before the buffer is freed, which is the caller's duty with SHGetKnownFolderPath.
  const std::string expected = utf8(known);
  ::CoTaskMemFree(known);
  auto folder = localAppDataFolder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, expected);
  EXPECT_TRUE(folder->ends_with("\\AppData\\Local")) << *folder;
  EXPECT_TRUE(FileSystem(Drive::system()).exists(*folder));
}

TEST(SystemTest, FoldersAreCreatedWithTheirParents) {
  auto local = localAppDataFolder();
  ASSERT_TRUE(local);
  const std::string root = *local + "\\tarnwick-test-" + std::to_string(::GetTickCount());
  const std::string folder = root + "\\com.tarnwick.application\\EBWebView";
  ASSERT_TRUE(createFolderWithParents(folder));
  ASSERT_TRUE(createFolderWithParents(folder));  // already there
  EXPECT_TRUE(FileSystem(Drive::system()).exists(folder));
  auto native = nativePathOf(folder);
  ASSERT_TRUE(native);
  EXPECT_EQ(*native, folder);
  // A relative path is refused rather than completed from the current folder.
  EXPECT_FALSE(nativePathOf("relative\\folder"));
  ASSERT_TRUE(FileSystem(Drive::system()).removeTree(root));
}

TEST(DriveTest, WindowsPathsAreTheSystemsOwn) {
  using namespace std::string_literals;
  const Drive& drive = Drive::system();
  // An empty native means that the path must be refused: relative, empty, holding a zero character
  // or not valid UTF-8. Accepted paths come back as written, with forward slashes, a closing slash
  // and the extended prefix untouched.
  struct Case {
    std::string windows;
    std::optional<std::wstring> native;
  };
  const Case cases[] = {
      {"C:\\Users\\bob", L"C:\\Users\\bob"},
      {"c:/Users/bob/", L"c:/Users/bob/"},
      {"\\\\?\\C:\\Users\\bob", L"\\\\?\\C:\\Users\\bob"},
      {"D:\\data", L"D:\\data"},
      {"\\\\server\\share\\x", L"\\\\server\\share\\x"},
      {"C:\\caf\xC3\xA9 \xF0\x9F\x98\x80", L"C:\\caf\u00e9 \U0001F600"},
      {"Users\\bob", std::nullopt},
      {"", std::nullopt},
      {"C:\\Users\\bob\0\\x"s, std::nullopt},
      {"C:\\caf\xE9", std::nullopt},
  };
  for (const Case& c : cases) {
    auto native = drive.toNative(c.windows);
    // Stops at the first case whose outcome differs, since the comparison below dereferences both
    // sides.
    ASSERT_EQ(native.has_value(), c.native.has_value()) << c.windows;
    if (native) {
      EXPECT_EQ(native->native(), *c.native) << c.windows;
    }
  }
  EXPECT_EQ(drive.toWindows(std::filesystem::path(L"C:\\caf\u00e9")), "C:\\caf\xC3\xA9");
  // A lone high surrogate has no UTF-8 form, so the conversion fails instead of putting in a
  // replacement character.
  EXPECT_FALSE(drive.toWindows(std::filesystem::path(L"C:\\bad\xD800")));
  EXPECT_TRUE(Drive::holdsOnlyValidNames("\\\\?\\C:\\Users\\bob"));
  // A question mark is refused within a name, while the one in the extended prefix above is no
  // part of a name.
  EXPECT_FALSE(Drive::holdsOnlyValidNames("C:\\Users\\a?b"));
}

TEST(WideTextTest, ConversionIsStrictBothWays) {
  EXPECT_EQ(*win32::wideFromUtf8("a\xC3\xA9\xF0\x9F\x98\x80"), L"a\u00e9\U0001F600");
  EXPECT_EQ(*win32::utf8FromWide(L"a\u00e9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  // In turn: a byte that UTF-8 never uses, a sequence cut short, an encoded surrogate and an
  // overlong form.
  for (const char* bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF"})
    EXPECT_FALSE(win32::wideFromUtf8(bad)) << testing::hexOf(bad);
  // Surrogates without their partner: a high one alone, a low one after a letter, and two high
  // ones in a row.
  for (const wchar_t* bad : {L"\xD800", L"a\xDC00", L"\xD800\xD800"}) EXPECT_FALSE(win32::utf8FromWide(bad));
}

}  // namespace
}  // namespace tarnwick::platform
