// What an ordinary user meets on a PC with several accounts: folders of other
// profiles it cannot read, and files it may not change. Permission bits do
// not bind root, so these run only as an ordinary user (scripts/test.sh runs
// them so as a user it creates).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

namespace native = std::filesystem;
using Json = bridge::Json;

class UnprivilegedTest : public testing::FileServices {
 protected:
  void SetUp() override {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root: run as an ordinary user";
  }
};

TEST_F(UnprivilegedTest, UnreadableFoldersAreAnsweredByTheSystemNotRefusedByTheScope) {
  const std::string denied = ": Permission denied (os error 13)";
  disk.file("Users/carol/Documents/report.tmp");
  disk.file("Users/carol/AppData/Local/Temp/t.tmp");
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/locked.tmp");
  ::chmod(disk.native("Users/carol").c_str(), 0);  // another user's profile
  const std::string cache = "C:\\Users\\bob\\AppData\\Local\\com.tarnwick.application";
  ::chmod(disk.native("Users/bob/AppData/Local/com.tarnwick.application").c_str(), 0);
  const auto before = disk.snapshot();

  struct Case {
    std::string cmd;
    Json message;
    std::string answer;  // the answer's JSON, or the failure text
  };
  for (const Case& c : {
           Case{"exists", {{"path", "C:\\Users\\carol\\Documents"}}, "false"},
           Case{"exists", {{"path", "C:\\Users\\carol"}}, "true"},
           Case{"readDir", {{"path", "C:\\Users\\carol\\Documents"}},
                "path: C:\\Users\\carol\\Documents" + denied},
           Case{"removeFile", {{"path", "C:\\Users\\carol\\Documents\\report.tmp"}},
                "path: C:\\Users\\carol\\Documents\\report.tmp" + denied},
           Case{"removeDir", {{"path", "C:\\Users\\carol\\AppData\\Local\\Temp"}, {"options", {{"recursive", true}}}},
                "path: C:\\Users\\carol\\AppData\\Local\\Temp" + denied},
           Case{"exists", {{"path", cache + "\\x.reg"}}, "false"},
           Case{"writeFile", {{"path", "x.reg"}, {"contents", {65}}, {"options", {{"dir", 24}}}},
                "path: " + cache + "\\x.reg" + denied},
           Case{"removeFile", {{"path", "C:\\Users\\bob\\AppData\\Local\\Temp\\locked.tmp"}},
                "path: C:\\Users\\bob\\AppData\\Local\\Temp\\locked.tmp" + denied},
           Case{"renameFile",
                {{"oldPath", "C:\\Users\\bob\\notes.txt"},
                 {"newPath", "C:\\Users\\bob\\AppData\\Local\\Temp\\locked.tmp"}},
                "old: C:\\Users\\bob\\notes.txt, new: C:\\Users\\bob\\AppData\\Local\\Temp\\locked.tmp" + denied},
           Case{"copyFile",
                {{"source", "C:\\Users\\bob\\notes.txt"},
                 {"destination", "C:\\Users\\bob\\AppData\\Local\\Temp\\locked.tmp"}},
                "source: C:\\Users\\bob\\notes.txt, dest: C:\\Users\\bob\\AppData\\Local\\Temp\\locked.tmp" +
                    denied},
       }) {
    SCOPED_TRACE(c.cmd + " " + c.message.dump());
    auto answer = fs(c.cmd, c.message);
    EXPECT_EQ(answer ? answer->dump() : answer.error(), c.answer);
  }
  EXPECT_EQ(disk.snapshot(), before);

  // A tree of the user's own goes, read-only files and all.
  auto removed = fs("removeDir", {{"path", "C:\\Users\\bob\\AppData\\Local\\Temp"}, {"options", {{"recursive", true}}}});
  EXPECT_TRUE(removed) << removed.error();
  EXPECT_FALSE(native::exists(disk.native("Users/bob/AppData/Local/Temp")));
}

}  // namespace
}  // namespace tarnwick::services::fs
