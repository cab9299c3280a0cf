#include "platform/windows_command_line.h"

namespace tarnwick::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void appendWindowsArgument(std::string& commandLine, std::string_view argument) {
  // Empty, or holding a blank: enclosed in quotes, else it would vanish or split.
  const bool enclose = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  if (enclose) commandLine += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;  // held back: their meaning depends on what follows
      continue;
    }
    if (c == '"') {
      // 2n+1 backslashes before a quote read back as n backslashes and a
      // literal quote: double the run, then escape the quote.
      commandLine.append(backslashes * 2 + 1, '\\');
    } else {
      // Backslashes before anything else are literal.
      commandLine.append(backslashes, '\\');
    }
    backslashes = 0;
    commandLine += c;
  }
  if (enclose) {
    // 2n backslashes before the closing quote read back as n, and the quote
    // still closes the argument.
    commandLine.append(backslashes * 2, '\\');
    commandLine += '"';
  } else {
    commandLine.append(backslashes, '\\');  // nothing follows: literal
  }
}

std::string buildWindowsCommandLine(std::string_view program, std::span<const std::string> arguments) {
  std::string commandLine = "\"" + std::string(program) + "\"";
  for (const auto& argument : arguments) {
    commandLine += ' ';
    appendWindowsArgument(commandLine, argument);
  }
  return commandLine;
}

std::vector<std::string> parseWindowsCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t at = 0;

  // The program name: quotes only group, backslashes are plain characters.
  std::string program;
  if (at < line.size() && line[at] == '"') {
    for (++at; at < line.size() && line[at] != '"'; ++at) program += line[at];
    if (at < line.size()) ++at;  // the closing quote
  } else {
    for (; at < line.size() && !isBlank(line[at]); ++at) program += line[at];
  }
  arguments.push_back(std::move(program));

  for (;;) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at >= line.size()) break;

    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !isBlank(line[at]))) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == '"') {
        // Before a quote each pair of backslashes gives one; an odd one left
        // over makes the quote literal.
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1)
          argument += '"';
        else
          quoted = !quoted;
        ++at;
      } else {
        argument.append(backslashes, '\\');  // not before a quote: literal
        if (at < line.size() && (quoted || !isBlank(line[at]))) argument += line[at++];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace tarnwick::platform
