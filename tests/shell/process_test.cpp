// The POSIX process layer with real children: the test binary itself (see
// test_child.h) and /bin/sh.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/process.h"
#include "child_streams.h"
#include "test_child.h"

namespace tarnwick::platform {
namespace {

using testing::awaitBlockedIn;
using testing::childArguments;
using testing::openDescriptorCount;
using testing::readAll;
using testing::spawnOrDie;
using testing::testBinary;

SpawnRequest shell(const std::string& script) { return SpawnRequest{"/bin/sh", {"-c", script}, {}, {}}; }

bool isOurChild(ProcessId pid) {
  return ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != -1 || errno != ECHILD;
}

TEST(ProcessTest, ChildGetsOnlyItsThreeStreams) {
  // A descriptor that a careless library opened without close-on-exec.
  int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  auto child = spawnOrDie({testBinary(), childArguments({"list-fds"}), {}, {}});
  EXPECT_EQ(readAll(child.output), "0\n1\n2\n");
  ::close(leaky);
  auto ended = child.process.wait();
  ASSERT_TRUE(ended.ok()) << ended.error();
  EXPECT_EQ(ended->code, 0);
}

TEST(ProcessTest, ChildStartsWithDefaultSignalHandling) {
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  auto child = spawnOrDie({testBinary(), childArguments({"sigpipe-ignored"}), {}, {}});
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(readAll(child.output), "no\n");
  (void)child.process.wait();
}

TEST(ProcessTest, FailedStartsLeaveNothingOpen) {
  struct Case {
    const char* name;
    SpawnRequest request;
    std::string error;
  };
  const Case cases[] = {
      {"MissingProgram", {"/nonexistent/tarnwick-cleaner.exe", {}, {}, {}}, "No such file or directory (os error 2)"},
      {"MissingFolder", {"/bin/sh", {"-c", "true"}, "/nonexistent/folder", {}}, "No such file or directory (os error 2)"},
      {"NotAProgram", {"/dev/null", {}, {}, {}}, "Permission denied (os error 13)"},
      {"NulInAnArgument", {"/bin/sh", {std::string("a\0b", 3)}, {}, {}},
       "cannot start the program: an argument holds a NUL character"},
      {"BadVariableName", {"/bin/sh", {}, {}, {true, {{"A=B", "c"}}}},
       "cannot start the program: invalid environment variable `A=B`"},
  };
  for (const auto& c : cases) {
    const int before = openDescriptorCount();
    auto spawned = spawn(c.request);
    ASSERT_FALSE(spawned.ok()) << c.name;
    EXPECT_EQ(spawned.error(), c.error) << c.name;
    EXPECT_EQ(openDescriptorCount(), before) << c.name;
  }
}

TEST(ProcessTest, ExitCodeOrSignal) {
  auto exits = spawnOrDie(shell("exit 3"));
  auto code = exits.process.wait();
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(code->code, 3);
  EXPECT_EQ(code->signal, std::nullopt);

  auto killed = spawnOrDie(shell("kill -TERM $$"));
  auto signal = killed.process.wait();
  ASSERT_TRUE(signal.ok()) << signal.error();
  EXPECT_EQ(signal->code, std::nullopt);
  EXPECT_EQ(signal->signal, SIGTERM);
}

TEST(ProcessTest, TerminateFromAnotherThreadEndsAWait) {
  auto child = spawnOrDie(shell("exec sleep 30"));
  Result<ExitStatus> ended = fail("not yet");
  std::atomic<pid_t> waiterId{0};
  std::thread waiter([&] {
    waiterId = ::gettid();
    ended = child.process.wait();
  });
  while (waiterId == 0) std::this_thread::yield();
  // Ended only once the waiter is waiting, so that the end wakes the wait.
  EXPECT_TRUE(awaitBlockedIn("/proc/self/task/" + std::to_string(waiterId), SYS_waitid));
  ASSERT_TRUE(child.process.terminate().ok());
  waiter.join();
  ASSERT_TRUE(ended.ok()) << ended.error();
  EXPECT_EQ(ended->signal, SIGKILL);
  // Reaped: a later terminate has nothing to signal, and succeeds.
  EXPECT_TRUE(child.process.terminate().ok());
  EXPECT_FALSE(isOurChild(child.process.id()));
}

TEST(ProcessTest, DroppedChildIsEndedAndReaped) {
  ProcessId pid = 0;
  {
    auto child = spawnOrDie(shell("exec sleep 30"));
    pid = child.process.id();
    EXPECT_TRUE(isOurChild(pid));
  }
  EXPECT_FALSE(isOurChild(pid));
}

TEST(ProcessTest, StandardInputReachesTheChild) {
  auto child = spawnOrDie(shell("read line; echo \"got $line\""));
  ASSERT_TRUE(child.input.write("hello\n").ok());
  EXPECT_EQ(readAll(child.output), "got hello\n");
  (void)child.process.wait();
}

TEST(ProcessTest, WritingToAChildThatHasGoneFailsWithoutASignal) {
  auto child = spawnOrDie(shell("exit 0"));
  (void)child.process.wait();
  // With SIGPIPE at its default, a signal would end this test binary.
  auto written = child.input.write(std::string(100000, 'x'));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Broken pipe (os error 32)");
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(ProcessTest, DiscardedStreamsOpenNoPipes) {
  SpawnRequest request = shell("echo lost; echo lost >&2");
  request.discardStreams = true;
  auto child = spawnOrDie(request);
  EXPECT_FALSE(child.input.isOpen());
  EXPECT_FALSE(child.output.isOpen());
  EXPECT_FALSE(child.errors.isOpen());
  auto ended = child.process.wait();
  ASSERT_TRUE(ended.ok()) << ended.error();
  EXPECT_EQ(ended->code, 0);
}

}  // namespace
}  // namespace tarnwick::platform
