/*
 * Runs path commands by name, with JSON arguments, through the fixture's path() helper and
 * compares the answers with tables of expected values. Resolving against a numbered base folder is
 * tested on its own, first for its results and then for its failures; the plain string operations
 * share one table. Expected paths inside the fixture's tree are built with at(), so no test spells
 * out where that tree lies. A result is checked for success before it is dereferenced, and for
 * failure before its error text is read.
 */
#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

using Json = bridge::Json;
using PathModuleTest = testing::FileServices;

TEST_F(PathModuleTest, ResolvesPathsAgainstBaseFolders) {
  struct Case {
    Json message;
    std::string resolved;
  };
  // An absolute path replaces folder 24 but stays below folder 17, where each part that could
  // climb out becomes a plain name. So "C:\a\.\..\b" loses its drive, its root turns into
  // "_root_", the "." vanishes and ".." turns into "_up_", which gives "_root_\a\_up_\b". With no
  // directory, or a null one, "..\x" comes back untouched.
  for (const Case& c : {
           Case{{{"path", ""}, {"directory", 24}}, at("Users\\bob\\AppData\\Local\\com.tarnwick.application\\")},
           Case{{{"path", "x.reg"}, {"directory", 24}}, at("Users\\bob\\AppData\\Local\\com.tarnwick.application\\x.reg")},
           Case{{{"path", "C:\\Windows"}, {"directory", 24}}, "C:\\Windows"},
           Case{{{"path", "Desktop"}, {"directory", 11}}, at("Users\\bob\\Desktop")},
           Case{{{"path", ""}, {"directory", 20}}, at("Users\\bob\\AppData\\Local\\Temp\\")},
           Case{{{"path", "a.txt"}, {"directory", 5}}, at("Users\\bob\\AppData\\Local\\a.txt")},
           Case{{{"path", "..\\x"}}, "..\\x"},
           Case{{{"path", "..\\x"}, {"directory", nullptr}}, "..\\x"},
           // Below the resource folder whatever the path says.
           Case{{{"path", "icons/a.png"}, {"directory", 17}}, at("Tools\\Tarnwick\\icons\\a.png")},
           Case{{{"path", "C:\\a\\.\\..\\b"}, {"directory", 17}}, at("Tools\\Tarnwick\\_root_\\a\\_up_\\b")},
           Case{{{"path", "..\\..\\x"}, {"directory", 17}}, at("Tools\\Tarnwick\\_up_\\_up_\\x")},
           Case{{{"path", ""}, {"directory", 17}}, at("Tools\\Tarnwick\\")},
           // A name left over that looks like a drive does not replace the folder.
           Case{{{"path", "C:C:"}, {"directory", 17}}, at("Tools\\Tarnwick\\C:")},
           Case{{{"path", "D:D:\\x"}, {"directory", 17}}, at("Tools\\Tarnwick\\D:\\x")},
       }) {
    auto resolved = path("resolvePath", c.message);
    ASSERT_TRUE(resolved) << c.message.dump() << ": " << resolved.error();
    EXPECT_EQ(*resolved, c.resolved) << c.message.dump();
  }
}

TEST_F(PathModuleTest, FailsForFoldersWindowsDoesNotHaveAndForBadInput) {
  // Just the failure matters for these three, while the messages further down must also fail with
  // the wording for invalid arguments.
  for (int missing : {9, 10, 14}) {
    auto resolved = path("resolvePath", {{"path", ""}, {"directory", missing}});
    EXPECT_FALSE(resolved) << missing;
  }
  // Numbers at either end of the list, a number sent as text, a missing path and a path that is
  // not a string. Unlike directory, path cannot be left out.
  for (const Json& message : {Json{{"path", ""}, {"directory", 0}}, Json{{"path", ""}, {"directory", 26}},
                              Json{{"path", ""}, {"directory", "24"}}, Json{{"directory", 24}},
                              Json{{"path", 3}}}) {
    auto resolved = path("resolvePath", message);
    ASSERT_FALSE(resolved) << message.dump();
    EXPECT_TRUE(resolved.error().starts_with("invalid args `")) << resolved.error();
  }
}

TEST_F(PathModuleTest, TheSimpleOperationsAreWindowsStyle) {
  struct Case {
    const char* cmd;
    // The answer is JSON because isAbsolute returns a boolean where the other commands return
    // strings.
    Json message;
    Json answer;
  };
  // In the first row the doubled slash and "." vanish, ".." cancels "x" and the trailing slash
  // goes, leaving "C:\Users\bob\y". A later absolute part discards what join has gathered, and
  // resolve starts a relative path at the resource folder. An extension needs a name before it, so
  // ".profile" has none and ".reg" keeps its whole name.
  for (const Case& c : {
           Case{"normalize", {{"path", "C:/Users//bob/./x/../y/"}}, "C:\\Users\\bob\\y"},
           Case{"normalize", {{"path", "C:\\..\\x"}}, "C:\\x"},
           Case{"normalize", {{"path", ""}}, "."},
           Case{"join", {{"paths", {"C:\\Users", "bob", "..\\alice", "x.txt"}}}, "C:\\Users\\alice\\x.txt"},
           Case{"join", {{"paths", {"a", "C:\\b"}}}, "C:\\b"},
           Case{"join", {{"paths", Json::array()}}, "."},
           Case{"resolve", {{"paths", {"C:\\Users", "bob", ".."}}}, "C:\\Users"},
           Case{"resolve", {{"paths", {"x.dll"}}}, at("Tools\\Tarnwick\\x.dll")},
           Case{"dirname", {{"path", "C:\\Users\\bob\\x.txt"}}, "C:\\Users\\bob"},
           Case{"dirname", {{"path", "C:\\Users"}}, "C:\\"},
           Case{"dirname", {{"path", "C:\\"}}, "C:\\"},
           Case{"dirname", {{"path", "x.txt"}}, "."},
           Case{"extname", {{"path", "C:\\a\\x.reg"}}, ".reg"},
           Case{"extname", {{"path", "C:\\a.b\\.profile"}}, ""},
           Case{"extname", {{"path", "C:\\a\\x"}}, ""},
           Case{"basename", {{"path", "C:\\a\\x.reg"}}, "x.reg"},
           Case{"basename", {{"path", "C:\\a\\x.reg"}, {"ext", ".reg"}}, "x"},
           Case{"basename", {{"path", "C:\\a\\.reg"}, {"ext", ".reg"}}, ".reg"},
           Case{"basename", {{"path", "C:\\"}}, ""},
           Case{"isAbsolute", {{"path", "C:\\x"}}, true},
           Case{"isAbsolute", {{"path", "\\\\server\\share\\x"}}, true},
           Case{"isAbsolute", {{"path", "C:x"}}, false},
           Case{"isAbsolute", {{"path", "\\x"}}, false},
           Case{"isAbsolute", {{"path", "x"}}, false},
       }) {
    auto answer = path(c.cmd, c.message);
    ASSERT_TRUE(answer) << c.cmd << " " << c.message.dump() << ": " << answer.error();
    EXPECT_EQ(*answer, c.answer) << c.cmd << " " << c.message.dump();
  }
  // One part that is not a string fails the whole join, and relative fails when path is its sole
  // argument.
  EXPECT_FALSE(path("join", {{"paths", {"a", 1}}}));
  EXPECT_FALSE(path("relative", {{"path", "x"}}));
}

}  // namespace
}  // namespace tarnwick::services::fs
