// The child program on POSIX systems: it takes over before main(). POSIX and
// portable C++ may live here.
#include "test_child.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace tarnwick::testing {
namespace {

std::vector<std::string> ownCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string current;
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

std::vector<int> openDescriptors() {
  std::vector<int> descriptors;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return descriptors;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != dirfd(folder)) descriptors.push_back(fd);
  }
  closedir(folder);
  return descriptors;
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
  if (mode == "list-fds") {
    for (int fd : openDescriptors()) std::printf("%d\n", fd);
    return 0;
  }
  if (mode == "flood") {
    int lines = std::stoi(arguments.at(3)), width = std::stoi(arguments.at(4));
    for (int i = 0; i < lines; ++i) {
      std::string line = floodLine(i, width) + "\n";
      if (!writeAll(line.data(), line.size())) return 2;
    }
    if (arguments.size() > 5) std::ofstream(arguments[5]) << "done";
    return 0;
  }
  if (mode == "blob") {
    long long remaining = std::stoll(arguments.at(3));
    const std::string chunk(1 << 16, 'x');
    while (remaining > 0) {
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
  if (mode == "input") {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, std::stoi(arguments.at(3)));
    char byte;
    if (ready <= 0) {
      std::printf("open\n");
    } else {
      std::printf("%s\n", ::read(STDIN_FILENO, &byte, 1) == 0 ? "end" : "data");
    }
    return 0;
  }
  if (mode == "sigpipe-ignored") {
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    std::printf("%s\n", current.sa_handler == SIG_IGN ? "yes" : "no");
    return 0;
  }
  return 64;
}

// Runs before main: a child never reaches the test runner.
[[maybe_unused]] const bool kRanAsChild = [] {
  auto arguments = ownCommandLine();
  if (arguments.size() >= 3 && arguments[1] == "--child") {
    int code = runChildMode(arguments);
    std::fflush(stdout);
    std::_Exit(code);
  }
  return false;
}();

}  // namespace

// Beside the child modes, so that a binary that starts itself links them.
std::string testBinary() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

int openDescriptorCount() { return static_cast<int>(openDescriptors().size()); }

std::string describeOpenDescriptors() {
  std::string description;
  for (int fd : openDescriptors()) {
    std::error_code error;
    auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    description += std::to_string(fd) + " -> " + (error ? "?" : target.string()) + "\n";
  }
  return description;
}

bool awaitEnded(long pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The state follows the command name, which is in parentheses and may
    // hold spaces; the file is gone once the process has been reaped.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return true;
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool awaitBlockedIn(const std::filesystem::path& procEntry, long number, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The first field is the number of the system call the task is blocked
    // in, or "running"; the file is gone or empty once the task has ended.
    std::ifstream file(procEntry / "syscall");
    std::string first;
    if (!(file >> first)) return false;
    if (first == std::to_string(number)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace tarnwick::testing
