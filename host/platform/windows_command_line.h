// The command line of a Windows process: one string that the child splits
// into its arguments. Portable, so that its rules are tested everywhere.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

// `program` in double quotes, then each argument after one space, quoted so
// that CommandLineToArgvW gives every argument back unchanged.
std::string buildWindowsCommandLine(std::string_view program, std::span<const std::string> arguments);

// Appends one argument in the form CommandLineToArgvW reads back unchanged.
void appendWindowsArgument(std::string& commandLine, std::string_view argument);

// Splits a command line by the documented CommandLineToArgvW rules: the
// program name first (up to the closing quote, or to the first blank), then
// the arguments with their backslash and quote rules. (Two quotes in a row
// inside quotes, which the builder never writes, are read as two quotes.)
std::vector<std::string> parseWindowsCommandLine(std::string_view commandLine);

}  // namespace tarnwick::platform
