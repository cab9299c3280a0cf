// A stand-in for Windows PowerShell (built as powershell.exe), for tests
// that run commands on Wine, whose own PowerShell runs none. Like Windows
// PowerShell 5.1 started with -Command, it reads its standard input to the
// end before it exits, so a host that leaves that input open waits forever.
//
//   TARNWICK_POWERSHELL_JOURNAL  file that one JSON line per run is appended
//                                to; without it nothing is journaled:
//     {"args":[...],"beganMs":<ms>,"endedMs":<ms>}
// `args` is the argument list after the program's own name, as
// CommandLineToArgvW splits the command line; the times are milliseconds
// since 1970 (with six decimals), taken around the whole of the work. The
// exit code is always 0.
//
//   TARNWICK_POWERSHELL_HOLD     a file: while it exists, each run waits
//                                once it has read its input, as a long
//                                command would
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Milliseconds since 1970 as "<ms>.<ns within the ms, 6 digits>".
std::string epochMilliseconds() {
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const unsigned long long sinceEpoch = ticks - 116444736000000000ULL;  // 100 ns ticks from 1601 to 1970
  char text[48];
  std::snprintf(text, sizeof text, "%llu.%06llu", sinceEpoch / 10000, (sinceEpoch % 10000) * 100);
  return text;
}

void readInputToItsEnd() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
}

std::string utf8Of(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string argumentsAsJson() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::string list = "[";
  for (int i = 1; i < count; ++i) list += (i > 1 ? "," : "") + jsonString(utf8Of(arguments[i]));
  ::LocalFree(arguments);
  return list + "]";
}

// One write of the whole line to the end of the file, so that the lines of
// runs that overlap do not mix.
void appendToJournal(const std::string& line) {
  wchar_t journal[32768];
  const DWORD length = ::GetEnvironmentVariableW(L"TARNWICK_POWERSHELL_JOURNAL", journal, 32768);
  if (length == 0 || length >= 32768) return;
  const HANDLE file = ::CreateFileW(journal, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
}

void waitWhileHeld() {
  wchar_t hold[32768];
  const DWORD length = ::GetEnvironmentVariableW(L"TARNWICK_POWERSHELL_HOLD", hold, 32768);
  if (length == 0 || length >= 32768) return;
  while (::GetFileAttributesW(hold) != INVALID_FILE_ATTRIBUTES) ::Sleep(50);
}

}  // namespace

int main() {
  const std::string began = epochMilliseconds();
  readInputToItsEnd();
  waitWhileHeld();
  const std::string arguments = argumentsAsJson();
  const std::string ended = epochMilliseconds();
  appendToJournal("{\"args\":" + arguments + ",\"beganMs\":" + began + ",\"endedMs\":" + ended + "}\n");
  return 0;
}
