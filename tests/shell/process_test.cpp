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
using testing::awaitEnded;
using testing::firstLine;
using testing::childArguments;
using testing::openDescriptorCount;
using testing::readAll;
using testing::spawnOrDie;
using testing::testBinary;

// The two empty fields are the working folder and the environment, left at their defaults.
SpawnRequest shell(const std::string& script) { return SpawnRequest{"/bin/sh", {"-c", script}, {}, {}}; }

// waitpid gives 0 for a child that is still running, and fails with ECHILD once the id names no
// child left to reap. WNOHANG keeps the question from blocking.
bool isOurChild(ProcessId pid) {
  return ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != -1 || errno != ECHILD;
}

TEST(ProcessTest, ChildGetsOnlyItsThreeStreams) {
  // A descriptor that a careless library opened without close-on-exec.
  int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  auto child = spawnOrDie({testBinary(), childArguments({"list-fds"}), {}, {}});
  // A leaked descriptor would add a line with its number. The output is read to its end before the
  // wait, so the child cannot be stuck on a full pipe.
  EXPECT_EQ(readAll(child.output), "0\n1\n2\n");
  ::close(leaky);
  auto ended = child.process.wait();
  ASSERT_TRUE(ended.ok()) << ended.error();
  EXPECT_EQ(ended->code, 0);
}

TEST(ProcessTest, ChildStartsWithDefaultSignalHandling) {
  struct sigaction ignore {}, previous{};
  // An ignored signal stays ignored across exec, unlike one with a handler, so the child would
  // inherit this unless the spawn resets it. The old action is put back right after the start.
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
  // The first three are refused by the system and carry its error number; the last two are refused
  // with a message of the process layer's own. The explicit length 3 keeps the NUL inside the
  // argument.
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
    // Counted anew for each case, so that a descriptor left open is charged to the start that left
    // it.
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

  // `$$` is the shell's own id, so the shell ends by a signal and has no exit code.
  auto killed = spawnOrDie(shell("kill -TERM $$"));
  auto signal = killed.process.wait();
  ASSERT_TRUE(signal.ok()) << signal.error();
  EXPECT_EQ(signal->code, std::nullopt);
  EXPECT_EQ(signal->signal, SIGTERM);
}

TEST(ProcessTest, TerminateFromAnotherThreadEndsAWait) {
  // Declared outside the block, because the id is checked again after the ChildProcess is gone.
  ProcessId pid = 0;
  {
    // `exec` puts sleep in the shell's place, so the child is a single process with the id known
    // here.
    auto child = spawnOrDie(shell("exec sleep 30"));
    pid = child.process.id();
    // Starts as a failure, so a wait that assigned nothing could not pass for a success.
    Result<ExitStatus> ended = fail("not yet");
    // Zero means that the thread has not started yet; the id is then needed to find the thread
    // under /proc/self/task.
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
      waiterId = ::gettid();
      ended = child.process.wait();
    });
    while (waiterId == 0) std::this_thread::yield();
    // Ended only once the waiter is waiting, so that the end wakes the wait.
    EXPECT_TRUE(awaitBlockedIn("/proc/self/task/" + std::to_string(waiterId), SYS_waitid));
    EXPECT_FALSE(child.process.hasEnded());
    ASSERT_TRUE(child.process.terminate().ok());
    // `ended` is a plain variable written by the waiter, so it may be read only after the join.
    waiter.join();
    ASSERT_TRUE(ended.ok()) << ended.error();
    EXPECT_EQ(ended->signal, SIGKILL);
    EXPECT_TRUE(child.process.hasEnded());
    // Not reaped while the ChildProcess lives: its id still names it, and a
    // later terminate (of what it left running) hits nobody else.
    EXPECT_TRUE(child.process.terminate().ok());
    EXPECT_TRUE(isOurChild(pid));
  }
  EXPECT_FALSE(isOurChild(pid));
}

TEST(ProcessTest, DroppedChildIsEndedAndReaped) {
  ProcessId pid = 0;
  {
    // Neither terminated nor waited for here: leaving the block has to do both.
    auto child = spawnOrDie(shell("exec sleep 30"));
    pid = child.process.id();
    EXPECT_TRUE(isOurChild(pid));
  }
  EXPECT_FALSE(isOurChild(pid));
}

TEST(ProcessTest, StandardInputIsAtItsEndFromTheStart) {
  // Even while the host's own input stays open, as when it is started from a
  // terminal: the child must not inherit it.
  int held[2];
  // The write end stays open until the child has answered, so a child that inherited this input
  // would find no end of file. O_CLOEXEC keeps both ends of the pipe out of the child.
  ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
  const int saved = ::dup(STDIN_FILENO);
  // The copy made by dup2 lacks the close-on-exec flag, so descriptor 0 really could be inherited.
  ASSERT_EQ(::dup2(held[0], STDIN_FILENO), STDIN_FILENO);
  ::close(held[0]);
  auto child = spawnOrDie({testBinary(), childArguments({"input", "10000"}), {}, {}});
  // dup gives -1 when the test was started without a standard input; then there is nothing to
  // restore and the descriptor is closed again.
  if (saved >= 0) {
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
  } else {
    ::close(STDIN_FILENO);
  }
  EXPECT_EQ(readAll(child.output), "end\n");
  ::close(held[1]);
  (void)child.process.wait();
}

// The child's tree: what it starts (a grandchild that says its id) ends with
// it, unless the request lets what it starts stay.
TEST(ProcessTest, TerminateEndsTheWholeTree) {
  struct Case {
    const char* name;
    bool letsWhatItStartsStay;
    bool grandchildEnds;
  };
  for (const Case& c : {Case{"Tree", false, true}, Case{"StartsWhatStays", true, false}}) {
    // The shell prints the id of its background sleep and then waits, so it is still alive when it
    // is terminated. The sleep writes to /dev/null and so does not hold the output pipe.
    SpawnRequest request = shell("sleep 600 >/dev/null & echo $!; wait");
    request.letsWhatItStartsStay = c.letsWhatItStartsStay;
    auto child = spawnOrDie(request);
    // Reads one line, not to the end, which would not come while the shell waits. It also makes
    // sure that the grandchild exists before the terminate.
    const long grandchild = std::stol(firstLine(child.output));
    ASSERT_TRUE(child.process.terminate().ok()) << c.name;
    auto ended = child.process.wait();
    ASSERT_TRUE(ended.ok()) << c.name << ": " << ended.error();
    EXPECT_EQ(ended->signal, SIGKILL) << c.name;
    if (c.grandchildEnds) {
      EXPECT_TRUE(awaitEnded(grandchild)) << c.name;
    } else {
      // A limit of zero asks about this moment, as the grandchild is expected to be running. It
      // would go on for ten minutes, so the test ends it itself.
      EXPECT_FALSE(awaitEnded(grandchild, std::chrono::seconds(0))) << c.name;
      ::kill(static_cast<pid_t>(grandchild), SIGKILL);
    }
  }
}

TEST(ProcessTest, DiscardedStreamsOpenNoPipes) {
  SpawnRequest request = shell("echo lost; echo lost >&2");
  request.discardStreams = true;
  auto child = spawnOrDie(request);
  EXPECT_FALSE(child.output.isOpen());
  EXPECT_FALSE(child.errors.isOpen());
  auto ended = child.process.wait();
  ASSERT_TRUE(ended.ok()) << ended.error();
  // The shell's exit code is that of its last echo, so 0 also shows that the error stream could be
  // written to.
  EXPECT_EQ(ended->code, 0);
}

}  // namespace
}  // namespace tarnwick::platform
