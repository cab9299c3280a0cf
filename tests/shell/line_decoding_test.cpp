// Lines and their decoding, as the page receives them: one table from the
// bytes a child writes to the events they become.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/shell/encoding_labels.h"
#include "services/shell/line_reader.h"
#include "services/shell/output_decoder.h"
#include "services/shell/output_events.h"

namespace tarnwick::services::shell {
namespace {

using namespace std::string_literals;

// Serves each write of the child as one or more reads, each no larger than
// the reader's buffer; optionally fails after the last write.
class ScriptedStream {
 public:
  ScriptedStream(std::vector<std::string> writes, bool failAtEnd) : writes_(std::move(writes)), failAtEnd_(failAtEnd) {}

  // Gives the bytes copied, zero at the end of the script, or the scripted failure. One read never
  // spans two writes, so a case decides where the reader's data breaks off. Used-up and empty
  // writes are skipped first, since a zero count would be taken for the end.
  Result<std::size_t> read(std::span<char> into) {
    // Counts the reads that meet the end or fail as well, which the LineReaderTest relies on.
    ++reads_;
    while (next_ < writes_.size() && offset_ == writes_[next_].size()) ++next_, offset_ = 0;
    if (next_ == writes_.size()) {
      if (failAtEnd_) return fail("Input/output error (os error 5)");
      return std::size_t{0};
    }
    const std::string& write = writes_[next_];
    // A write larger than the buffer is spread over several reads: 20006 bytes into 8192 at a time
    // come as 8192, 8192 and 3622.
    std::size_t count = std::min(into.size(), write.size() - offset_);
    std::copy_n(write.data() + offset_, count, into.data());
    offset_ += count;
    return count;
  }
  int reads() const { return reads_; }

 private:
  std::vector<std::string> writes_;
  bool failAtEnd_;
  std::size_t next_ = 0, offset_ = 0;
  int reads_ = 0;
};

// A console whose code page decodes nothing: the table holds on every system.
std::optional<std::string> noConsoleText(std::string_view) { return std::nullopt; }

// "Stdout:<payload>" or "Error:<text>" for each event.
std::vector<std::string> eventsFor(ScriptedStream& stream, const std::optional<std::string>& label,
                                   ConsoleTextDecoder consoleText = noConsoleText) {
  // Holds the stream by reference, so the stream must outlive the reader.
  LineReader lines([&stream](std::span<char> into) { return stream.read(into); });
  auto decoder = OutputDecoder::forLabel(label, consoleText);
  // The label must be one that forLabel() accepts, for the decoder is dereferenced below.
  EXPECT_TRUE(decoder.ok()) << decoder.error();
  std::vector<std::string> events;
  sendOutputEvents(lines, *decoder, "Stdout", [&](Json event) {
    // Both kinds of event carry their text as a string under "payload", so one line flattens
    // either.
    events.push_back(event["event"].get<std::string>() + ":" + event["payload"].get<std::string>());
  });
  return events;
}

// One row of the table. Each element of `writes` reaches the reader separately, and an empty
// `encoding` stands for a request that names none. `failAtEnd` comes last with a default, so that
// rows without a read failure can leave it out.
struct LineCase {
  const char* name;
  std::vector<std::string> writes;
  std::optional<std::string> encoding;
  std::vector<std::string> expected;
  bool failAtEnd = false;

