/*
 * Lets the test binary serve as its own child program. A static initialiser reads the process's
 * command line from /proc and, when the flag and a mode are there, runs that mode and ends the
 * process with the mode's exit code. The code that builds such a command line sits beside it, so
 * both sides must keep the same flag and argument order.
 */
#include "load_child.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarnwick::testing {
namespace {

std::vector<std::string> ownCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string current;
  // A NUL ends each argument, so an empty argument still becomes an entry of its own.
  for (char c : all) {
    if (c == '\0') {
      arguments.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  return arguments;
}

bool writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int runChildMode(const std::vector<std::string>& arguments) {
  const std::string& mode = arguments.at(2);
  if (mode == "lines") {
    int count = std::stoi(arguments.at(3)), width = std::stoi(arguments.at(4));
    for (int i = 0; i < count; ++i) {
      std::string line = loadChildLine(i, width) + "\n";
      if (!writeAll(line.data(), line.size())) return 2;
    }
    // Comes after the last successful write: a failed one returns 2 above and leaves no file
    // behind.
    std::ofstream(arguments.at(5)) << "done";
    return 0;
  }
  if (mode == "blob") {
    long long remaining = std::stoll(arguments.at(3));
    const std::string chunk(1 << 16, 'x');
    while (remaining > 0) {
      // The last piece may be shorter: 150000 bytes go out as 65536, 65536 and 18928.
      auto size = static_cast<std::size_t>(std::min<long long>(remaining, static_cast<long long>(chunk.size())));
      if (!writeAll(chunk.data(), size)) return 2;
      remaining -= static_cast<long long>(size);
    }
    return 0;
  }
  if (mode == "sleep") {
    ::sleep(600);
    return 0;
  }
  return 64;
}

// Runs before main: a child never reaches the test runner.
[[maybe_unused]] const bool kRanAsChild = [] {
  auto arguments = ownCommandLine();
  if (arguments.size() >= 3 && arguments[1] == "--load-child") {
    int code = runChildMode(arguments);
    std::fflush(stdout);
    // Skips static destructors and exit handlers, as main has not run; stdout is therefore flushed
    // by hand first.
    std::_Exit(code);
  }
  return false;
}();

}  // namespace

std::string loadTestBinary() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::vector<std::string> loadChildArguments(std::vector<std::string> modeAndArguments) {
  modeAndArguments.insert(modeAndArguments.begin(), "--load-child");
  return modeAndArguments;
}

std::string loadChildLine(int index, int width) {
  std::string line = "line " + std::to_string(index) + " ";
  line.resize(static_cast<std::size_t>(width), 'y');
  return line;
}

}  // namespace tarnwick::testing
