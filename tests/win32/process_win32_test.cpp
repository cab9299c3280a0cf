// The Win32 process layer with real children: the test binary itself (see
// test_child.h) and the system's own reg.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process.h"
#include "platform/system.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "services/shell/program_search.h"
#include "child_streams.h"
#include "system_text.h"
#include "test_child.h"

namespace tarnwick::platform {
namespace {

using testing::childArguments;
using testing::firstLine;
using testing::hexOf;
using testing::readAll;
using testing::spawnOrDie;
using testing::testBinary;

std::filesystem::path nativeOf(const std::string& utf8) { return *win32::pathFromUtf8(utf8); }

SpawnRequest childRequest(std::vector<std::string> modeAndArguments) {
  return SpawnRequest{nativeOf(testBinary()), childArguments(std::move(modeAndArguments)), {}, {}};
}

// The child's output of a mode that prints, and its exit code.
std::pair<std::string, int> runChild(const SpawnRequest& request) {
  auto spawned = spawn(request);
  if (!spawned) {
    ADD_FAILURE() << spawned.error();
    return {"", -1};
  }
  std::string output = readAll(spawned->output);
  auto ended = spawned->process.wait();
  if (!ended) ADD_FAILURE() << ended.error();
  return {output, ended && ended->code ? *ended->code : -1};
}

std::vector<std::string> linesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

DWORD handleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

// The code at the end of an error text: "... (os error 2)" -> 2.
std::optional<unsigned long> codeOf(const std::string& text) {
  constexpr std::string_view kMarker = " (os error ";
  auto at = text.rfind(kMarker);
  if (at == std::string::npos || text.back() != ')') return std::nullopt;
  return std::stoul(text.substr(at + kMarker.size()));
}

TEST(ProcessTest, ChildInheritsOnlyItsThreeStreams) {
  // An inheritable handle of the host that no child should get.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  win32::UniqueHandle leaky(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(leaky.valid());
  const auto value = std::to_string(reinterpret_cast<std::intptr_t>(leaky.get()));
  auto [handle, code] = runChild(childRequest({"handle", value}));
  EXPECT_EQ(handle, "closed\n");
  EXPECT_EQ(code, 0);

  auto [streams, streamsCode] = runChild(childRequest({"streams"}));
  EXPECT_EQ(streams, "char\npipe\npipe\n");  // input is the null device
}

TEST(ProcessTest, ChildHasNoConsoleWindow) {
  auto [output, code] = runChild(childRequest({"console-window"}));
  EXPECT_EQ(output, "none\n");
}

TEST(ProcessTest, FailedStartsLeaveNothingOpen) {
  const std::filesystem::path self = nativeOf(testBinary());
  struct Case {
    const char* name;
    SpawnRequest request;
    std::variant<DWORD, std::string> error;  // a system code, or the whole text
  };
  const Case cases[] = {
      {"MissingProgram", {self.parent_path() / L"tarnwick-cleaner.exe", {}, {}, {}}, DWORD{ERROR_FILE_NOT_FOUND}},
      {"MissingWorkingFolder", {self, childArguments({"cwd"}), L"C:\\tarnwick-no-such-folder", {}},
       DWORD{ERROR_DIRECTORY}},
      {"NulInAnArgument", {self, {std::string("a\0b", 3)}, {}, {}},
       "cannot start the program: an argument holds a NUL character"},
      {"BadVariableName", {self, {}, {}, {true, {{"A=B", "c"}}}},
       "cannot start the program: invalid environment variable `A=B`"},
      {"ArgumentNotUnicode", {self, {"\xFF"}, {}, {}}, "cannot start the program: an argument is not valid Unicode"},
      {"CommandLineTooLong", {self, {std::string(32767, 'x')}, {}, {}},
       "cannot start the program: the command line is longer than 32766 characters"},
      {"BatchFile", {L"C:\\Windows\\x.bat", {"& calc"}, {}, {}}, "cannot start the program: batch files are not started"},
  };
  for (const auto& c : cases) {
    const DWORD before = handleCount();
    auto spawned = spawn(c.request);
    ASSERT_FALSE(spawned.ok()) << c.name;
    if (const DWORD* code = std::get_if<DWORD>(&c.error))
      EXPECT_EQ(codeOf(spawned.error()), *code) << c.name << ": " << spawned.error();
    else
      EXPECT_EQ(spawned.error(), std::get<std::string>(c.error)) << c.name;
    EXPECT_EQ(handleCount(), before) << c.name;
  }
}

TEST(ProcessTest, ExitCodesAreTheWhole32BitValue) {
  struct Case {
    const char* argument;
    int code;
  };
  for (const Case& c : {Case{"0", 0}, Case{"3", 3}, Case{"259", 259}, Case{"3221225477", -1073741819}}) {
    auto child = spawnOrDie(childRequest({"exit", c.argument}));
    auto ended = child.process.wait();
    ASSERT_TRUE(ended.ok()) << ended.error();
    EXPECT_EQ(ended->code, c.code) << c.argument;
    EXPECT_EQ(ended->signal, std::nullopt);
  }
}

TEST(ProcessTest, TerminateFromAnotherThreadEndsAWaitWithCodeOne) {
  auto child = spawnOrDie(childRequest({"sleep", "30000"}));
  Result<ExitStatus> ended = fail("not yet");
  std::thread waiter([&] { ended = child.process.wait(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(child.process.terminate().ok());
  waiter.join();
  ASSERT_TRUE(ended.ok()) << ended.error();
  EXPECT_EQ(ended->code, 1);
  // Waited for: a later terminate has nothing to end, and succeeds.
  EXPECT_TRUE(child.process.terminate().ok());
}

TEST(ProcessTest, TerminatingAChildThatHasEndedSucceeds) {
  auto child = spawnOrDie(childRequest({"exit", "0"}));
  win32::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child.process.id())));
  ASSERT_TRUE(process.valid());
  ASSERT_EQ(::WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(child.process.terminate().ok());
  auto ended = child.process.wait();
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(ended->code, 0);
}

TEST(ProcessTest, DroppedChildIsEnded) {
  win32::UniqueHandle process;
  {
    // Ended once it runs: under Wine, ending a process still being started can hang.
    auto child = spawnOrDie(childRequest({"ready-then-sleep", "30000"}));
    ASSERT_EQ(firstLine(child.output), "ready\n");
    process.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                static_cast<DWORD>(child.process.id())));
    ASSERT_TRUE(process.valid());
  }
  ASSERT_EQ(::WaitForSingleObject(process.get(), 0), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(::GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 1u);
}

TEST(ProcessTest, StandardInputIsAtItsEndFromTheStart) {
  // Even while the host's own input stays open, as a console's does: the
  // child must not inherit it.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
  win32::UniqueHandle heldRead(read), heldWrite(write);
  const HANDLE ownInput = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, read);
  auto spawned = spawn(childRequest({"input", "10000"}));
  ::SetStdHandle(STD_INPUT_HANDLE, ownInput);
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  EXPECT_EQ(readAll(spawned->output), "end\n");
  (void)spawned->process.wait();
}

// The child's tree: a grandchild that the child starts with its own streams
// (and whose id it prints) ends with it, unless the request lets it stay.
// A child that runs a tree of its own as the host does and then vanishes, as
// on a crash or End task, takes that tree with it: only the system closes its
// handles, and its job ends what is in it.
TEST(ProcessTest, TheChildsTreeEndsWithIt) {
  enum class Ending { terminate, drop, vanish };
  struct Case {
    const char* name;
    std::vector<std::string> mode;
    Ending ending;
    bool letsWhatItStartsStay;
    bool grandchildEnds;
  };
  const Case cases[] = {
      {"TerminateEndsTheTree", {"grandchild", "wait"}, Ending::terminate, false, true},
      {"DroppingEndsWhatAnEndedChildLeft", {"grandchild", "exit"}, Ending::drop, false, true},
      {"WhatItStartsMayStay", {"grandchild", "wait"}, Ending::terminate, true, false},
      // The child heads no tree here: only its own job holds the grandchild.
      {"AHostThatVanishesTakesItsTree", {"tree-then-vanish"}, Ending::vanish, true, true},
  };
  for (const Case& c : cases) {
    win32::UniqueHandle grandchild;
    {
      SpawnRequest request = childRequest(c.mode);
      request.letsWhatItStartsStay = c.letsWhatItStartsStay;
      auto child = spawnOrDie(request);
      const std::string line = firstLine(child.output);
      grandchild.reset(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, std::stoul(line)));
      ASSERT_TRUE(grandchild.valid()) << c.name << ": " << line;
      if (c.ending == Ending::terminate) {
        ASSERT_TRUE(child.process.terminate().ok()) << c.name;
        auto ended = child.process.wait();
        ASSERT_TRUE(ended.ok()) << c.name;
        EXPECT_EQ(ended->code, 1) << c.name;
      } else if (c.ending == Ending::vanish) {
        auto ended = child.process.wait();
        ASSERT_TRUE(ended.ok()) << c.name;
        EXPECT_EQ(ended->code, 3) << c.name;
      } else {
        auto ended = child.process.wait();
        ASSERT_TRUE(ended.ok()) << c.name;
        EXPECT_EQ(ended->code, 0) << c.name;
        EXPECT_EQ(::WaitForSingleObject(grandchild.get(), 0), WAIT_TIMEOUT) << c.name << ": runs on its own";
      }
    }
    if (c.grandchildEnds) {
      EXPECT_EQ(::WaitForSingleObject(grandchild.get(), 20000), WAIT_OBJECT_0) << c.name;
    } else {
      EXPECT_EQ(::WaitForSingleObject(grandchild.get(), 0), WAIT_TIMEOUT) << c.name;
      ::TerminateProcess(grandchild.get(), 1);
    }
  }
}

