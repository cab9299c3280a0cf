// The Windows test binary doubles as the child program of the process tests:
// started as `<binary> --child <mode> [arguments]` it does the mode's work,
// prints what it found and exits before any test runs. Results are printed,
// not returned, where a caller outside Wine reads them: Wine cuts a
// process's exit status to 8 bits on its way out to the Unix side.
//   arguments             each argument as CommandLineToArgvW splits the
//                         command line, then as the C runtime's wide argv
//                         gave it, one hex-encoded UTF-8 argument a line
//   exit <code>           ends with that exit code (decimal, 32 bits)
//   write <out> <err>     writes the hex-decoded bytes to standard output
//                         and standard error, then ends
//   flood <lines> <n>     prints <lines> numbered lines of <n> bytes each
//   echo-line             reads one line from standard input, prints "got "
//                         and the line
//   sleep <ms>            sleeps, then ends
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

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

// The path of the running test binary (UTF-8).
std::string testBinary();

// The arguments that start the test binary in a child mode.
std::vector<std::string> childArguments(std::vector<std::string> modeAndArguments);

// Hex coding of bytes, for arguments and lines that must pass unchanged.
std::string hexOf(std::string_view bytes);
std::string bytesOfHex(std::string_view hex);

// The numbered line `index` of a flood of lines `width` bytes wide.
std::string floodLine(int index, int width);

// Whether this runs under Wine (ntdll exports wine_get_version).
bool underWine();

}  // namespace tarnwick::testing
