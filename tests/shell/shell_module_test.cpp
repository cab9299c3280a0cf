// The "Shell" module with real children, a drive folder of its own and a
// page that records the events.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_configuration.h"
#include "platform/default_handler.h"
#include "recording_page.h"
#include "services/shell/program_scope.h"
#include "services/shell/shell_module.h"
#include "test_child.h"
#include "threads/standby_threads.h"

namespace tarnwick::services {
namespace {

namespace fs = std::filesystem;
using testing::payloadsOf;
using testing::RecordedEvent;
using testing::RecordingPage;

constexpr bridge::CallbackId kOnEvent = 7;

void writeScript(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

Json terminated(Json code, Json signal) {
  return Json{{"event", "Terminated"}, {"payload", {{"code", code}, {"signal", signal}}}};
}

// Waits until every thread of the runs started has finished its task.
bool awaitRunThreadsDone() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (StandbyThreads::shared().busy() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ShellModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // A stand-in for Windows PowerShell where the system folder would hold it;
    // like PowerShell, it reads its standard input to the end first.
    writeScript(root_ / "Windows" / "System32" / "powershell.exe", R"(cat >/dev/null; printf '%s|' "$@"; echo)");
    writeScript(root_ / "opener", "echo \"$@\" > \"$(dirname \"$0\")/opened\"; exit ${OPENER_EXIT:-0}");
    fs::create_directories(root_ / "work");

    std::vector<ProgramEntry> scope{
        {"powershell", "powershell", false},
        {"sh", "/bin/sh", false},
        {"env", "/usr/bin/env", false},
        {"self", testing::testBinary(), false},
        {"cleaner", "$RESOURCE/tarnwick-cleaner.exe", false},
        {"ghost", "tarnwick-no-such-program", false},
    };
    auto pattern_ = compileOpenPattern(buildHostConfiguration()->scopes.openPattern);
    ASSERT_TRUE(pattern_.ok());
    auto opener = [program = root_ / "opener"](const std::string& address) {
      return platform::openWithProgram(program, address);
    };
    setup_ = std::make_unique<ShellSetup>(ShellSetup{shell::resolveResourceFolder(scope, R"(C:\tarnwick)"), *pattern_,
                                                     R"(C:\tarnwick)", platform::Drive(root_), nullptr, opener});
    module_ = moduleWith(children_);
  }

  // The module of this drive and scope over a table of children.
  std::unique_ptr<Module> moduleWith(std::shared_ptr<shell::ChildTable> children) {
    ShellSetup setup = *setup_;
    setup.children = std::move(children);
    return makeShellModule(std::move(setup));
  }

  void TearDown() override {
    // The runs use the page: it must outlive them.
    children_->terminateAll();
    page_.awaitTerminated(started_);
    fs::remove_all(root_);
  }

  Result<Json> call(const std::string& cmd, Json message) {
    message["cmd"] = cmd;
    return module_->call(cmd, message, page_);
  }

  // Starts a program and answers its process id.
  platform::ProcessId execute(const std::string& program, Json args, Json options = Json::object()) {
    auto answer = call("execute", executeMessage(program, std::move(args), std::move(options)));
    if (!answer) {
      ADD_FAILURE() << answer.error();
      return 0;
    }
    EXPECT_TRUE(answer->is_number_integer()) << answer->dump();
    ++started_;
    return answer->get<platform::ProcessId>();
  }

  static Json executeMessage(const std::string& program, Json args, Json options = Json::object()) {
    return Json{{"program", program}, {"args", std::move(args)}, {"options", std::move(options)},
                {"onEventFn", kOnEvent}};
  }

  // Runs a program to its end and answers its events.
  std::vector<RecordedEvent> run(const std::string& program, Json args, Json options = Json::object()) {
    if (execute(program, std::move(args), std::move(options)) == 0) return {};
    auto events = page_.awaitTerminated(started_);
    EXPECT_FALSE(events.empty());
    if (!events.empty()) {
      EXPECT_EQ(events.back().payload["event"], "Terminated") << "the end comes last";
    }
    for (const auto& event : events) EXPECT_EQ(event.callback, kOnEvent);
    return events;
  }

  static bool isOurChild(platform::ProcessId pid) {
    return ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != -1 || errno != ECHILD;
  }

  fs::path root_;
  RecordingPage page_;
  std::size_t started_ = 0;  // runs on page_
  std::shared_ptr<shell::ChildTable> children_ = std::make_shared<shell::ChildTable>();
  std::unique_ptr<ShellSetup> setup_;
  std::unique_ptr<Module> module_;
};

TEST_F(ShellModuleTest, ExitCodeWithNoOutput) {
  auto events = run("sh", {"-c", "exit 3"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, terminated(3, nullptr));
  EXPECT_EQ(children_->size(), 0u);
}

TEST_F(ShellModuleTest, SignalDeathHasNoCode) {
  auto events = run("sh", {"-c", "kill -KILL $$"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, terminated(nullptr, SIGKILL));
}

TEST_F(ShellModuleTest, EachStreamKeepsItsOrderAndEventsNeverOverlap) {
  page_.setDelay(std::chrono::milliseconds(1));
  auto events = run("sh", {"-c", "i=0; while [ $i -lt 100 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done"});
  std::vector<std::string> out, err;
  for (int i = 0; i < 100; ++i) out.push_back("out" + std::to_string(i)), err.push_back("err" + std::to_string(i));
  EXPECT_EQ(payloadsOf(events, "Stdout"), out);
  EXPECT_EQ(payloadsOf(events, "Stderr"), err);
  EXPECT_FALSE(page_.sawOverlap());
}

TEST_F(ShellModuleTest, EndComesAfterEveryLineEvenWhenTheChildEndsFirst) {
  // The child is long gone before a slow page has taken its lines.
  page_.setDelay(std::chrono::milliseconds(2));
  auto events = run("self", testing::childArguments({"flood", "300", "50"}));
  auto lines = payloadsOf(events, "Stdout");
  ASSERT_EQ(lines.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(lines[static_cast<std::size_t>(i)], testing::floodLine(i, 50));
  EXPECT_EQ(events.size(), 301u);
}

TEST_F(ShellModuleTest, OutputIsReadNoFasterThanThePageTakesIt) {
  page_.hold();
  // 400 KB: far more than a pipe and the reader's buffer hold together.
  const int lines = 4000, width = 100;
  auto pid = execute("self", testing::childArguments({"flood", std::to_string(lines), std::to_string(width)}));
  ASSERT_TRUE(page_.awaitCount(1));
  // While the page holds the first line the reader takes no more: the child
  // fills the pipe and then waits in write() for as long as the page holds.
  ASSERT_TRUE(testing::awaitBlockedIn("/proc/" + std::to_string(pid), SYS_write))
      << "the child never had to wait: its output was not held back";
  EXPECT_EQ(page_.events().size(), 1u);

  page_.release();
  auto events = page_.awaitTerminated();
  auto received = payloadsOf(events, "Stdout");
  ASSERT_EQ(received.size(), static_cast<std::size_t>(lines));
  EXPECT_EQ(received.back(), testing::floodLine(lines - 1, width));
  EXPECT_EQ(events.back().payload, terminated(0, nullptr));
}

TEST_F(ShellModuleTest, LineThatIsNotUtf8BecomesAnErrorAndTheRunGoesOn) {
  auto events = run("sh", {"-c", R"(printf 'ok\n\202 caf\351\nafter\n'; exit 4)"});
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].payload, (Json{{"event", "Stdout"}, {"payload", "ok"}}));
  EXPECT_EQ(events[1].payload, (Json{{"event", "Error"}, {"payload", "invalid utf-8 sequence of 1 bytes from index 0"}}));
  EXPECT_EQ(events[2].payload, (Json{{"event", "Stdout"}, {"payload", "after"}}));
  EXPECT_EQ(events[3].payload, terminated(4, nullptr));
}

TEST_F(ShellModuleTest, EncodingOptionDecodesWithReplacement) {
  auto events = run("sh", {"-c", R"(printf 'caf\351\n')"}, {{"encoding", "windows-1252"}});
  EXPECT_EQ(payloadsOf(events, "Stdout"), std::vector<std::string>{"caf\xC3\xA9"});
}

TEST_F(ShellModuleTest, ArgumentsArriveUnchanged) {
  const std::string regImport = R"(reg import "C:\Users\x\AppData\Local\com.tarnwick.application\x.reg")";
  auto events = run("sh", {"-c", R"(for a in "$@"; do printf '[%s]\n' "$a"; done)", "sh", "a b", "", regImport});
  EXPECT_EQ(payloadsOf(events, "Stdout"), (std::vector<std::string>{"[a b]", "[]", "[" + regImport + "]"}));
  // One string is a list of one (the stand-in for PowerShell prints each
  // argument it gets followed by "|").
  auto single = run("powershell", "-Command Get-Date");  // the page's events of both runs
  ASSERT_EQ(single.size(), events.size() + 2);
  EXPECT_EQ(single[events.size()].payload, (Json{{"event", "Stdout"}, {"payload", "-Command Get-Date|"}}));
}

TEST_F(ShellModuleTest, PowerShellIsFoundInTheSystemFolderOfTheDrive) {
  auto events = run("powershell", {"-Command", "exit 3"});
  EXPECT_EQ(payloadsOf(events, "Stdout"), std::vector<std::string>{"-Command|exit 3|"});
}

TEST_F(ShellModuleTest, EnvironmentAbsentNullOrObject) {
  ::setenv("TARNWICK_TEST_MARK", "inherited", 1);
  struct Case {
    const char* name;
    Json options;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"Absent", Json::object(), {"TARNWICK_TEST_MARK=inherited"}, {}},
      {"Object", {{"env", {{"EXTRA", "x"}, {"TARNWICK_TEST_MARK", "over"}}}},
       {"EXTRA=x", "TARNWICK_TEST_MARK=over"}, {"TARNWICK_TEST_MARK=inherited"}},
      {"Null", {{"env", nullptr}}, {}, {"TARNWICK_TEST_MARK=inherited"}},
  };
  for (const auto& c : cases) {
    RecordingPage page;
    Json message = executeMessage("env", Json::array(), c.options);
    message["cmd"] = "execute";
    ASSERT_TRUE(module_->call("execute", message, page).ok()) << c.name;
    auto lines = payloadsOf(page.awaitTerminated(), "Stdout");
    for (const auto& line : c.present) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << c.name << line;
    for (const auto& line : c.absent) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << c.name << line;
    if (std::string(c.name) == "Null") {
      EXPECT_TRUE(lines.empty()) << c.name;
    }
  }
  ::unsetenv("TARNWICK_TEST_MARK");
}

TEST_F(ShellModuleTest, WorkingFolderIsAWindowsPathOnTheDrive) {
  // ".." above C:\ stays at the drive's root, as Windows keeps it there.
  // The recorded events add up over the runs: one more line each time.
  std::vector<std::string> lines;
  for (const char* cwd : {R"(C:\work)", R"(C:\..\work)", R"(C:\..\..\..\work)", R"(C:\work\..\..\work)"}) {
    SCOPED_TRACE(cwd);
    auto events = run("sh", {"-c", "pwd -P"}, {{"cwd", cwd}});
    lines.push_back(fs::canonical(root_ / "work").string());
    EXPECT_EQ(payloadsOf(events, "Stdout"), lines);
  }
}

TEST_F(ShellModuleTest, RefusedRequestsStartNothingAndSendNothing) {
  const std::string marker = (root_ / "started").string();
  const Json touch = {"-c", "touch '" + marker + "'"};
  struct Case {
    const char* name;
    Json message;
    std::string error;
  };
  const Case cases[] = {
      {"NotInScope", executeMessage("cmd", touch), "program not allowed on the configured shell scope: cmd"},
      {"LetterCaseCounts", executeMessage("SH", touch), "program not allowed on the configured shell scope: SH"},
      {"Sidecar", executeMessage("sh", touch, {{"sidecar", true}}),
       "sidecar programs are not allowed on the configured shell scope: sh"},
      {"SidecarBeforeScope", executeMessage("cmd", touch, {{"sidecar", true}}),
       "sidecar programs are not allowed on the configured shell scope: cmd"},
      {"UnknownEncoding", executeMessage("sh", touch, {{"encoding", "cp850"}}), "unknown encoding cp850"},
      {"ScopeBeforeEncoding", executeMessage("cmd", touch, {{"encoding", "cp850"}}),
       "program not allowed on the configured shell scope: cmd"},
      {"NotFound", executeMessage("ghost", touch), "program not found"},
      {"MissingFile", executeMessage("cleaner", touch), "No such file or directory (os error 2)"},
      {"MissingFolder", executeMessage("sh", touch, {{"cwd", R"(C:\nowhere)"}}),
       "No such file or directory (os error 2)"},
      {"FolderOnAnotherDrive", executeMessage("sh", touch, {{"cwd", R"(D:\work)"}}),
       R"(working folder D:\work lies on no drive of this machine)"},
      {"WrongType", executeMessage("sh", 42), "invalid message: field `args` must be a list of strings or a string"},
  };
  for (const auto& c : cases) {
    auto answer = call("execute", c.message);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  // Nothing was started: this process has no child at all, running or ended.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(children_->size(), 0u);
  // A run started afterwards is the first to send anything to the page.
  auto events = run("sh", {"-c", "echo later"});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, (Json{{"event", "Stdout"}, {"payload", "later"}}));
}

TEST_F(ShellModuleTest, TerminateAllEndsRunningChildrenAndLeavesNothingBehind) {
  const int descriptorsBefore = testing::openDescriptorCount();
  const std::string descriptorsBeforeText = testing::describeOpenDescriptors();
  auto pid = execute("sh", {"-c", "echo started; exec sleep 600"});
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(page_.awaitCount(1));
  EXPECT_EQ(page_.events()[0].payload, (Json{{"event", "Stdout"}, {"payload", "started"}}));
  EXPECT_EQ(children_->size(), 1u);

  children_->terminateAll();
  auto events = page_.awaitTerminated();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].payload, terminated(nullptr, SIGKILL));
  EXPECT_EQ(children_->size(), 0u);
  EXPECT_FALSE(isOurChild(pid)) << "no zombie";
  // The run's threads finish just after its end has reached the page; until
  // then a sanitizer's runtime may hold a descriptor of its own in them
  // (UBSan's checks open a pipe for a moment), which is none of the run's.
  EXPECT_TRUE(awaitRunThreadsDone()) << "the run's threads finish";
  EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore)
      << "before:\n" << descriptorsBeforeText << "after:\n" << testing::describeOpenDescriptors();

  // The host is ending: nothing new starts.
  auto late = call("execute", executeMessage("sh", {"-c", "true"}));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "cannot start the program: the host is closing");
}