TEST(ProcessTest, OutputAndErrorsArriveOnTheirOwnPipes) {
  auto child = spawnOrDie(childRequest({"write", hexOf("out\r\n"), hexOf("err\n")}));
  std::string errors;
  std::thread reader([&] { errors = readAll(child.errors); });
  EXPECT_EQ(readAll(child.output), "out\r\n");
  reader.join();
  EXPECT_EQ(errors, "err\n");
  (void)child.process.wait();
}

TEST(ProcessTest, DiscardedStreamsOpenNoPipes) {
  SpawnRequest request = childRequest({"write", hexOf("lost"), hexOf("lost")});
  request.discardStreams = true;
  auto child = spawnOrDie(request);
  EXPECT_FALSE(child.output.isOpen());
  EXPECT_FALSE(child.errors.isOpen());
  auto ended = child.process.wait();
  ASSERT_TRUE(ended.ok()) << ended.error();
  EXPECT_EQ(ended->code, 0);
}

TEST(ProcessTest, EnvironmentAndWorkingFolder) {
  // Set on top of the host's: a name is matched without letter case.
  ::SetEnvironmentVariableW(L"TARNWICK_INHERITED", L"from host");
  SpawnRequest request = childRequest({"env", "TARNWICK_INHERITED"});
  EXPECT_EQ(runChild(request).first, "from host\n");
  request.environment.set = {{"tarnwick_inherited", "set \xC3\xA9"}};
  EXPECT_EQ(runChild(request).first, "set \xC3\xA9\n");

  // Only what is set. (Wine adds a few variables of its own, such as
  // SystemRoot, to every process; Windows passes the block as it is.)
  SpawnRequest bare = childRequest({"env", "ONLY"});
  bare.environment = {false, {{"ONLY", "1"}}};
  EXPECT_EQ(runChild(bare).first, "1\n");
  bare.arguments = childArguments({"env", "TARNWICK_INHERITED"});
  EXPECT_EQ(runChild(bare).first, "(unset)\n");
  if (!testing::runsUnderWine()) {
    bare.arguments = childArguments({"env-count"});
    EXPECT_EQ(runChild(bare).first, "1\n");
    bare.environment = {false, {}};
    EXPECT_EQ(runChild(bare).first, "0\n");
  }
  ::SetEnvironmentVariableW(L"TARNWICK_INHERITED", nullptr);

  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder(temp, length);
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  SpawnRequest inFolder = childRequest({"cwd"});
  inFolder.workingFolder = folder;
  std::string expected = *win32::utf8FromWide(folder);
  auto [cwd, code] = runChild(inFolder);
  // Windows reports the folder with or without its trailing backslash.
  EXPECT_TRUE(cwd == expected + "\n" || cwd == expected + "\\\n") << cwd;
}

