// A test binary that links this file doubles as the child program of its
// process tests: started as `<binary> --child <mode> [arguments]` it does the
// mode's work and exits before any test runs.
//   list-fds                   prints each open descriptor number, one per line
//   flood <lines> <n> [done]   prints <lines> numbered lines of <n> bytes each,
//                              then writes "done" to the file <done>
//   blob <bytes>               writes <bytes> bytes without a line break
//   sleep                      sleeps for ten minutes
//   sigpipe-ignored            prints "yes" when SIGPIPE is ignored, else "no"
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

// The path of the running test binary.
std::filesystem::path testBinary();

// The arguments that start the test binary in a child mode.
std::vector<std::string> childArguments(std::vector<std::string> modeAndArguments);

// The numbered line `index` of a flood of lines `width` bytes wide.
std::string floodLine(int index, int width);

// The number of descriptors the test process has open.
int openDescriptorCount();
// Each open descriptor with what it refers to, for a failure message.
std::string describeOpenDescriptors();

// The number of threads the test process has.
int threadCount();
// Waits until the test process has `count` threads (or fewer); false after
// `limit` (a hang guard, not a timing requirement).
bool awaitThreadCount(int count, std::chrono::seconds limit = std::chrono::seconds(20));

// Waits until the thread or process behind `procEntry` ("/proc/<pid>" or
// "/proc/self/task/<tid>") is blocked in the system call `number`; false
// after `limit` (a hang guard, not a timing requirement) or when it has ended.
bool awaitBlockedIn(const std::filesystem::path& procEntry, long number,
                    std::chrono::seconds limit = std::chrono::seconds(20));

}  // namespace tarnwick::testing