TEST_F(ShellModuleTest, StandardInputIsAtItsEndFromTheStart) {
  // A program that reads its input to the end, as Windows PowerShell does,
  // ends by itself.
  auto events = run("sh", {"-c", "cat; echo after the input"}, Json::object());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, (Json{{"event", "Stdout"}, {"payload", "after the input"}}));
  EXPECT_EQ(events[1].payload, terminated(0, nullptr));
}

TEST_F(ShellModuleTest, StdinWriteIsAnsweredAndKillChildEndsTheChild) {
  auto pid = execute("sh", {"-c", "echo running; exec sleep 600"});
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(page_.awaitCount(1));
  auto written = call("stdinWrite", {{"pid", pid}, {"buffer", "one\n"}});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "the child's standard input is closed: process id " + std::to_string(pid) +
                                 " started with its input at its end");
  auto killed = call("killChild", {{"pid", pid}});
  ASSERT_TRUE(killed.ok()) << killed.error();
  EXPECT_EQ(*killed, nullptr);
  auto events = page_.awaitTerminated();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, (Json{{"event", "Stdout"}, {"payload", "running"}}));
  EXPECT_EQ(events[1].payload, terminated(nullptr, SIGKILL));

  for (const char* cmd : {"stdinWrite", "killChild"}) {
    auto gone = call(cmd, {{"pid", pid}, {"buffer", "x"}});
    ASSERT_FALSE(gone.ok()) << cmd;
    EXPECT_EQ(gone.error(), "no running child with process id " + std::to_string(pid));
  }
}