  // GoogleTest finds this by its name and prints the case's name in messages instead of the
  // object's raw bytes.
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

// Longer than two fills of the 8192-byte buffer (16384), so the line has to be gathered over at
// least three reads.
const std::string kLongLine(20000, 'z');
// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";
// "é" split across the reader's 8192-byte buffer.
const std::string kAcrossBuffer = std::string(8191, 'a') + "\xC3\xA9";

// Without an encoding, a malformed line becomes an "Error" and the lines after it still arrive;
// with one, bad bytes are replaced within the line. An index in an error counts bytes from the
// start of its line: in "d\x82j" the bad byte is at 1. A sequence that the line's end cuts off is
// "incomplete", while one followed by a wrong byte, even the CR before the LF, is "invalid". Texts
// with NUL bytes need the `s` suffix, or they would end at the first NUL. The strings used here
// must stay defined above, as initialisation follows their order.
const LineCase kLineCases[] = {
    {"CrLfKeepsTheCr", {"a\r\nb\r\n"}, {}, {"Stdout:a\r", "Stdout:b\r"}},
    {"LoneCrEndsALineWhenNoLfIsBuffered", {"x\ry"}, {}, {"Stdout:x\r", "Stdout:y"}},
    {"CrBeforeALfInTheSameReadStaysInTheLine", {"x\ry\n"}, {}, {"Stdout:x\ry"}},
    {"CrAndLfInSeparateWrites", {"x\r", "y\n"}, {}, {"Stdout:x\r", "Stdout:y"}},
    {"LineSplitOverWritesIsJoined", {"hel", "lo", " world\n"}, {}, {"Stdout:hello world"}},
    {"LastLineWithoutEnding", {"one\ntwo"}, {}, {"Stdout:one", "Stdout:two"}},
    {"EmptyLinesAreLines", {"\n\n"}, {}, {"Stdout:", "Stdout:"}},
    {"OnlyOneLfIsRemoved", {"a\n\n"}, {}, {"Stdout:a", "Stdout:"}},
    {"NoOutputNoEvents", {}, {}, {}},
    {"LineLongerThanTheBufferArrivesWhole", {kLongLine + "\n" + "next\n"}, {}, {"Stdout:" + kLongLine, "Stdout:next"}},
    {"SequenceAcrossTheBufferEdge", {kAcrossBuffer + "\n"}, {}, {"Stdout:" + kAcrossBuffer}},
    {"BadByteIsAnErrorInPlaceOfItsLine",
     {"ok\nd\x82j\nafter\n"},
     {},
     {"Stdout:ok", "Error:invalid utf-8 sequence of 1 bytes from index 1", "Stdout:after"}},
    {"SequenceCutAtTheEndOfTheLine",
     {"abc\xE2\x82\n"},
     {},
     {"Error:incomplete utf-8 byte sequence from index 3"}},
    {"FourByteSequenceCutAtTheEndOfTheLineThenAGoodLine",
     {"ok\xF0\x9F\x94\nnext\n"},
     {},
     {"Error:incomplete utf-8 byte sequence from index 2", "Stdout:next"}},
    {"LeadByteAloneAtTheEndOfTheLastLine",
     {"ok\n\xC3"},
     {},
     {"Stdout:ok", "Error:incomplete utf-8 byte sequence from index 0"}},
    {"CutSequenceBeforeACrIsInvalidNotIncomplete",
     {"caf\xC3\r\n"},
     {},
     {"Error:invalid utf-8 sequence of 1 bytes from index 3"}},
    {"SequenceCutBeforeItsLastByteByTheLineEnd",
     {"x\xE2\x82\n\xAC\n"},
     {},
     {"Error:incomplete utf-8 byte sequence from index 1", "Error:invalid utf-8 sequence of 1 bytes from index 0"}},
    {"OverlongSurrogateAndAboveTheLastCodePoint",
     {"a\xE0\x9F\xBF\nb\xED\xBF\xBF\nc\xF4\x90\x80\x80\nd\xF4\x8F\xBF\xBF\n"},
     {},
     {"Error:invalid utf-8 sequence of 1 bytes from index 1", "Error:invalid utf-8 sequence of 1 bytes from index 1",
      "Error:invalid utf-8 sequence of 1 bytes from index 1", "Stdout:d\xF4\x8F\xBF\xBF"}},
    {"FailedReadIsReportedAndEndsTheStream",
     {"done\npartial"},
     {},
     {"Stdout:done", "Error:Input/output error (os error 5)"},
     true},
    {"Windows1252", {"caf\xE9 \x80\n"}, "windows-1252", {"Stdout:caf\xC3\xA9 \xE2\x82\xAC"}},
    {"Windows1252UndefinedByteIsItsControl", {"a\x81z\n"}, "windows-1252", {"Stdout:a\xC2\x81z"}},
    {"Latin1IsWindows1252", {"\xE9\n"}, "latin1", {"Stdout:\xC3\xA9"}},
    {"Utf16LeDropsItsBom", {"\xFF\xFEh\0i\0"s}, "utf-16le", {"Stdout:hi"}},
    {"Utf16LeOddByteIsReplaced", {"h\0i"s}, "UTF-16LE", {"Stdout:h" + kReplacement}},
    {"Utf16BeDropsItsBom", {"\xFE\xFF\0h\0i"s}, "utf-16be", {"Stdout:hi"}},
    {"Utf8LabelDropsTheBomAndReplaces", {"\xEF\xBB\xBFok\x82\n"}, "utf-8", {"Stdout:ok" + kReplacement}},
    {"BomOnlyAtTheStartOfTheLine", {"a\xEF\xBB\xBF\n"}, " UTF8 ", {"Stdout:a\xEF\xBB\xBF"}},
    {"ShiftJis", {"\x82\xA0\n"}, "shift_jis", {"Stdout:\xE3\x81\x82"}},
    {"ReplacementEncoding", {"abc\n\n"}, "iso-2022-kr", {"Stdout:" + kReplacement, "Stdout:"}},
};

// Has no state of its own: each row gets a fresh stream, reader and decoder.
class LineDecoding : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineDecoding, GivesTheEventsThePageExpects) {
  const LineCase& c = GetParam();
  ScriptedStream stream(c.writes, c.failAtEnd);
  EXPECT_EQ(eventsFor(stream, c.encoding), c.expected);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, LineDecoding, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an encoding, a line that is not UTF-8 is taken as text of the
// console's code page when it is that; else it stays an "Error".
TEST(LineDecodingTest, ALineThatIsNotUtf8IsTriedAsConsoleText) {
  struct Case {
    const char* name;
    ConsoleTextDecoder consoleText;
    std::vector<std::string> expected;
  };
  // The first decoder returns fixed text whatever it is given. "ok" arriving unchanged shows that
  // valid UTF-8 is not replaced by console text, and the fixed text shows that the bad line was.
  const Case cases[] = {
      {"ConsoleText", [](std::string_view) -> std::optional<std::string> { return "console text"; },
       {"Stdout:ok", "Stdout:console text"}},
      {"NeitherWay", noConsoleText, {"Stdout:ok", "Error:invalid utf-8 sequence of 1 bytes from index 1"}},
  };
  for (const Case& c : cases) {
    ScriptedStream stream({"ok\nd\x82j\n"}, false);
    // No label is given on purpose: the fallback to console text belongs to that case.
    EXPECT_EQ(eventsFor(stream, std::nullopt, c.consoleText), c.expected) << c.name;
  }
}

TEST(LineReaderTest, ReadsNoFurtherAfterTheEndOrAFailure) {
  for (bool failAtEnd : {false, true}) {
    ScriptedStream stream({"a\n"}, failAtEnd);
    eventsFor(stream, std::nullopt);
    // One read delivers "a\n" and the second meets the end or the failure; a reader that asked
    // again would make it three.
    EXPECT_EQ(stream.reads(), 2) << "failAtEnd " << failAtEnd;
  }
}

TEST(EncodingLabelTest, MatchesLabelsWithoutCaseOrSurroundingWhiteSpace) {
  EXPECT_EQ(encodingForLabel("windows-1252"), "windows-1252");
  // Tabs, blanks and line breaks around the label are dropped, and an alias gives the name of the
  // encoding it stands for.
  EXPECT_EQ(encodingForLabel("\t Latin1\n"), "windows-1252");
  EXPECT_EQ(encodingForLabel("UTF-16"), "UTF-16LE");
  EXPECT_EQ(encodingForLabel("cp850"), std::nullopt);
  // White space inside a label is not dropped, so this does not match "utf8".
  EXPECT_EQ(encodingForLabel("utf 8"), std::nullopt);
  EXPECT_EQ(encodingForLabel(""), std::nullopt);
}

TEST(EncodingLabelTest, UnknownLabelIsRefusedWithTheLabelAsSent) {
  auto decoder = OutputDecoder::forLabel(std::string(" Klingon "));
  ASSERT_FALSE(decoder.ok());
  // The two blanks are meant: one ends the message's own words, the other belongs to the label,
  // whose trailing blank is kept too.
  EXPECT_EQ(decoder.error(), "unknown encoding  Klingon ");
}

}  // namespace
}  // namespace tarnwick::services::shell
