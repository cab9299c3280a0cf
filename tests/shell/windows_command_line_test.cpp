/*
 * Checks the builder that quotes arguments into one Windows command line and the parser that
 * splits such a line again. The table pins down the exact text the builder writes and also parses
 * it back. The harder lists check only the round trip, and the last test feeds the parser lines
 * written by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_command_line.h"

namespace tarnwick::platform {
namespace {

const std::string kPowerShell = R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)";
const std::string kRegImport = R"(reg import "C:\Users\x\AppData\Local\com.tarnwick.application\x.reg")";

struct QuotingCase {
  const char* name;
  std::vector<std::string> arguments;
  // Begins with the space that separates the first argument from the program.
  std::string commandLine;  // what the builder writes after the program

  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
  // struct's raw bytes.
  friend void PrintTo(const QuotingCase& c, std::ostream* out) { *out << c.name; }
};

const QuotingCase kQuotingCases[] = {
    {"RegistryImport", {"-Command", kRegImport},
     R"( -Command "reg import \"C:\Users\x\AppData\Local\com.tarnwick.application\x.reg\"")"},
    {"PlainWordsStayBare", {"a", "b"}, " a b"},
    {"EmptyArgument", {""}, R"( "")"},
    {"SpaceEncloses", {"a b"}, R"( "a b")"},
    {"TabEncloses", {"a\tb"}, " \"a\tb\""},
    {"QuoteIsEscaped", {R"(say"hi")"}, R"( say\"hi\")"},
    {"BackslashesBeforeAQuoteAreDoubled", {R"(a\\"b)"}, R"( a\\\\\"b)"},
    {"BackslashesElsewhereStay", {R"(C:\dir\file)"}, R"( C:\dir\file)"},
    {"TrailingBackslashOfABareArgumentStays", {R"(C:\dir\)"}, R"( C:\dir\)"},
    {"TrailingBackslashesBeforeTheClosingQuoteAreDoubled", {R"(C:\my dir\\)"}, R"( "C:\my dir\\\\")"},
};

class WindowsQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(WindowsQuoting, WritesTheArgumentsSoTheyParseBackUnchanged) {
  const QuotingCase& c = GetParam();
  std::string line = buildWindowsCommandLine(kPowerShell, c.arguments);
  // The program is expected in quotes although its path has no space.
  EXPECT_EQ(line, "\"" + kPowerShell + "\"" + c.commandLine);

  std::vector<std::string> expected{kPowerShell};
  expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
  EXPECT_EQ(parseWindowsCommandLine(line), expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, WindowsQuoting, ::testing::ValuesIn(kQuotingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsCommandLineTest, ArgumentsThatAreHardToQuoteRoundTrip) {
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"", "", ""},
      {"\"", "\\", "\\\"", "\"\\", "\\\\\"\"\\\\"},
      {" ", "\t", " \"", "\\ ", "a\\ \\"},
      {"-Command", "Write-Output \"a b\"; exit 3", "C:\\Program Files\\"},
      {"\"\"", "a\"\"b", "\"a b\"", "\" \"\" \""},
      {"unicode \xC3\xA9\xE2\x82\xAC", "line\nbreak"},
  };
  for (const auto& arguments : lists) {
    // The program's path holds a space, so it comes back as one element only if it was quoted.
    std::vector<std::string> expected{"C:\\x y\\p.exe"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(parseWindowsCommandLine(buildWindowsCommandLine("C:\\x y\\p.exe", arguments)), expected);
  }
}

// The parser itself, against the documented rules, so that a round trip
// through two mistaken halves cannot pass.
TEST(WindowsCommandLineTest, ParserFollowsTheDocumentedRules) {
  struct Case {
    std::string line;
    std::vector<std::string> expected;
  };
  // After the program name, the count of backslashes before a quote decides: three give one
  // backslash and a literal quote, four give two backslashes and a quote that opens or closes a
  // quoted part. Without a quote after them, all three in a\\\b stay.
  const Case cases[] = {
      {R"("a b\" c)", {R"(a b\)", "c"}},  // the program name: no backslash rules
      {R"(p a\\\b)", {"p", R"(a\\\b)"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
      {R"(p "ab"c d)", {"p", "abc", "d"}},
      {"p \t a\t\tb ", {"p", "a", "b"}},
      {R"(p "" "")", {"p", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWindowsCommandLine(c.line), c.expected) << c.line;
}

}  // namespace
}  // namespace tarnwick::platform