// The child starts a grandchild that holds the output and says its id; the
// run ends with the whole tree, however it ends.
TEST_F(ShellModuleTest, ARunIsAProcessTreeThatEndsAsOne) {
  enum class Ending { byItself, killChild, hostCloses };
  struct Case {
    const char* name;
    std::string afterTheGrandchild;
    Ending ending;
    std::vector<std::string> laterLines;
    Json end;
  };
  const Case cases[] = {
      // Its streams end soon after the child has, with what was written before.
      {"GrandchildHoldsTheOutput", "echo written before", Ending::byItself, {"written before"}, terminated(0, nullptr)},
      // What the child left running writes a line soon after the child has
      // ended: well within the grace period, so it reaches the page.
      {"ALineWithinTheGracePeriodArrives", "(sleep 0.05; echo written after the end) &", Ending::byItself,
       {"written after the end"}, terminated(0, nullptr)},
      {"KillChildEndsTheGrandchild", "wait", Ending::killChild, {}, terminated(nullptr, SIGKILL)},
      {"CloseEndsTheGrandchild", "wait", Ending::hostCloses, {}, terminated(nullptr, SIGKILL)},
  };
  for (const Case& c : cases) {
    auto table = std::make_shared<shell::ChildTable>();
    auto module = moduleWith(table);
    RecordingPage page;
    Json message = executeMessage("sh", {"-c", "sleep 600 & echo $!; " + c.afterTheGrandchild});
    message["cmd"] = "execute";
    auto answer = module->call("execute", message, page);
    ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
    ASSERT_TRUE(page.awaitCount(1)) << c.name;
    const long grandchild = std::stol(page.events()[0].payload["payload"].get<std::string>());

    if (c.ending == Ending::killChild) {
      auto killed = module->call("killChild", {{"cmd", "killChild"}, {"pid", *answer}}, page);
      EXPECT_TRUE(killed.ok()) << c.name << ": " << killed.error();
    } else if (c.ending == Ending::hostCloses) {
      table->terminateAll();
    }
    auto events = page.awaitTerminated();
    std::vector<std::string> lines{std::to_string(grandchild)};
    lines.insert(lines.end(), c.laterLines.begin(), c.laterLines.end());
    EXPECT_EQ(payloadsOf(events, "Stdout"), lines) << c.name;
    EXPECT_EQ(events.back().payload, c.end) << c.name;  // the first line came: never empty
    EXPECT_TRUE(testing::awaitEnded(grandchild)) << c.name << ": the grandchild still runs";

    table->terminateAll();
    if (!events.empty() && events.back().payload["event"] != "Terminated") {
      ::kill(static_cast<pid_t>(grandchild), SIGKILL);  // let the run end before its page does
      (void)page.awaitTerminated();
    }
  }
}

TEST_F(ShellModuleTest, KillChildOfAChildThatHasEndedFails) {
  // The page holds the first line: the run, and the child's entry, wait for it.
  page_.hold();
  auto pid = execute("sh", {"-c", "echo one"});
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(page_.awaitCount(1));
  ASSERT_TRUE(testing::awaitEnded(pid));
  auto killed = call("killChild", {{"pid", pid}});
  ASSERT_FALSE(killed.ok());
  EXPECT_EQ(killed.error(), "no running child with process id " + std::to_string(pid));
  page_.release();
  auto events = page_.awaitTerminated();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, (Json{{"event", "Stdout"}, {"payload", "one"}}));
  EXPECT_EQ(events[1].payload, terminated(0, nullptr));
}

TEST_F(ShellModuleTest, OpenHandsAMatchingAddressToTheOpener) {
  for (std::string address : {std::string("https://example.com/a b"), "mailto:" + std::string(4089, 'm')}) {
    auto answer = call("open", {{"path", address}});
    ASSERT_TRUE(answer.ok()) << answer.error();
    std::ifstream opened(root_ / "opened");
    std::string line;
    std::getline(opened, line);
    EXPECT_EQ(line, address);
  }
}

TEST_F(ShellModuleTest, OpenFailuresAreAnswered) {
  struct Case {
    const char* name;
    Json message;
    std::string error;
  };
  const Case cases[] = {
      {"NoMatch", {{"path", "file:///etc/passwd"}},
       "failed to open: the address is not allowed by the open pattern: file:///etc/passwd"},
      {"OptionLike", {{"path", "--help https://x"}},
       "failed to open: the address is not allowed by the open pattern: --help https://x"},
      {"NamedProgram", {{"path", "https://example.com"}, {"with", "firefox"}},
       "failed to open: opening with a named program is not allowed"},
      {"TooLong", {{"path", "https://example.com/" + std::string(100000, 'a')}},
       "failed to open: the address is longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    auto answer = call("open", c.message);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  EXPECT_FALSE(fs::exists(root_ / "opened"));

  ::setenv("OPENER_EXIT", "3", 1);
  auto failed = call("open", {{"path", "mailto:someone@example.com"}});
  ::unsetenv("OPENER_EXIT");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "failed to open: " + (root_ / "opener").string() + " ended with exit code 3");
}

// The desktop's own handler is xdg-open on the host's PATH: here a stand-in.
TEST_F(ShellModuleTest, TheDefaultHandlerIsXdgOpenOnThePath) {
  const char* path = std::getenv("PATH");
  const std::string savedPath = path != nullptr ? path : "";
  // The PATH below holds no tools: the stand-in uses none.
  writeScript(root_ / "bin" / "xdg-open", "echo \"$@\" > \"${0%/*}/opened\"");
  fs::create_directories(root_ / "empty");

  ::setenv("PATH", ("::" + (root_ / "empty").string() + ":" + (root_ / "bin").string()).c_str(), 1);
  auto opened = platform::openWithDefaultHandler("https://example.com/x");
  ::setenv("PATH", (root_ / "empty").string().c_str(), 1);
  auto missing = platform::openWithDefaultHandler("https://example.com/y");
  ::setenv("PATH", savedPath.c_str(), 1);

  ASSERT_TRUE(opened.ok()) << opened.error();
  std::ifstream written(root_ / "bin" / "opened");
  std::string line;
  std::getline(written, line);
  EXPECT_EQ(line, "https://example.com/x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "xdg-open was not found");
}

TEST_F(ShellModuleTest, UnknownCallIsAnswered) {
  auto answer = call("spawn", Json::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the Shell module has no call `spawn`");
}

}  // namespace
}  // namespace tarnwick::services
