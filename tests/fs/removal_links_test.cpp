// Removals never act through a link: not through links already in place, and
// not while another thread swaps the folders of the path for links (a user
// who can write to their own profile can do that at any moment).
#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#endif

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "file_services.h"

namespace tarnwick::services::fs {
namespace {

namespace native = std::filesystem;
using Json = bridge::Json;

// The victim's temporary folder, in the profile of alice.
const std::string kTemp = "Users/alice/AppData/Local/Temp";

class RemovalLinksTest : public testing::FileServices {
 protected:
  // The victim's temporary folder as the page names it.
  const std::string tempPath = at("Users\\alice\\AppData\\Local\\Temp");

  // What a removal that went through a link would reach: names of the
  // victim's tree, at every depth a swapped folder could expose them.
  void layCanary(const native::path& folder) {
    for (const char* name : {"a.tmp", "sub/c.tmp", "sub/deeper/d.tmp", "c.tmp", "deeper/d.tmp", "Temp/a.tmp",
                             "Temp/sub/c.tmp", "Temp/sub/deeper/d.tmp"}) {
      native::create_directories((folder / name).parent_path());
      std::ofstream(folder / name) << "canary";
    }
    native::create_directories(folder / "empty");
  }

  void layVictim() {
    for (const char* name : {"a.tmp", "sub/c.tmp", "sub/deeper/d.tmp"}) disk.file(kTemp + "/" + name, "victim");
  }

  // The canaries outside the drive and in bob's profile.
  native::path outsideCanary() const { return disk.outside() / "canary"; }
  native::path profileCanary() const { return disk.native("Users/bob/Documents"); }

  std::map<std::string, std::string> canaries() const {
    std::map<std::string, std::string> entries;
    for (const native::path& folder : {outsideCanary(), profileCanary()})
      for (const auto& entry : native::recursive_directory_iterator(folder))
        entries[entry.path().string()] = entry.is_regular_file() ? "file" : "folder";
    return entries;
  }

  void SetUp() override {
    layCanary(outsideCanary());
    layCanary(profileCanary());
  }

  // Makes `link` (below the drive) lead to `target` (a native path): as
  // written, or counted from the link's own folder ("..\..\..\bob\Documents"),
  // which the system resolves without the link ever naming the drive.
  void layLink(const std::string& link, const native::path& target, bool relative) {
    if (!relative) return disk.link(link, target);
    disk.link(link, target.lexically_relative(disk.native(link).parent_path()));
  }
};

TEST_F(RemovalLinksTest, RemovalsRefuseLinksOnTheWayAndRemoveALinkAtTheEnd) {
  if (!disk.makesLinks()) GTEST_SKIP() << testing::kNoLinks;
  struct Case {
    std::string name;
    std::string link;  // below the drive, leading to bob's Documents (or a.tmp in it)
    std::string cmd;
    Json message;
    std::string answer;  // empty: done
    std::string target = "";  // below the drive, in place of bob's Documents
  };
  const std::string throughTemp = "a removal does not pass through the link " + tempPath;
  const std::string other = at("Other");
  const Case cases[] = {
      Case{"FileBelowALinkedFolder", kTemp, "removeFile", {{"path", tempPath + "\\a.tmp"}},
           "path: " + tempPath + "\\a.tmp: " + throughTemp},
      Case{"TreeBelowALinkedFolder", kTemp, "removeDir",
           {{"path", tempPath + "\\sub"}, {"options", {{"recursive", true}}}},
           "path: " + tempPath + "\\sub: " + throughTemp},
      Case{"EmptyFolderBelowALinkedFolder", kTemp, "removeDir", {{"path", tempPath + "\\empty"}},
           "path: " + tempPath + "\\empty (non recursive): " + throughTemp},
      Case{"DeepFileBelowALinkedProfileFolder", "Users/alice/AppData", "removeFile",
           {{"path", tempPath + "\\a.tmp"}},
           "path: " + tempPath + "\\a.tmp: a removal does not pass through the link " + at("Users\\alice\\AppData")},
      Case{"TheLinkedFolderItselfGoesAsALink", kTemp, "removeDir",
           {{"path", tempPath}, {"options", {{"recursive", true}}}}, ""},
      Case{"ALinkedFileGoesAsALink", kTemp + "/a.tmp", "removeFile", {{"path", tempPath + "\\a.tmp"}}, ""},
      // Where the link leads is admitted, so the scope lets the path
      // pass; the entry the removal reaches lies in a folder it does
      // not admit, and asked again it refuses.
      Case{"ALinkOutOfScopeIntoAProfile", "Other/to-bob", "removeDir",
           {{"path", other + "\\to-bob"}, {"options", {{"recursive", true}}}},
           "path not allowed on the configured scope: " + other + "\\to-bob"},
      Case{"ALinkOutOfScopeIntoAProfileNonRecursive", "Other/to-bob", "removeDir",
           {{"path", other + "\\to-bob"}}, "path not allowed on the configured scope: " + other + "\\to-bob"},
      Case{"AFileLinkOutOfScopeIntoAProfile", "Other/a.tmp", "removeFile", {{"path", other + "\\a.tmp"}},
           "path not allowed on the configured scope: " + other + "\\a.tmp"},
      // The reverse, a link in a profile that leads out of scope, is
      // refused before anything is reached: where it leads decides.
      Case{"ALinkInAProfileOutOfScope", kTemp, "removeDir",
           {{"path", tempPath}, {"options", {{"recursive", true}}}},
           "path not allowed on the configured scope: " + tempPath, "Other"},
  };
  // A relative target takes the system's own way from the link's folder;
  // both kinds must be refused alike.
  const bool relativeLinks = disk.makesRelativeLinks();
  for (bool relative : {false, true}) {
    if (relative && !relativeLinks) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (relative ? " (relative target)" : " (absolute target)"));
      disk.remove("Users/alice");
      disk.remove("Other");
      native::path target = c.link.ends_with(".tmp") ? profileCanary() / "a.tmp" : profileCanary();
      if (!c.target.empty()) {
        disk.folder(c.target);
        target = disk.native(c.target);
      }
      layLink(c.link, target, relative);
      const auto before = canaries();

      auto answer = fs(c.cmd, c.message);
      const bool linkStays = native::exists(native::symlink_status(disk.native(c.link)));
      if (c.answer.empty()) {
        EXPECT_TRUE(answer) << answer.error();
        EXPECT_FALSE(linkStays);
      } else {
        EXPECT_EQ(answer ? "done" : answer.error(), c.answer);
        EXPECT_TRUE(linkStays);
      }
      EXPECT_EQ(canaries(), before);
    }
  }
  if (!relativeLinks) GTEST_SKIP() << "the cases with relative targets: " << testing::kNoRelativeLinks;
}

