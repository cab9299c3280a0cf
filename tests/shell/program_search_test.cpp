/*
 * Checks how a requested program name becomes a file path and how scope entries are resolved and
 * matched. Each search test gets a fresh temporary folder that plays the root of drive C:, so
 * Windows paths can be compared with paths below it. The folder list and the lookup are tested
 * apart: lookup tests pass a list of their own, or an empty one. The scope tests work on plain
 * entries and touch no disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "services/shell/program_scope.h"
#include "services/shell/program_search.h"

namespace tarnwick::services::shell {
namespace {

namespace fs = std::filesystem;

class ProgramSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-search-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so root_ can be taken from it only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path folder(const std::string& relative) {
    fs::path path = root_ / relative;
    fs::create_directories(path);
    return path;
  }
  // The file gets no execute permission, and the lookups below find it all the same.
  fs::path file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    return path;
  }

  fs::path root_;
  platform::Drive drive() const { return platform::Drive(root_); }
};

TEST_F(ProgramSearchTest, FoldersComeInTheirOrder) {
  // Quotes around a folder are stripped, while the D: folder and the empty parts drop out of the
  // list.
  platform::Environment requested{true, {{"Path", R"(C:\a;"C:\b c";D:\elsewhere;;)"}}};
  auto folders = programSearchFolders(requested, root_ / "host", drive(), "/usr/bin::/bin");
  // The order is the request's own path, the host folder, the two Windows folders, then the
  // machine's path without its empty part.
  std::vector<fs::path> expected{root_ / "a",       root_ / "b c",  root_ / "host", root_ / "Windows" / "System32",
                                 root_ / "Windows", "/usr/bin",     "/bin"};
  EXPECT_EQ(folders, expected);
}

TEST_F(ProgramSearchTest, RequestedFoldersThatClimbAboveTheRootStayOnTheDrive) {
  // A ".." at the drive's root has no effect: in the second folder the first one undoes "a" and
  // the other two are dropped, leaving bin below root_, not the machine's /bin.
  platform::Environment requested{true, {{"PATH", R"(C:\..\..\usr\bin;"C:\a\..\..\..\bin";c:/../sbin)"}}};
  auto folders = programSearchFolders(requested, root_ / "host", drive(), "");
  // The host and Windows folders follow these three, so only a lower bound is checked before
  // indexing.
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders[0], root_ / "usr" / "bin");
  EXPECT_EQ(folders[1], root_ / "bin");
  EXPECT_EQ(folders[2], root_ / "sbin");
}

TEST_F(ProgramSearchTest, FirstFolderHoldingTheProgramWins) {
  const std::vector<fs::path> folders{folder("request"), folder("host"), folder("Windows/System32"),
                                      folder("Windows"), folder("usr/bin")};
  for (const auto& each : folders) file(each / "tool.exe");
  // Each round deletes the file that just won, so the next folder in the list has to win the
  // following round, until none is left.
  for (const auto& each : folders) {
    auto found = findProgramFile("tool", folders, drive());
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, each / "tool.exe");
    fs::remove(each / "tool.exe");
  }
  auto none = findProgramFile("tool", folders, drive());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "program not found");
}

TEST_F(ProgramSearchTest, BareNameRules) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // in folders "one" and "two"
    const char* program;
    const char* expected;  // relative to the root
  };
  // Both names are tried in one folder before the next folder is looked at: one/tool beats
  // two/tool.exe.
  const Case cases[] = {
      {"ExeIsTriedFirst", {"one/tool", "one/tool.exe"}, "tool", "one/tool.exe"},
      {"BareNameFollowsInTheSameFolder", {"one/tool", "two/tool.exe"}, "tool", "one/tool"},
      {"NameWithADotGetsNoExe", {"one/tool.sh.exe", "two/tool.sh"}, "tool.sh", "two/tool.sh"},
      {"FolderIsNoProgram", {"two/tool.exe"}, "tool", "two/tool.exe"},
  };
  for (const auto& c : cases) {
    // Files left by the previous case could win the lookup, so both folders start empty.
    fs::remove_all(root_ / "one");
    fs::remove_all(root_ / "two");
    const std::vector<fs::path> folders{folder("one"), folder("two")};
    // The files list can only create regular files, so the folder that bears the program's name is
    // made here.
    if (std::string(c.name) == "FolderIsNoProgram") fs::create_directories(root_ / "one" / "tool.exe");
    for (const auto& each : c.files) file(root_ / each);
    auto found = findProgramFile(c.program, folders, drive());
    ASSERT_TRUE(found.ok()) << c.name << ": " << found.error();
    EXPECT_EQ(*found, root_ / c.expected) << c.name;
  }
}

TEST_F(ProgramSearchTest, ProgramWithAFolderIsNotSearched) {
  file(root_ / "tools" / "helper.exe");
  // With no folders to search, a result can only come from the program's own path.
  const std::vector<fs::path> noFolders;
  struct Case {
    const char* program;
    fs::path expected;
  };
  // Only helper.exe exists: "helper" therefore gains .exe, while "other" comes back unchanged and
  // still counts as found.
  const Case cases[] = {
      {R"(C:\tools\missing.exe)", root_ / "tools" / "missing.exe"},  // left for the start to report
      {R"(C:\tools\missing.EXE)", root_ / "tools" / "missing.EXE"},
      {R"(C:\tools\helper)", root_ / "tools" / "helper.exe"},
      {R"(C:\tools\other)", root_ / "tools" / "other"},
      {"C:/tools/helper", root_ / "tools" / "helper.exe"},
      {"/bin/sh", "/bin/sh"},
      // ".." never climbs above the drive's root to the machine's own files.
      {R"(C:\..\..\tools\helper)", root_ / "tools" / "helper.exe"},
      {R"(C:\tools\..\..\..\..\bin\sh)", root_ / "bin" / "sh"},
      {"c:/../../../../../../../../bin/sh", root_ / "bin" / "sh"},
  };
  for (const auto& c : cases) {
    auto found = findProgramFile(c.program, noFolders, drive());
    ASSERT_TRUE(found.ok()) << c.program;
    EXPECT_EQ(*found, c.expected) << c.program;
  }
}

TEST(ProgramScopeTest, ResourceFolderReplacesOnlyAWholeFirstComponent) {
  std::vector<ProgramEntry> scope{{"powershell", "powershell", false},
                                  {"cleaner", "$RESOURCE/tarnwick-cleaner.exe", false},
                                  {"other", "$RESOURCES/x.exe", false},
                                  {"inner", "C:/$RESOURCE/x.exe", false}};
  // "$RESOURCES" merely begins with the same letters, and in the last entry the component is not
  // the first, so both stay as they are.
  auto resolved = resolveResourceFolder(scope, R"(C:\Program Files\Tarnwick)");
  EXPECT_EQ(resolved[0].program, "powershell");
  EXPECT_EQ(resolved[1].program, R"(C:\Program Files\Tarnwick/tarnwick-cleaner.exe)");
  EXPECT_EQ(resolved[2].program, "$RESOURCES/x.exe");
  EXPECT_EQ(resolved[3].program, "C:/$RESOURCE/x.exe");
}

TEST(ProgramScopeTest, NamesMatchWholeAndWithLetterCase) {
  std::vector<ProgramEntry> scope{{"powershell", "powershell", false}, {"tasklist", "tasklist", false}};
  ASSERT_NE(findProgramEntry(scope, "tasklist"), nullptr);
  EXPECT_EQ(findProgramEntry(scope, "tasklist")->program, "tasklist");
  // Neither a longer name, a shortened one nor an empty one may match an entry.
  for (const char* refused : {"PowerShell", "powershell.exe", "powershel", "", "cmd"})
    EXPECT_EQ(findProgramEntry(scope, refused), nullptr) << refused;
}

}  // namespace
}  // namespace tarnwick::services::shell
