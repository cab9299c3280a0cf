// The "Shell" module on Windows with real children: the test binary itself
// (test_child.h), the system's own tools, and a page that records the events.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "host_configuration.h"
#include "platform/charset_converter.h"
#include "platform/filesystem.h"
#include "platform/system.h"
#include "platform/win32/system_error.h"
#include "recording_page.h"
#include "services/shell/output_decoder.h"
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

// Runs real children through the module and reads what they did from page_. The pieces work in one
// order: execute counts a start, awaitTerminated waits for as many ends as were counted, and
// TearDown does the same for whatever a test leaves running.
class ShellModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::executableFolder();
    ASSERT_TRUE(folder);
    // "ghost" and "cleaner" are in the scope but are expected not to exist, so a start gets past
    // the scope check and fails later: the first as a bare name that is searched for, the second
    // as a path under the resource folder.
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
    setup_ = std::make_unique<ShellSetup>(ShellSetup{shell::resolveResourceFolder(scope, *folder), *pattern, *folder,
                                                     platform::Drive::system(), nullptr, handOff});
    module_ = moduleWith(children_);
  }

  // The module over a table of children; `executableFolder` is where a bare
  // program name is looked for first.
  std::unique_ptr<Module> moduleWith(std::shared_ptr<shell::ChildTable> children,
                                     std::optional<std::string> executableFolder = std::nullopt) {
    // A copy, so that neither the table nor the folder given for one module reaches the next one
    // made from setup_.
    ShellSetup setup = *setup_;
    setup.children = std::move(children);
    if (executableFolder) setup.executableFolder = *executableFolder;
    return makeShellModule(std::move(setup));
  }

  // Ending the children comes before the wait, which would otherwise last as long as a sleeping
  // child does. The wait itself lets the runs finish while page_, which they report to, still
  // exists.
  void TearDown() override {
    children_->terminateAll();
    page_.awaitTerminated(started_);
  }

  Result<Json> execute(const std::string& program, Json args) {
    Json message{{"cmd", "execute"}, {"program", program}, {"args", std::move(args)},
                 {"options", Json::object()}, {"onEventFn", kOnEvent}};
    auto answer = module_->call("execute", message, page_);
    // Only a start that succeeded is counted: a refused program sends no "Terminated", and a wait
    // for one would not be met.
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
    // The answer holds everything page_ has recorded in this test, earlier runs included; a test
    // with several runs has to cut those off or allow for them.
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

  // Members are destroyed from the last up, so module_ goes before the page and before the fields
  // that the hand-off writes through its captured this.
  RecordingPage page_;
  std::size_t started_ = 0;
  std::vector<std::string> handedOn_;
  std::string handOffFailure_;
  std::shared_ptr<shell::ChildTable> children_ = std::make_shared<shell::ChildTable>();
  std::unique_ptr<ShellSetup> setup_;
  std::unique_ptr<Module> module_;
};

// A process opened while it surely runs, so that its id names no other.
platform::win32::UniqueHandle openRunning(const std::string& pid) {
  return platform::win32::UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, std::stoul(pid)));
}