// Entries are exchanged in one step by Linux's renameat2, which Windows lacks.
#ifndef _WIN32

// Swaps two entries back and forth on its own thread until stopped.
class Swapper {
 public:
  Swapper(native::path a, native::path b) : a_(std::move(a)), b_(std::move(b)), thread_([this] { run(); }) {
    // Under way before the removal starts.
    while (swaps_.load() < 2 && failure_.load() == 0) std::this_thread::yield();
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    while (!stop_) {
      if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) {
        ++swaps_;
      } else if (errno == ENOENT) {
        std::this_thread::yield();  // one side has been removed
      } else {
        failure_ = errno;
        return;
      }
    }
  }

 public:
  // The error that stopped the swaps (the file system cannot exchange), or 0.
  int failure() const { return failure_.load(); }

 private:

  native::path a_, b_;
  std::atomic<bool> stop_{false};
  std::atomic<int> swaps_{0};
  std::atomic<int> failure_{0};
  std::thread thread_;
};

TEST_F(RemovalLinksTest, NoCanaryIsLostWhileFoldersOfThePathAreSwappedForLinks) {
  struct Case {
    std::string name;
    std::string swapped;  // below the drive: swapped with a link to a canary
    std::string cmd;
    Json message;
  };
  const Json recursive = {{"recursive", true}};
  const std::vector<Case> cases = {
      {"SubFolderDuringATreeRemoval", kTemp + "/sub", "removeDir", {{"path", tempPath}, {"options", recursive}}},
      {"TheFolderDuringItsTreeRemoval", kTemp, "removeDir", {{"path", tempPath}, {"options", recursive}}},
      {"TheFileDuringItsRemoval", kTemp + "/a.tmp", "removeFile", {{"path", tempPath + "\\a.tmp"}}},
      {"AParentDuringAFileRemoval", "Users/alice/AppData/Local", "removeFile", {{"path", tempPath + "\\a.tmp"}}},
      {"AParentDuringATreeRemoval", "Users/alice/AppData/Local", "removeDir",
       {{"path", tempPath + "\\sub"}, {"options", recursive}}},
  };
  // Where the swapped-in link leads: out of the drive or into another
  // profile, named as written or from the link's own folder.
  struct Target {
    bool outside;
    bool relative;
  };
  constexpr int kRuns = 40;
  for (const Case& c : cases) {
    for (Target target : {Target{true, false}, Target{true, true}, Target{false, false}, Target{false, true}}) {
      SCOPED_TRACE(c.name + (target.outside ? " towards outside the drive" : " towards another profile") +
                   (target.relative ? " (relative target)" : " (absolute target)"));
      const native::path canary = target.outside ? outsideCanary() : profileCanary();
      const auto before = canaries();
      for (int run = 0; run < kRuns; ++run) {
        disk.remove("Users/alice");
        layVictim();
        const std::string link = c.swapped + ".link";
        layLink(link, c.swapped.ends_with(".tmp") ? canary / "a.tmp" : canary, target.relative);
        {
          Swapper swapper(disk.native(c.swapped), disk.native(link));
          ASSERT_EQ(swapper.failure(), 0) << "cannot exchange entries here";
          (void)fs(c.cmd, c.message);  // may fail: only what it reached matters
        }
        ASSERT_EQ(canaries(), before) << "run " << run;
      }
    }
  }
}

#endif

}  // namespace
}  // namespace tarnwick::services::fs
