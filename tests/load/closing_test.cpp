// Closing the host while children run or are being started: the children
// that ChildTable::terminateAll ends are reaped by their runs and report
// their end, and a host that ends right after terminateAll, as main does,
// leaves no process behind, even with starts under way at that moment.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "host_configuration.h"
#include "load_host.h"
#include "services/shell/program_scope.h"
#include "services/shell/shell_module.h"
#include "silent_page.h"
#include "test_child.h"

namespace tarnwick::testing {
namespace {

constexpr int kChildren = 5;
constexpr int kStarters = 4;  // as many as the host's workers
constexpr int kClosingRounds = 10;

// What the host does when its window closes, with starts of a sleeping child
// racing it: `kStarters` threads start one child after another until they
// are refused, and once some have started, terminateAll() runs and the
// process ends at once, as main ends it.
[[noreturn]] void endWhileStarting() {
  auto children = std::make_shared<services::shell::ChildTable>();
  std::vector<ProgramEntry> programs{{"self", testBinary(), false}};
  auto openPattern = compileOpenPattern(buildHostConfiguration()->scopes.openPattern);
  const std::string folder = "C:\\Tools\\Tarnwick";
  auto shell = services::makeShellModule({services::shell::resolveResourceFolder(programs, folder), *openPattern,
                                          folder, platform::Drive(std::filesystem::temp_directory_path()),
                                          children});
  SilentPage page;
  const Json start{{"cmd", "execute"},
                   {"program", "self"},
                   {"args", childArguments({"sleep"})},
                   {"options", Json::object()},
                   {"onEventFn", bridge::CallbackId{7}}};

  std::mutex mutex;
  std::condition_variable changed;
  int started = 0, refused = 0;
  std::string refusal;
  std::vector<std::thread> starters;
  for (int i = 0; i < kStarters; ++i)
    starters.emplace_back([&] {
      for (;;) {
        auto answer = shell->call("execute", start, page);
        std::lock_guard lock(mutex);
        if (!answer) {
          ++refused;
          refusal = answer.error();
          changed.notify_all();
          return;
        }
        ++started;
        changed.notify_all();
      }
    });
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 120s, [&] { return started >= kStarters || refused > 0; });
    if (started < kStarters) {
      std::fprintf(stderr, "%d started, refused: %s\n", started, refusal.c_str());
      std::_Exit(2);
    }
  }
  children->terminateAll();
  std::_Exit(0);
}

// Reaps every ended process whose parent is this one and waits until there
// is none left; false after `limit` (a hang guard, not a timing requirement).
bool awaitNoChildProcess(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (childProcesses().empty()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

TEST(Closing, EndingWithFiveChildrenRunningLeavesNoProcessBehind) {
  LoadHost host;
  std::vector<platform::ProcessId> pids;
  for (int i = 0; i < kChildren; ++i) {
    const auto pid = host.startChild({"sleep"}, 100 + i);
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (auto pid : pids) EXPECT_TRUE(processExists(pid)) << pid;
  EXPECT_EQ(host.children->size(), static_cast<std::size_t>(kChildren));

  host.children->terminateAll();
  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) { return seen.terminated == kChildren; }));

  for (auto pid : pids) {
    EXPECT_FALSE(processExists(pid)) << pid;
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(pid), &status, WNOHANG), -1) << pid;
    EXPECT_EQ(errno, ECHILD) << pid;  // reaped by the run, not left for anyone
  }
  EXPECT_TRUE(childProcesses().empty());
  EXPECT_EQ(host.children->size(), 0u);
  const std::vector<RecordedEvent> ends = host.page.seen().events;
  for (const RecordedEvent& event : ends)
    EXPECT_EQ(event.payload, (Json{{"event", "Terminated"}, {"payload", {{"code", nullptr}, {"signal", SIGKILL}}}}));

  // Nothing starts once the host is closing.
  host.send(1, {{"module", "Shell"},
                {"cmd", "execute"},
                {"program", "self"},
                {"args", childArguments({"sleep"})},
                {"options", Json::object()},
                {"onEventFn", 200}});
  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) { return seen.answers.count(1) == 1; }));
  const RecordingPage::Seen seen = host.page.seen();
  ASSERT_FALSE(seen.answers.at(1).ok());
  EXPECT_EQ(seen.answers.at(1).error(), "cannot start the program: the host is closing");
  EXPECT_TRUE(childProcesses().empty());
}

TEST(Closing, StartsUnderWayWhenTheHostEndsLeaveNoChildBehind) {
  // The ended host's orphans come to this process, which can see and reap them.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int round = 0; round < kClosingRounds; ++round) {
    EXPECT_EXIT(endWhileStarting(), ::testing::ExitedWithCode(0), "") << "round " << round;
    if (!awaitNoChildProcess(60s)) {
      const auto left = childProcesses();
      for (auto pid : left) ::kill(static_cast<pid_t>(pid), SIGKILL);
      awaitNoChildProcess(60s);
      FAIL() << "round " << round << ": " << left.size() << " children outlived the host";
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing
