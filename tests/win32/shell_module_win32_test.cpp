// The "Shell" module on Windows with real children: the test binary itself
// (test_child.h), the system's own tools, and a page that records the events.
#include <windows.h>

#include <gtest/gtest.h>

#include "host_configuration.h"
#include "platform/filesystem.h"
#include "platform/system.h"
#include "recording_page.h"
#include "services/shell/program_scope.h"
#include "services/shell/shell_module.h"
#include "system_text.h"
#include "test_child.h"

namespace tarnwick::services {
namespace {

using testing::hexOf;
using testing::payloadsOf;
using testing::RecordedEvent;
using testing::RecordingPage;

constexpr bridge::CallbackId kOnEvent = 7;

Json terminated(Json code) {
  return Json{{"event", "Terminated"}, {"payload", {{"code", code}, {"signal", nullptr}}}};
}

class ShellModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::executableFolder();
    ASSERT_TRUE(folder);
    std::vector<ProgramEntry> scope{
        {"powershell", "powershell", false},
        {"tasklist", "tasklist", false},
        {"self", testing::testBinary(), false},
        {"cleaner", "$RESOURCE/tarnwick-cleaner.exe", false},
        {"ghost", "tarnwick-no-such-program", false},
    };
    auto pattern = compileOpenPattern(buildHostConfiguration()->scopes.openPattern);
    ASSERT_TRUE(pattern.ok());
    // Opening an address is recorded, never done: no program is started.
    auto handOff = [this](const std::string& address) -> Status {
      handedOn_.push_back(address);
      if (!handOffFailure_.empty()) return fail(handOffFailure_);
      return Done{};
    };
    module_ = makeShellModule(ShellSetup{shell::resolveResourceFolder(scope, *folder), *pattern, *folder,
                                         platform::Drive::system(), children_, handOff});
  }

  void TearDown() override {
    children_->terminateAll();
    page_.awaitTerminated(started_);
  }

  Result<Json> execute(const std::string& program, Json args) {
    Json message{{"cmd", "execute"}, {"program", program}, {"args", std::move(args)},
                 {"options", Json::object()}, {"onEventFn", kOnEvent}};
    auto answer = module_->call("execute", message, page_);
    if (answer) ++started_;
    return answer;
  }

  // Runs the test binary in a child mode to its end and answers its events.
  std::vector<RecordedEvent> run(const std::string& program, Json args) {
    auto answer = execute(program, std::move(args));
    if (!answer) {
      ADD_FAILURE() << answer.error();
      return {};
    }
    EXPECT_TRUE(answer->is_number_integer()) << answer->dump();
    auto events = page_.awaitTerminated(started_);
    EXPECT_FALSE(events.empty());
    if (!events.empty()) {
      EXPECT_EQ(events.back().payload["event"], "Terminated") << "the end comes last";
    }
    return events;
  }

  std::vector<RecordedEvent> runChild(Json modeAndArguments) {
    Json args = Json::array({"--child"});
    for (auto& each : modeAndArguments) args.push_back(each);
    return run("self", args);
  }

  RecordingPage page_;
  std::size_t started_ = 0;
  std::vector<std::string> handedOn_;
  std::string handOffFailure_;
  std::shared_ptr<shell::ChildTable> children_ = std::make_shared<shell::ChildTable>();
  std::unique_ptr<Module> module_;
};

TEST_F(ShellModuleTest, ExitCodeWithNoOutput) {
  auto events = runChild({"exit", "3"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, terminated(3));
}

TEST_F(ShellModuleTest, LinesReachThePageAsTheyWereWritten) {
  struct Case {
    const char* name;
    std::string out, err;
    std::vector<std::string> stdoutLines, stderrLines, errors;
  };
  const Case cases[] = {
      {"CrLfKeepsItsCr", "a\r\nb\r\n", "", {"a\r", "b\r"}, {}, {}},
      {"LoneCrEndsALine", "x\ry", "", {"x\r", "y"}, {}, {}},
      {"CrBeforeLfStays", "x\ry\n", "", {"x\ry"}, {}, {}},
      {"ErrorsOnTheirOwnStream", "out\n", "err 1\nerr 2", {"out"}, {"err 1", "err 2"}, {}},
      {"CodePageByteIsAnError", "ok\nd\x82j\nafter\n", "", {"ok", "after"}, {},
       {"invalid utf-8 sequence of 1 bytes from index 1"}},
  };
  for (const Case& c : cases) {
    const std::size_t before = page_.events().size();
    auto events = runChild({"write", hexOf(c.out), hexOf(c.err)});
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(payloadsOf(events, "Stdout"), c.stdoutLines) << c.name;
    EXPECT_EQ(payloadsOf(events, "Stderr"), c.stderrLines) << c.name;
    EXPECT_EQ(payloadsOf(events, "Error"), c.errors) << c.name;
    if (!events.empty()) {
      EXPECT_EQ(events.back().payload, terminated(0)) << c.name;
    }
  }
}

TEST_F(ShellModuleTest, ALongLineArrivesWhole) {
  auto events = runChild({"flood", "1", "20000"});
  EXPECT_EQ(payloadsOf(events, "Stdout"), std::vector<std::string>{testing::floodLine(0, 20000)});
}

TEST_F(ShellModuleTest, ManyLinesKeepTheirOrder) {
  auto events = runChild({"flood", "3000", "100"});
  auto lines = payloadsOf(events, "Stdout");
  ASSERT_EQ(lines.size(), 3000u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(lines[static_cast<std::size_t>(i)], testing::floodLine(i, 100));
}

TEST_F(ShellModuleTest, ProgramsThatCannotStart) {
  struct Case {
    const char* program;
    std::string error;  // the whole text, or the code's suffix
  };
  const Case cases[] = {
      {"cmd", "program not allowed on the configured shell scope: cmd"},
      {"PowerShell", "program not allowed on the configured shell scope: PowerShell"},
      {"ghost", "program not found"},
      {"cleaner", " (os error 2)"},  // the system's file-not-found text
  };
  for (const Case& c : cases) {
    auto answer = execute(c.program, Json::array());
    ASSERT_FALSE(answer) << c.program;
    EXPECT_TRUE(answer.error() == c.error || answer.error().ends_with(c.error)) << c.program << ": " << answer.error();
  }
}

TEST_F(ShellModuleTest, TheEndOfTheHostEndsItsChildrenWithCodeOne) {
  auto answer = execute("self", Json::array({"--child", "sleep", "30000"}));
  ASSERT_TRUE(answer) << answer.error();
  children_->terminateAll();
  auto events = page_.awaitTerminated(started_);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, terminated(1));
}

TEST_F(ShellModuleTest, TasklistIsTheSystemsTool) {
  auto events = run("tasklist", Json::array());
  EXPECT_EQ(payloadsOf(events, "Error"), std::vector<std::string>{});
  // Wine's tasklist lists nothing; Windows' own lists at least the host.
  if (!testing::runsUnderWine()) {
    EXPECT_FALSE(payloadsOf(events, "Stdout").empty());
  }
  if (!events.empty()) {
    EXPECT_EQ(events.back().payload, terminated(0));
  }
}

TEST_F(ShellModuleTest, OpenHandsOnOnlyAdmittedAddresses) {
  auto open = [this](Json message) {
    message["cmd"] = "open";
    return module_->call("open", message, page_);
  };
  auto refused = open({{"path", "C:\\Windows\\System32\\calc.exe"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "failed to open: the address is not allowed by the open pattern: C:\\Windows\\System32\\calc.exe");
  auto named = open({{"path", "https://example.com"}, {"with", "notepad"}});
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error(), "failed to open: opening with a named program is not allowed");
  EXPECT_TRUE(handedOn_.empty());

  auto opened = open({{"path", "https://example.com/a b"}});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, Json(nullptr));
  EXPECT_EQ(handedOn_, std::vector<std::string>{"https://example.com/a b"});

  handOffFailure_ = "the shell did not open it: reason";
  auto failed = open({{"path", "mailto:someone@example.com"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "failed to open: the shell did not open it: reason");
}

TEST_F(ShellModuleTest, PowerShellCommandsRunHidden) {
  if (testing::runsUnderWine()) GTEST_SKIP() << "Wine's PowerShell is a stub that runs no command";
  const std::string import = R"(reg import "C:\Users\x\AppData\Local\com.tarnwick.application\x.reg")";
  auto exited = run("powershell", {"-Command", "exit 3"});
  EXPECT_EQ(exited.back().payload, terminated(3));
  // The command text arrives as one argument, quotes and backslashes kept.
  auto quoted = run("powershell", {"-Command", "Write-Output '" + import + "'"});
  EXPECT_EQ(payloadsOf(quoted, "Stdout"), std::vector<std::string>{import});
}

}  // namespace
}  // namespace tarnwick::services