// The command line round trip: what the host passes is what the child's
// CommandLineToArgvW and its C runtime's argv give back.
TEST(ProcessTest, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::vector<std::string>> lists = {
      {"-Command", R"(reg import "C:\Users\x\AppData\Local\com.tarnwick.application\x.reg")"},
      {},
      {"", "", ""},
      {"\"", "\\", "\\\"", "\"\\", "\\\\\"\"\\\\"},
      {" ", "\t", " \"", "\\ ", "a\\ \\"},
      {"-Command", "Write-Output \"a b\"; exit 3", "C:\\Program Files\\"},
      {"\"\"", "a\"\"b", "\"a b\"", "\" \"\" \""},
      {"unicode \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80", "line\nbreak", "%PATH%", "^&|<>"},
  };
  for (const auto& arguments : lists) {
    SpawnRequest request = childRequest({"arguments"});
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    auto [output, code] = runChild(request);
    std::vector<std::string> expected{hexOf(testBinary())};
    for (const auto& argument : request.arguments) expected.push_back(hexOf(argument));
    std::vector<std::string> bothWays = expected;
    bothWays.push_back("--");
    bothWays.insert(bothWays.end(), expected.begin(), expected.end());
    EXPECT_EQ(linesOf(output), bothWays) << "arguments: " << ::testing::PrintToString(arguments);
  }
}