// A process handle is signalled when the process ends. A timeout and a failed wait both answer
// false.
bool endsWithin(const platform::win32::UniqueHandle& process, DWORD milliseconds = 20000) {
  return ::WaitForSingleObject(process.get(), milliseconds) == WAIT_OBJECT_0;
}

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
  // The LF is dropped and a CR kept. Where an LF ends the text, a CR before it cuts nothing:
  // "x\ry\n" is one line, "x\ry". Without an LF the CR does the cutting, and "x\ry" comes as "x\r"
  // and "y".
  const Case cases[] = {
      {"CrLfKeepsItsCr", "a\r\nb\r\n", "", {"a\r", "b\r"}, {}, {}},
      {"LoneCrEndsALine", "x\ry", "", {"x\r", "y"}, {}, {}},
      {"CrBeforeLfStays", "x\ry\n", "", {"x\ry"}, {}, {}},
      {"ErrorsOnTheirOwnStream", "out\n", "err 1\nerr 2", {"out"}, {"err 1", "err 2"}, {}},
  };
  for (const Case& c : cases) {
    // page_ goes on collecting from case to case, so the events already there are counted first
    // and cut off the front of the answer.
    const std::size_t before = page_.events().size();
    // The bytes travel as hex, so that line ends and bytes above 0x7F get through the command line
    // unchanged.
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

// PowerShell writes redirected output in the console's (OEM) code page.
TEST_F(ShellModuleTest, ALineInTheConsoleCodePageIsDecodedFromIt) {
  const UINT codePage = ::GetOEMCP();
  if (codePage != 437 && codePage != 850 && codePage != 858)
    GTEST_SKIP() << "0x82 is e with acute accent in code pages 437 and 850; this system's is " << codePage;
  auto events = runChild({"write", hexOf("ok\nd\x82j\xE0 vu\n"), hexOf("caf\x82\n")});
  EXPECT_EQ(payloadsOf(events, "Stdout"), (std::vector<std::string>{"ok", "d\xC3\xA9j\xC3\xA0 vu"}));
  EXPECT_EQ(payloadsOf(events, "Stderr"), std::vector<std::string>{"caf\xC3\xA9"});
  EXPECT_EQ(payloadsOf(events, "Error"), std::vector<std::string>{});
}

// A line that is neither UTF-8 nor text of the console's code page is still
// an "Error" with the UTF-8 decoder's text; shown with Shift_JIS (932), a
// code page in which some byte sequences mean nothing.
TEST(ConsoleCodePageTest, ALineThatDecodesNeitherWayIsAnError) {
  auto shiftJis = [](std::string_view line) { return platform::decodeFromCodePage(line, 932); };
  // With no label, UTF-8 is tried first and the function is asked only when that fails. The "Utf8"
  // case shows the order: C3 A9 also means something in code page 932, two half-width katakana,
  // and would come out as those if 932 went first.
  auto decoder = shell::OutputDecoder::forLabel(std::nullopt, shiftJis);
  ASSERT_TRUE(decoder.ok());
  struct Case {
    const char* name;
    std::string line;
    std::string text, error;  // one of them
  };
  // 82 A0 is one character in 932, U+3042, which is E3 81 82 in UTF-8. An 82 needs a second byte:
  // at the end there is none, and a space (20) cannot be one. The index counts bytes from 0, so in
  // "ok \x82" it is 3.
  const Case cases[] = {
      {"Utf8", "caf\xC3\xA9", "caf\xC3\xA9", ""},
      {"ShiftJis", "\x82\xA0", "\xE3\x81\x82", ""},
      {"LeadByteAtTheEnd", "ok \x82", "", "invalid utf-8 sequence of 1 bytes from index 3"},
      {"LeadByteBeforeASpace", "\x82 x", "", "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    auto decoded = decoder->decode(c.line);
    if (c.error.empty()) {
      ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
      EXPECT_EQ(*decoded, c.text) << c.name;
    } else {
      ASSERT_FALSE(decoded.ok()) << c.name << ": " << *decoded;
      EXPECT_EQ(decoded.error(), c.error) << c.name;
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
  // Names are matched with their case: "powershell" is in the scope, "PowerShell" is not. For
  // "cleaner" only the suffix is compared, since the text before it is the system's and changes
  // with its language.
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
  // Without this the child would sleep on; code 1 in the event is the code it was ended with, not
  // one it chose. TearDown calls terminateAll again, on children that have ended by then.
  children_->terminateAll();
  auto events = page_.awaitTerminated(started_);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, terminated(1));
}

// The child starts a grandchild with its own streams and prints its id; the
// run ends with the whole tree, however it ends.
TEST_F(ShellModuleTest, ARunIsAProcessTreeThatEndsAsOne) {
  enum class Ending { byItself, killChild, hostCloses };
  struct Case {
    const char* name;
    const char* childThen;
    Ending ending;
    Json end;
  };
  const Case cases[] = {
      // Its streams end soon after the child has, though the grandchild holds them.
      {"GrandchildHoldsTheOutput", "exit", Ending::byItself, terminated(0)},
      {"KillChildEndsTheGrandchild", "wait", Ending::killChild, terminated(1)},
      {"CloseEndsTheGrandchild", "wait", Ending::hostCloses, terminated(1)},
  };
  for (const Case& c : cases) {
    // Each case has its own table, module and page: terminateAll then touches this run alone, and
    // the page's first event is this grandchild's id.
    auto table = std::make_shared<shell::ChildTable>();
    auto module = moduleWith(table);
    RecordingPage page;
    Json message{{"cmd", "execute"}, {"program", "self"}, {"args", {"--child", "grandchild", c.childThen}},
                 {"options", Json::object()}, {"onEventFn", kOnEvent}};
    auto answer = module->call("execute", message, page);
    ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
    ASSERT_TRUE(page.awaitCount(1)) << c.name;
    const std::string grandchildId = page.events()[0].payload["payload"].get<std::string>();
    auto grandchild = openRunning(grandchildId);
    ASSERT_TRUE(grandchild.valid()) << c.name << ": " << grandchildId;

    if (c.ending == Ending::killChild) {
      // execute answered with the child's process id, and only the child is named here; the wait
      // on the grandchild below shows that the rest of the tree went with it.
      auto killed = module->call("killChild", {{"cmd", "killChild"}, {"pid", *answer}}, page);
      EXPECT_TRUE(killed.ok()) << c.name << ": " << killed.error();
    } else if (c.ending == Ending::hostCloses) {
      table->terminateAll();
    }
    auto events = page.awaitTerminated();
    EXPECT_EQ(payloadsOf(events, "Stdout"), std::vector<std::string>{grandchildId}) << c.name;
    EXPECT_EQ(events.back().payload, c.end) << c.name;  // the first line came: never empty
    EXPECT_TRUE(endsWithin(grandchild)) << c.name << ": the grandchild still runs";

    // page is destroyed before module at the end of the loop body, so a run that is still going
    // after a failed expectation has to be ended here.
    table->terminateAll();
    // A last event other than "Terminated" means that the wait gave up; the grandchild may still
    // be holding the streams.
    if (events.back().payload["event"] != "Terminated") {
      ::TerminateProcess(grandchild.get(), 1);  // let the run end before its page does
      (void)page.awaitTerminated();
    }
  }
}

TEST_F(ShellModuleTest, KillChildOfAChildThatHasEndedFails) {
  // The page holds the first line: the run, and the child's entry, wait for it.
  page_.hold();
  auto answer = execute("self", Json::array({"--child", "write", hexOf("one\n"), ""}));
  ASSERT_TRUE(answer.ok()) << answer.error();
  const auto pid = answer->get<platform::ProcessId>();
  ASSERT_TRUE(page_.awaitCount(1));
  platform::win32::UniqueHandle child(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  ASSERT_TRUE(child.valid());  // the run keeps its handle open: the id still names the child
  // Waiting comes before killChild: a child still running would be killed and the call would
  // succeed.
  ASSERT_TRUE(endsWithin(child));
  auto killed = module_->call("killChild", {{"cmd", "killChild"}, {"pid", pid}}, page_);
  ASSERT_FALSE(killed.ok());
  EXPECT_EQ(killed.error(), "no running child with process id " + std::to_string(pid));
  // The run cannot send its last events while the page holds it, so the release must come before
  // the wait.
  page_.release();
  auto events = page_.awaitTerminated(started_);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, (Json{{"event", "Stdout"}, {"payload", "one"}}));
  EXPECT_EQ(events[1].payload, terminated(0));
}

// A stand-in for Windows PowerShell of the tests' own (stand_in_powershell/)
// that, like PowerShell, reads its standard input to the end before it ends.
TEST_F(ShellModuleTest, PowerShellThatReadsItsInputToTheEndEnds) {
  auto folder = platform::executableFolder();
  ASSERT_TRUE(folder);
  const std::string standInFolder = *folder + "\\stand_in_powershell";
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the length without the closing null, which is just what the string needs,
  // and the path ends in a backslash, so the file name can follow directly.
  std::wstring journal(temp, ::GetTempPathW(MAX_PATH + 1, temp));
  journal += L"tarnwick-powershell-journal.jsonl";
  ::DeleteFileW(journal.c_str());
  ::SetEnvironmentVariableW(L"TARNWICK_POWERSHELL_JOURNAL", journal.c_str());
  module_ = moduleWith(children_, standInFolder);
  const std::string import = R"(reg import "C:\Users\x\AppData\Local\com.tarnwick.application\x.reg")";
  auto events = run("powershell", {"-Command", import});
  ::SetEnvironmentVariableW(L"TARNWICK_POWERSHELL_JOURNAL", nullptr);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, terminated(0));

  std::ifstream file{std::filesystem::path(journal)};
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  auto entry = Json::parse(line);
  EXPECT_EQ(entry["args"], (Json{"-Command", import}));
  EXPECT_TRUE(entry["beganMs"].is_number() && entry["endedMs"].is_number()) << line;
  EXPECT_LE(entry["beganMs"].get<double>(), entry["endedMs"].get<double>());
  EXPECT_FALSE(std::getline(file, line)) << "one run, one line";
  // Closed first, since Windows does not delete a file that a stream still holds open.
  file.close();
  ::DeleteFileW(journal.c_str());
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

  // The space reaches the hand-off as it is, not turned into %20.
  auto opened = open({{"path", "https://example.com/a b"}});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, Json(nullptr));
  EXPECT_EQ(handedOn_, std::vector<std::string>{"https://example.com/a b"});

  // A text here makes the hand-off fail, and the module puts "failed to open: " before it.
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
  // Single quotes make the text a literal to PowerShell, so its double quotes and backslashes
  // stay. The list also holds the first run's events, but "exit 3" wrote no line.
  EXPECT_EQ(payloadsOf(quoted, "Stdout"), std::vector<std::string>{import});
}

}  // namespace
}  // namespace tarnwick::services
