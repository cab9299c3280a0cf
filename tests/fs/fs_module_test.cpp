// The "Fs" module against a temporary drive: answers, failure texts, and what
// is (and is not) done on disk.
#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

namespace native = std::filesystem;
using namespace std::string_literals;
using Json = bridge::Json;

class FsModuleTest : public testing::FileServices {
 protected:
  // A call that must fail; answers its text.
  std::string failure(const std::string& cmd, const Json& message) {
    auto answer = fs(cmd, message);
    EXPECT_FALSE(answer) << cmd << " " << message.dump() << " answered " << (answer ? answer->dump() : "");
    return answer ? "" : answer.error();
  }

  static Json entry(const std::string& path, const std::string& name) { return {{"path", path}, {"name", name}}; }
  static Json folder(const std::string& path, const std::string& name, Json children = Json::array()) {
    return {{"path", path}, {"name", name}, {"children", std::move(children)}};
  }
};

TEST_F(FsModuleTest, ListsTheUsersFolderAsWindowsDoes) {
  disk.folder("Users/Public");
  disk.folder("Users/Default");
  disk.file("Users/desktop.ini");
  disk.link("Users/All Users", disk.native("ProgramData"));
  disk.link("Users/Default User", disk.native("Users/Default"));

  auto listed = fs("readDir", {{"path", "C:\\Users"}, {"options", Json::object()}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({
                         folder("C:\\Users\\All Users", "All Users"),
                         folder("C:\\Users\\bob", "bob"),
                         folder("C:\\Users\\Default", "Default"),
                         folder("C:\\Users\\Default User", "Default User"),
                         entry("C:\\Users\\desktop.ini", "desktop.ini"),
                         folder("C:\\Users\\Public", "Public"),
                     }));
}

TEST_F(FsModuleTest, EntryPathsKeepTheFolderPathAsResolved) {
  auto listed = fs("readDir", {{"path", "c:/users/"}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({folder("c:/users/bob", "bob")}));
}

TEST_F(FsModuleTest, ListsRecursivelyThroughLinksOnlyWhereTheScopeAdmits) {
  disk.file("Users/alice/a.txt");
  disk.file("Other/secret.txt");
  disk.file("Users/bob/Stuff/inner.txt");
  native::remove(disk.native("Users/bob/notes.txt"));
  native::remove_all(disk.native("Users/bob/AppData"));
  disk.link("Users/bob/alice", disk.native("Users/alice"));
  disk.link("Users/bob/other", disk.native("Other"));
  disk.link("Users/bob/loop", disk.native("Users/bob"));
  disk.link("Users/bob/out", disk.outside());

  auto listed = fs("readDir", {{"path", "C:\\Users\\bob"}, {"options", {{"recursive", true}}}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, Json::array({
                         folder("C:\\Users\\bob\\alice", "alice",
                                Json::array({entry("C:\\Users\\bob\\alice\\a.txt", "a.txt")})),
                         folder("C:\\Users\\bob\\loop", "loop"),
                         folder("C:\\Users\\bob\\other", "other"),
                         folder("C:\\Users\\bob\\out", "out"),
                         folder("C:\\Users\\bob\\Stuff", "Stuff",
                                Json::array({entry("C:\\Users\\bob\\Stuff\\inner.txt", "inner.txt")})),
                     }));
}

TEST_F(FsModuleTest, RemovesATreeWithReadOnlyFilesAndLeavesLinkTargetsAlone) {
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/locked.tmp");
  disk.readOnlyFile("Users/bob/AppData/Local/Temp/deep/er/locked.tmp");
  disk.file("ProgramData/Vendor/keep.dat", "keep");
  disk.link("Users/bob/AppData/Local/Temp/junction", disk.native("ProgramData/Vendor"));
  disk.link("Users/bob/AppData/Local/Temp/out", disk.outside());

  auto removed = fs("removeDir", {{"path", "C:\\Users\\bob\\AppData\\Local\\Temp"}, {"options", {{"recursive", true}}}});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, Json(nullptr));
  EXPECT_FALSE(native::exists(disk.native("Users/bob/AppData/Local/Temp")));
  EXPECT_TRUE(native::exists(disk.native("ProgramData/Vendor/keep.dat")));
  EXPECT_TRUE(native::exists(disk.outside()));
}

TEST_F(FsModuleTest, DoesNotRemoveAReadOnlyFile) {
  disk.readOnlyFile("Users/bob/locked.txt");
  EXPECT_EQ(failure("removeFile", {{"path", "C:\\Users\\bob\\locked.txt"}}),
            "path: C:\\Users\\bob\\locked.txt: Permission denied (os error 13)");
  EXPECT_TRUE(native::exists(disk.native("Users/bob/locked.txt")));
}

TEST_F(FsModuleTest, WritesTheScratchFileIntoTheCacheFolder) {
  auto cache = path("resolvePath", {{"path", ""}, {"directory", 24}});
  ASSERT_TRUE(cache) << cache.error();
  EXPECT_EQ(*cache, "C:\\Users\\bob\\AppData\\Local\\com.tarnwick.application\\");

  auto written = fs("writeFile", {{"path", "x.reg"}, {"contents", {0x52, 0x45, 0x47, 0x0A, 0xFF}}, {"options", {{"dir", 24}}}});
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, Json(nullptr));
  std::ifstream in(disk.native("Users/bob/AppData/Local/com.tarnwick.application/x.reg"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "REG\n\xFF");
}

TEST_F(FsModuleTest, RefusesTheCacheFolderOfAProfileOnAnotherDrive) {
  auto moved = folders;
  moved.localAppData = "D:\\Profiles\\bob\\AppData\\Local";
  rebuild(moved);
  EXPECT_EQ(failure("writeFile", {{"path", "x.reg"}, {"contents", Json::array()}, {"options", {{"dir", 24}}}}),
            "path not allowed on the configured scope: D:\\Profiles\\bob\\AppData\\Local\\com.tarnwick.application\\x.reg");
}

TEST_F(FsModuleTest, OperationsDoWhatTheirNamesSay) {
  EXPECT_EQ(*fs("exists", {{"path", "C:\\Users\\bob\\notes.txt"}}), true);
  EXPECT_EQ(*fs("exists", {{"path", "C:\\Windows\\TEMP"}}), true);
  EXPECT_EQ(*fs("exists", {{"path", "C:\\Users\\bob\\none.txt"}}), false);
  EXPECT_EQ(*fs("exists", {{"path", "notes.txt"}, {"options", {{"dir", 11}}}}), true);
  EXPECT_EQ(*fs("readFile", {{"path", "C:\\Users\\bob\\notes.txt"}}), Json::array({104, 101, 108, 108, 111}));
  EXPECT_EQ(*fs("readTextFile", {{"path", "C:\\Users\\bob\\notes.txt"}}), "hello");

  ASSERT_TRUE(fs("createDir", {{"path", "C:\\Users\\bob\\a\\b"}, {"options", {{"recursive", true}}}}));
  EXPECT_TRUE(native::is_directory(disk.native("Users/bob/a/b")));
  ASSERT_TRUE(fs("copyFile", {{"source", "C:\\Users\\bob\\notes.txt"}, {"destination", "C:\\Users\\bob\\a\\copy.txt"}}));
  ASSERT_TRUE(fs("renameFile", {{"oldPath", "C:\\Users\\bob\\a\\copy.txt"}, {"newPath", "C:\\Users\\bob\\a\\b\\moved.txt"}}));
  EXPECT_EQ(*fs("readTextFile", {{"path", "C:\\Users\\bob\\a\\b\\moved.txt"}}), "hello");
  ASSERT_TRUE(fs("removeFile", {{"path", "C:\\Users\\bob\\a\\b\\moved.txt"}}));
  ASSERT_TRUE(fs("removeDir", {{"path", "C:\\Users\\bob\\a\\b"}}));
  EXPECT_FALSE(native::exists(disk.native("Users/bob/a/b")));
}

TEST_F(FsModuleTest, FailuresCarryThePathAndTheSystemsText) {
  disk.file("Users/bob/bad.txt", "a\xFF" "b");
  disk.readOnlyFile("Users/bob/locked.txt");
  struct Case {
    const char* cmd;
    Json message;
    std::string text;
  };
  for (const Case& c : {
           Case{"removeDir", {{"path", "C:\\Users\\bob\\gone"}, {"options", {{"recursive", true}}}},
                "path: C:\\Users\\bob\\gone: No such file or directory (os error 2)"},
           Case{"removeDir", {{"path", "C:\\Users\\bob"}},
                "path: C:\\Users\\bob (non recursive): Directory not empty (os error 39)"},
           Case{"removeDir", {{"path", "C:\\Users\\bob\\notes.txt"}, {"options", {{"recursive", true}}}},
                "path: C:\\Users\\bob\\notes.txt: Not a directory (os error 20)"},
           Case{"writeFile", {{"path", "C:\\Users\\bob\\Missing\\x.txt"}, {"contents", {1}}},
                "path: C:\\Users\\bob\\Missing\\x.txt: No such file or directory (os error 2)"},
           Case{"writeFile", {{"path", "C:\\Users\\bob\\locked.txt"}, {"contents", {1}}},
                "path: C:\\Users\\bob\\locked.txt: Permission denied (os error 13)"},
           Case{"readDir", {{"path", "C:\\Users\\bob\\notes.txt"}},
                "path: C:\\Users\\bob\\notes.txt: Not a directory (os error 20)"},
           Case{"readFile", {{"path", "C:\\Users\\bob"}}, "path: C:\\Users\\bob: Is a directory (os error 21)"},
           Case{"readTextFile", {{"path", "C:\\Users\\bob\\bad.txt"}},
                "path: C:\\Users\\bob\\bad.txt: invalid utf-8 sequence of 1 bytes from index 1"},
           Case{"createDir", {{"path", "C:\\Users\\bob"}}, "path: C:\\Users\\bob: File exists (os error 17)"},
           Case{"copyFile", {{"source", "C:\\Users\\bob\\none.txt"}, {"destination", "C:\\Users\\bob\\copy.txt"}},
                "source: C:\\Users\\bob\\none.txt, dest: C:\\Users\\bob\\copy.txt: No such file or directory (os error 2)"},
           Case{"renameFile", {{"oldPath", "C:\\Users\\bob\\none.txt"}, {"newPath", "C:\\Users\\bob\\new.txt"}},
                "old: C:\\Users\\bob\\none.txt, new: C:\\Users\\bob\\new.txt: No such file or directory (os error 2)"},
           Case{"exists", {{"path", "D:\\x"}}, "path not allowed on the configured scope: D:\\x"},
           Case{"readDir", {{"path", "C:\\Windows"}}, "path not allowed on the configured scope: C:\\Windows"},
           Case{"exists", {{"path", "x"}, {"options", {{"dir", 10}}}},
                "the base folder `Font` does not exist on Windows"},
       }) {
    EXPECT_EQ(failure(c.cmd, c.message), c.text) << c.cmd << " " << c.message.dump();
  }
  EXPECT_FALSE(native::exists(disk.native("Users/bob/Missing")));
}

TEST_F(FsModuleTest, RefusesEveryParentNameBeforeResolving) {
  auto before = disk.snapshot();
  struct Case {
    const char* cmd;
    Json message;
  };
  for (const Case& c : {
           Case{"exists", {{"path", "C:\\Users\\bob\\..\\bob"}}},
           Case{"readDir", {{"path", "C:/Users/../Users"}}},
           Case{"writeFile", {{"path", "..\\x.reg"}, {"contents", {1}}, {"options", {{"dir", 24}}}}},
           Case{"removeDir", {{"path", "C:\\Users\\bob\\AppData\\.."}, {"options", {{"recursive", true}}}}},
           Case{"copyFile", {{"source", "C:\\Users\\bob\\notes.txt"}, {"destination", "C:\\Users\\..\\Users\\bob\\x"}}},
           Case{"renameFile", {{"oldPath", "C:\\Users\\bob\\notes.txt"}, {"newPath", ".."}}},
           Case{"exists", {{"path", "C:..\\x"}}},
           Case{"readDir", {{"path", "c:..\\Users\\bob"}}},
       }) {
    EXPECT_EQ(failure(c.cmd, c.message), "cannot traverse directory, rewrite the path without the use of `../`")
        << c.cmd << " " << c.message.dump();
  }
  EXPECT_EQ(disk.snapshot(), before);
}

TEST_F(FsModuleTest, RefusesArgumentsItCannotRead) {
  auto before = disk.snapshot();
  const Json bob = "C:\\Users\\bob\\new.txt";
  struct Case {
    const char* cmd;
    Json message;
  };
  for (const Case& c : {
           Case{"exists", Json::object()},
           Case{"exists", {{"path", 5}}},
           Case{"exists", {{"path", nullptr}}},
           Case{"exists", Json::array({"C:\\Users"})},
           Case{"readDir", {{"path", "C:\\Users"}, {"options", "recursive"}}},
           Case{"readDir", {{"path", "C:\\Users"}, {"options", {{"recursive", "yes"}}}}},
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
           Case{"copyFile", {{"source", "C:\\Users\\bob\\notes.txt"}}},
           Case{"renameFile", {{"oldPath", "C:\\Users\\bob\\notes.txt"}, {"newPath", true}}},
       }) {
    EXPECT_TRUE(failure(c.cmd, c.message).starts_with("invalid args `")) << c.cmd << " " << c.message.dump();
  }
  EXPECT_EQ(failure("writeFile", {{"path", bob}, {"contents", {1, 256}}}),
            "invalid args `contents` for command `writeFile`: expected a list of byte values from 0 to 255, "
            "found the number 256");
  EXPECT_EQ(failure("readDir", Json::object()),
            "invalid args `path` for command `readDir`: expected a string, found nothing");
  EXPECT_EQ(disk.snapshot(), before);
  EXPECT_EQ(failure("format", {{"path", "C:\\"}}), "module Fs has no command `format`");
}

TEST_F(FsModuleTest, NothingOutOfTheDriveIsReachedThroughALink) {
  native::create_directories(disk.outside() / "dir");
  std::ofstream(disk.outside() / "secret.txt") << "secret";
  disk.link("Users/bob/out", disk.outside());
  disk.link("Users/bob/secret.txt", disk.outside() / "secret.txt");
  disk.link("Users/bob/dangling-out", disk.outside() / "created.txt");
  disk.link("Users/bob/root", disk.root());
  auto before = disk.snapshot();

  const std::string out = "C:\\Users\\bob\\out";
  struct Case {
    const char* cmd;
    Json message;
    std::string refused;
  };
  for (const Case& c : {
           Case{"exists", {{"path", out}}, out},
           Case{"readDir", {{"path", out}, {"options", {{"recursive", true}}}}, out},
           Case{"removeDir", {{"path", out}, {"options", {{"recursive", true}}}}, out},
           Case{"removeDir", {{"path", out + "\\dir"}}, out + "\\dir"},
           Case{"removeFile", {{"path", "C:\\Users\\bob\\secret.txt"}}, "C:\\Users\\bob\\secret.txt"},
           Case{"readFile", {{"path", out + "\\secret.txt"}}, out + "\\secret.txt"},
           Case{"readTextFile", {{"path", "C:\\Users\\bob\\secret.txt"}}, "C:\\Users\\bob\\secret.txt"},
           Case{"writeFile", {{"path", out + "\\new.txt"}, {"contents", {1}}}, out + "\\new.txt"},
           Case{"writeFile", {{"path", "C:\\Users\\bob\\dangling-out"}, {"contents", {1}}}, "C:\\Users\\bob\\dangling-out"},
           Case{"writeFile", {{"path", "C:\\Users\\bob\\root\\evil.txt"}, {"contents", {1}}}, "C:\\Users\\bob\\root\\evil.txt"},
           Case{"createDir", {{"path", out + "\\new"}, {"options", {{"recursive", true}}}}, out + "\\new"},
           Case{"copyFile", {{"source", out + "\\secret.txt"}, {"destination", "C:\\Users\\bob\\copy.txt"}}, out + "\\secret.txt"},
           Case{"copyFile", {{"source", "C:\\Users\\bob\\notes.txt"}, {"destination", out + "\\copy.txt"}}, out + "\\copy.txt"},
           Case{"renameFile", {{"oldPath", out + "\\secret.txt"}, {"newPath", "C:\\Users\\bob\\x.txt"}}, out + "\\secret.txt"},
           Case{"renameFile", {{"oldPath", "C:\\Users\\bob\\notes.txt"}, {"newPath", out + "\\x.txt"}}, out + "\\x.txt"},
       }) {
    EXPECT_EQ(failure(c.cmd, c.message), "path not allowed on the configured scope: " + c.refused)
        << c.cmd << " " << c.message.dump();
  }
  EXPECT_EQ(disk.snapshot(), before);
}

TEST_F(FsModuleTest, StrangePathsFailClearly) {
  auto before = disk.snapshot();
  const std::string longName(300, 'a');
  const std::string longPath = "C:\\Users\\bob" + [] {
    std::string deep;
    for (int i = 0; i < 500; ++i) deep += "\\abcdefghij";
    return deep;
  }();
  EXPECT_EQ(failure("exists", {{"path", ""}}), "path not allowed on the configured scope: ");
  EXPECT_EQ(failure("writeFile", {{"path", "C:\\Users\\bob\\x\0.txt"s}, {"contents", {1}}}),
            "path not allowed on the configured scope: C:\\Users\\bob\\x\0.txt"s);
  EXPECT_EQ(*fs("exists", {{"path", "C:\\Users\\bob\\" + longName}}), false);
  EXPECT_EQ(failure("writeFile", {{"path", "C:\\Users\\bob\\" + longName}, {"contents", {1}}}),
            "path: C:\\Users\\bob\\" + longName + ": File name too long (os error 36)");
  EXPECT_EQ(failure("writeFile", {{"path", longPath}, {"contents", {1}}}),
            "path: " + longPath + ": File name too long (os error 36)");
  EXPECT_EQ(disk.snapshot(), before);
}

TEST_F(FsModuleTest, TextThatIsNotUtf8NeverReachesTheAnswer) {
  disk.file("Users/bob/Odd/bad\xFF.txt");
  auto listed = fs("readDir", {{"path", "C:\\Users\\bob\\Odd"}});
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "path: C:\\Users\\bob\\Odd\\bad\xEF\xBF\xBD.txt: the path is not valid Unicode");

  auto refused = fs("exists", {{"path", "C:\\Users\\bob\\Odd\\bad\xFF.txt"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path not allowed on the configured scope: C:\\Users\\bob\\Odd\\bad\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace tarnwick::services::fs
