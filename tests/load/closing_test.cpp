// Closing the host while five children run: ChildTable::terminateAll ends
// each, the runs reap them and report their end, and no process is left.
#include <sys/wait.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "load_host.h"
#include "test_child.h"

namespace tarnwick::testing {
namespace {

constexpr int kChildren = 5;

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
  ASSERT_TRUE(host.page.awaitSeen([](const FakePage::Seen& seen) { return seen.terminated == kChildren; }));

  for (auto pid : pids) {
    EXPECT_FALSE(processExists(pid)) << pid;
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(pid), &status, WNOHANG), -1) << pid;
    EXPECT_EQ(errno, ECHILD) << pid;  // reaped by the run, not left for anyone
  }
  EXPECT_TRUE(childProcesses().empty());
  EXPECT_EQ(host.children->size(), 0u);
  const std::vector<Json> ends = host.page.seen().events;
  for (const Json& event : ends)
    EXPECT_EQ(event, (Json{{"event", "Terminated"}, {"payload", {{"code", nullptr}, {"signal", SIGKILL}}}}));

  // Nothing starts once the host is closing.
  host.send(1, {{"module", "Shell"},
                {"cmd", "execute"},
                {"program", "self"},
                {"args", childArguments({"sleep"})},
                {"options", Json::object()},
                {"onEventFn", 200}});
  ASSERT_TRUE(host.page.awaitSeen([](const FakePage::Seen& seen) { return seen.answers.count(1) == 1; }));
  const FakePage::Seen seen = host.page.seen();
  ASSERT_FALSE(seen.answers.at(1).ok());
  EXPECT_EQ(seen.answers.at(1).error(), "cannot start the program: the host is closing");
  EXPECT_TRUE(childProcesses().empty());
}

}  // namespace
}  // namespace tarnwick::testing
