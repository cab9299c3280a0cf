// The child program on Windows: its wmain is the test binary's entry. Win32
// and portable C++ may live here.
#include "test_child.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iostream>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/system.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::testing {
namespace {

using platform::win32::utf8FromWide;
using platform::win32::wideFromUtf8;

std::string utf8Or(std::wstring_view text, std::string fallback) {
  auto utf8 = utf8FromWide(text);
  return utf8 ? *utf8 : fallback;
}

std::vector<std::string> splitCommandLine() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> split;
  for (int i = 0; i < count; ++i) split.push_back(utf8Or(arguments[i], "(not unicode)"));
  ::LocalFree(arguments);
  return split;
}

void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return;
    bytes.remove_prefix(written);
  }
}

void print(std::string_view line) {
  writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), std::string(line) + "\n");
}

const char* kindOf(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: return "pipe";
    case FILE_TYPE_CHAR: return "char";
    default: return "other";
  }
}

// `arguments` as CommandLineToArgvW split the command line; `runtimeArguments`
// as the C runtime gave them to wmain.
int runChildMode(const std::vector<std::string>& arguments, const std::vector<std::string>& runtimeArguments) {
  const std::string& mode = arguments.at(2);
  if (mode == "arguments") {
    for (const auto& argument : arguments) print(hexOf(argument));
    print("--");
    for (const auto& argument : runtimeArguments) print(hexOf(argument));
    return 0;
  }
  if (mode == "exit") {
    ::ExitProcess(static_cast<UINT>(std::stoll(arguments.at(3))));
  }
  if (mode == "write") {
    writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytesOfHex(arguments.at(3)));
    writeAll(::GetStdHandle(STD_ERROR_HANDLE), bytesOfHex(arguments.at(4)));
    return 0;
  }
  if (mode == "flood") {
    int lines = std::stoi(arguments.at(3)), width = std::stoi(arguments.at(4));
    for (int i = 0; i < lines; ++i) print(floodLine(i, width));
    return 0;
  }
  if (mode == "input") {
    // The read runs on a thread of its own, so that an input that stays
    // open is told after the wait instead of holding the child.
    HANDLE reader = ::CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          char c;
          DWORD got = 0;
          const bool read = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr);
          return read && got == 1 ? 1 : 0;
        },
        nullptr, 0, nullptr);
    if (::WaitForSingleObject(reader, static_cast<DWORD>(std::stoul(arguments.at(3)))) != WAIT_OBJECT_0) {
      print("open");
      ::ExitProcess(0);  // the reader still waits in ReadFile
    }
    DWORD gotData = 0;
    ::GetExitCodeThread(reader, &gotData);
    print(gotData ? "data" : "end");
    return 0;
  }
  // A grandchild that holds the same standard streams, for the tests of the
  // child's tree.
  if (mode == "grandchild") {
    std::wstring commandLine = L"\"" + *wideFromUtf8(testBinary()) + L"\" --child sleep 600000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started)) {
      print("cannot start the grandchild: " + std::to_string(::GetLastError()));
      return 2;
    }
    print(std::to_string(started.dwProcessId));
    if (arguments.at(3) == "wait") ::WaitForSingleObject(started.hProcess, INFINITE);
    return 0;
  }
  // A host in small: runs the binary as "sleep 600000" through the process
  // layer, prints its process id, then ends at once with code 3, as on a
  // crash: no destructor runs, and only the system closes its handles.
  if (mode == "tree-then-vanish") {
    auto program = platform::win32::pathFromUtf8(testBinary());
    if (!program) return 2;
    auto spawned = platform::spawn({*program, childArguments({"sleep", "600000"}), {}, {}});
    if (!spawned) {
      print("cannot start the grandchild: " + spawned.error());
      return 2;
    }
    print(std::to_string(spawned->process.id()));
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
  if (mode == "sleep") {
    ::Sleep(static_cast<DWORD>(std::stoul(arguments.at(3))));
    return 0;
  }
  // Says it is running, for a test that must not end a child still starting.
  if (mode == "ready-then-sleep") {
    print("ready");
    ::Sleep(static_cast<DWORD>(std::stoul(arguments.at(3))));
    return 0;
  }
  if (mode == "handle") {
    auto handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::stoll(arguments.at(3))));
    DWORD flags = 0;
    print(::GetHandleInformation(handle, &flags) ? "open" : "closed");
    return 0;
  }
  if (mode == "streams") {
    for (DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
      print(kindOf(::GetStdHandle(stream)));
    return 0;
  }
  if (mode == "console-window") {
    print(::GetConsoleWindow() == nullptr ? "none" : "shown");
    return 0;
  }
  if (mode == "env") {
    auto name = wideFromUtf8(arguments.at(3));
    wchar_t value[32768];
    DWORD length = ::GetEnvironmentVariableW(name->c_str(), value, 32768);
    print(length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? "(unset)" : utf8Or({value, length}, "?"));
    return 0;
  }
  if (mode == "env-count") {
    wchar_t* block = ::GetEnvironmentStringsW();
    int count = 0;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) ++count;
    ::FreeEnvironmentStringsW(block);
    print(std::to_string(count));
    return 0;
  }
  if (mode == "cwd") {
    wchar_t folder[32768];
    DWORD length = ::GetCurrentDirectoryW(32768, folder);
    print(utf8Or({folder, length}, "?"));
    return 0;
  }
  if (mode == "executable-path") {
    auto path = platform::executablePath();
    auto folder = platform::executableFolder();
    print(path ? *path : "error: " + path.error());
    print(folder ? *folder : "error: " + folder.error());
    return 0;
  }
  return 64;
}

}  // namespace

std::string testBinary() {
  auto path = platform::executablePath();
  return path ? *path : std::string();
}

}  // namespace tarnwick::testing

// The test binary's entry (linked with -municode): a child mode, or the tests.
int wmain(int argc, wchar_t** argv) {
  using namespace tarnwick::testing;
  std::vector<std::string> runtimeArguments;
  for (int i = 0; i < argc; ++i) runtimeArguments.push_back(utf8Or(argv[i], "(not unicode)"));
  if (argc >= 3 && std::wstring_view(argv[1]) == L"--child") {
    int code = runChildMode(splitCommandLine(), runtimeArguments);
    std::fflush(stdout);
    return code;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
