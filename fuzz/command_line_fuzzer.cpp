// The Windows command line: the builder against the parser of the rule that
// CommandLineToArgvW follows. The input is the program and its arguments,
// separated by NUL bytes (a Windows argument holds none; nor does a program
// path hold a double quote, so those are dropped from the program).
//
// Invariants: parsing what the builder wrote gives the program and every
// argument back unchanged; one argument appended alone reads back alone;
// parsing any text at all is safe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/windows_command_line.h"

using namespace tarnwick::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)parseWindowsCommandLine(input);

  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = input.find('\0', start);
    parts.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string program = parts.front();
  std::erase(program, '"');
  std::vector<std::string> arguments(parts.begin() + 1, parts.end());

  const std::string line = buildWindowsCommandLine(program, arguments);
  std::vector<std::string> expected{program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  FUZZ_CHECK(parseWindowsCommandLine(line) == expected);

  for (const std::string& argument : arguments) {
    std::string alone = "tool.exe ";
    appendWindowsArgument(alone, argument);
    FUZZ_CHECK(parseWindowsCommandLine(alone) == (std::vector<std::string>{"tool.exe", argument}));
  }
  return 0;
}
