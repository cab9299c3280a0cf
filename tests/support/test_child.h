// A test binary that uses these functions doubles as the child program of its
// process tests: started as `<binary> --child <mode> [arguments]` it does the
// mode's work and exits before any test runs. One source per platform
// (test_child_posix.cpp, test_child_win32.cpp) holds the modes; the helpers
// that merely make or read their text are portable (test_child.cpp).
//
// On POSIX systems the child takes over before main(), so the binary links
// GoogleTest's own main:
//   list-fds                   prints each open descriptor number, one per line
//   flood <lines> <n> [done]   prints <lines> numbered lines of <n> bytes each,
//                              then writes "done" to the file <done>
//   blob <bytes>               writes <bytes> bytes without a line break
//   sleep                      sleeps for ten minutes
//   input <ms>                 prints "end" when standard input is at its end
//                              within <ms>, "data" when it holds bytes, else
//                              "open"
//   sigpipe-ignored            prints "yes" when SIGPIPE is ignored, else "no"
//
// On Windows the binary's entry is the child's wmain (link with -municode and
// GoogleTest without its main), which runs the tests when started without a
// mode. Results are printed, not returned, where a caller outside Wine reads
// them: Wine cuts a process's exit status to 8 bits on its way out to the
// Unix side.
//   arguments             each argument as CommandLineToArgvW splits the
//                         command line, then as the C runtime's wide argv
//                         gave it, one hex-encoded UTF-8 argument a line
//   exit <code>           ends with that exit code (decimal, 32 bits)
//   write <out> <err>     writes the hex-decoded bytes to standard output
//                         and standard error, then ends
//   flood <lines> <n>     prints <lines> numbered lines of <n> bytes each
//   tree-then-vanish      starts the binary as "sleep 600000" through the
//                         process layer, prints its process id, then ends
//                         at once with code 3, running no destructor
//   sleep <ms>            sleeps, then ends
//   ready-then-sleep <ms> prints "ready", sleeps, then ends
//   input <ms>            prints "end" when standard input is at its end
//                         within <ms>, "data" when it holds bytes, else "open"
//   grandchild <then>     starts the binary again as "sleep 600000" with the
//                         same standard streams, prints its process id, then
//                         ends at once (<then> "exit") or waits for it
//                         ("wait")
//   handle <value>        prints "open" when the handle value names an open
//                         handle in the child, else "closed"
//   streams               prints for standard input, output and error
//                         whether each is a pipe ("pipe"), a character
//                         device ("char") or something else ("other")
//   console-window        prints "none" when the child has no console window
//   env <name>            prints the variable's value, or "(unset)"
//   env-count             prints how many variables the child has
//   cwd                   prints the child's current folder
//   executable-path       prints platform::executablePath() and
//                         executableFolder(), one a line
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

// The path of the running test binary (UTF-8).
std::string testBinary();

// The arguments that start the test binary in a child mode.
std::vector<std::string> childArguments(std::vector<std::string> modeAndArguments);

// The numbered line `index` of a flood of lines `width` bytes wide.
std::string floodLine(int index, int width);

// Hex coding of bytes, for arguments and lines that must pass unchanged.
std::string hexOf(std::string_view bytes);
std::string bytesOfHex(std::string_view hex);

#ifndef _WIN32
// The number of descriptors the test process has open.
int openDescriptorCount();
// Each open descriptor with what it refers to, for a failure message.
std::string describeOpenDescriptors();

// Waits until the process has ended (a zombie that its parent has not yet
// reaped has ended too); false after `limit` (a hang guard).
bool awaitEnded(long pid, std::chrono::seconds limit = std::chrono::seconds(20));

// Waits until the thread or process behind `procEntry` ("/proc/<pid>" or
// "/proc/self/task/<tid>") is blocked in the system call `number`; false
// after `limit` (a hang guard, not a timing requirement) or when it has ended.
bool awaitBlockedIn(const std::filesystem::path& procEntry, long number,
                    std::chrono::seconds limit = std::chrono::seconds(20));
#endif

}  // namespace tarnwick::testing