// The registry import of the tune-up, run as the host runs it: reg.exe found
// by the program search, a .reg file in a folder whose name has a space.
TEST(ProcessTest, RegistryImportThroughRegExe) {
  auto folders = services::shell::programSearchFolders({}, std::filesystem::path(), Drive::system(), "");
  auto reg = services::shell::findProgramFile("reg", folders, Drive::system());
  ASSERT_TRUE(reg.ok()) << reg.error();

  wchar_t temp[MAX_PATH + 1];
  std::wstring folder(temp, ::GetTempPathW(MAX_PATH + 1, temp));
  folder += L"tarnwick reg test";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\x.reg";
  const std::string script =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\TarnwickTest]\r\n"
      "\"Value\"=\"imported\"\r\n";
  {
    win32::UniqueHandle out(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(out.valid());
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(out.get(), script.data(), static_cast<DWORD>(script.size()), &written, nullptr));
  }
  const std::string path = *win32::utf8FromWide(file);

  auto [imported, importCode] = runChild({*reg, {"import", path}, {}, {}});
  EXPECT_EQ(importCode, 0) << imported;
  auto [queried, queryCode] = runChild({*reg, {"query", "HKCU\\Software\\TarnwickTest", "/v", "Value"}, {}, {}});
  EXPECT_EQ(queryCode, 0);
  EXPECT_NE(queried.find("imported"), std::string::npos) << queried;
  (void)runChild({*reg, {"delete", "HKCU\\Software\\TarnwickTest", "/f"}, {}, {}});
  ::DeleteFileW(file.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace tarnwick::platform
