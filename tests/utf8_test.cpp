#include <gtest/gtest.h>

#include "text/utf8.h"

namespace tarnwick::text {
namespace {

// The bytes with those outside printable ASCII as \xNN, for a failure's message.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      const char* digits = "0123456789ABCDEF";
      out += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    }
  }
  return out;
}

TEST(Utf8, FaultMessagesNameLengthAndIndex) {
  const char* const kBadLeadAtOne = "invalid utf-8 sequence of 1 bytes from index 1";
  struct Case {
    std::string bytes;
    const char* message;  // nullptr: valid
  } cases[] = {
      {"plain ascii", nullptr},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5", nullptr},
      {"caf\x82", "invalid utf-8 sequence of 1 bytes from index 3"},  // an e with acute accent in code page 850
      {"ab\xC3", "incomplete utf-8 byte sequence from index 2"},
      {"\xE2\x82", "incomplete utf-8 byte sequence from index 0"},
      {"x\xE2\x82y", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x94z", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      // Every boundary of the table of well-formed byte sequences (the Unicode
      // standard's Table 3-7), for each length: the first and last value of
      // each row and the bytes just outside each range of each position, after
      // an "a" so that the fault is at index 1.
      // One byte: 00..7F.
      {std::string("a\0", 2), nullptr},  // U+0000
      {"a\x7F", nullptr},  // U+007F
      {"a\x80", kBadLeadAtOne},  // a continuation byte alone
      {"a\xBF", kBadLeadAtOne},  // the last continuation byte alone
      // Two bytes: C2..DF 80..BF. C0 and C1 could only be overlong.
      {"a\xC2\x80", nullptr},  // U+0080
      {"a\xDF\xBF", nullptr},  // U+07FF
      {"a\xC0\x80", kBadLeadAtOne},  // overlong U+0000
      {"a\xC1\xBF", kBadLeadAtOne},  // overlong U+007F
      {"a\xC2\x7F", kBadLeadAtOne},  // second byte below its range
      {"a\xDF\xC0", kBadLeadAtOne},  // second byte above its range
      // Three bytes: E0 A0..BF, E1..EC 80..BF, ED 80..9F, EE..EF 80..BF.
      {"a\xE0\xA0\x80", nullptr},  // U+0800
      {"a\xE0\xBF\xBF", nullptr},  // U+0FFF
      {"a\xE0\x9F\xBF", kBadLeadAtOne},  // overlong U+07FF
      {"a\xE0\x80\x80", kBadLeadAtOne},  // overlong U+0000
      {"a\xE1\x80\x80", nullptr},  // U+1000
      {"a\xEC\xBF\xBF", nullptr},  // U+CFFF
      {"a\xE1\x7F\x80", kBadLeadAtOne},  // second byte below its range
      {"a\xEC\xC0\x80", kBadLeadAtOne},  // second byte above its range
      {"a\xED\x80\x80", nullptr},  // U+D000
      {"a\xED\x9F\xBF", nullptr},  // U+D7FF
      {"a\xED\xA0\x80", kBadLeadAtOne},  // the first surrogate, U+D800
      {"a\xED\xBF\xBF", kBadLeadAtOne},  // the last surrogate, U+DFFF
      {"a\xEE\x80\x80", nullptr},  // U+E000
      {"a\xEF\xBF\xBF", nullptr},  // U+FFFF
      {"a\xE1\x80\x7F", "invalid utf-8 sequence of 2 bytes from index 1"},  // third byte below its range
      {"a\xEF\xBF\xC0", "invalid utf-8 sequence of 2 bytes from index 1"},  // third byte above its range
      // Four bytes: F0 90..BF, F1..F3 80..BF, F4 80..8F; then three 80..BF.
      {"a\xF0\x90\x80\x80", nullptr},  // U+10000
      {"a\xF0\xBF\xBF\xBF", nullptr},  // U+3FFFF
      {"a\xF0\x8F\xBF\xBF", kBadLeadAtOne},  // overlong U+FFFF
      {"a\xF0\x80\x80\x80", kBadLeadAtOne},  // overlong U+0000
      {"a\xF1\x80\x80\x80", nullptr},  // U+40000
      {"a\xF3\xBF\xBF\xBF", nullptr},  // U+FFFFF
      {"a\xF1\x7F\x80\x80", kBadLeadAtOne},  // second byte below its range
      {"a\xF3\xC0\x80\x80", kBadLeadAtOne},  // second byte above its range
      {"a\xF4\x80\x80\x80", nullptr},  // U+100000
      {"a\xF4\x8F\xBF\xBF", nullptr},  // U+10FFFF
      {"a\xF4\x90\x80\x80", kBadLeadAtOne},  // one past U+10FFFF
      {"a\xF5\x80\x80\x80", kBadLeadAtOne},  // a lead above F4
      {"a\xF7\xBF\xBF\xBF", kBadLeadAtOne},  // the last lead of the old four-byte forms
      {"a\xF1\x80\x7F\x80", "invalid utf-8 sequence of 2 bytes from index 1"},  // third byte below its range
      {"a\xF4\x8F\xC0\x80", "invalid utf-8 sequence of 2 bytes from index 1"},  // third byte above its range
      {"a\xF1\x80\x80\x7F", "invalid utf-8 sequence of 3 bytes from index 1"},  // fourth byte below its range
      {"a\xF4\x8F\xBF\xC0", "invalid utf-8 sequence of 3 bytes from index 1"},  // fourth byte above its range
      // Leads of the old five- and six-byte forms, and bytes no form has.
      {"a\xF8\x88\x80\x80\x80", kBadLeadAtOne},  // an old five-byte form
      {"a\xFC\x84\x80\x80\x80\x80", kBadLeadAtOne},  // an old six-byte form
      {"a\xFE", kBadLeadAtOne},  // a byte no form has
      {"a\xFF", kBadLeadAtOne},  // a byte no form has
      // The text ends inside a sequence whose bytes so far are well formed.
      {"a\xDF", "incomplete utf-8 byte sequence from index 1"},  // ends after a lead
      {"a\xE1", "incomplete utf-8 byte sequence from index 1"},  // ends after a lead
      {"a\xED\x9F", "incomplete utf-8 byte sequence from index 1"},  // ends inside U+D7FF
      {"a\xF4", "incomplete utf-8 byte sequence from index 1"},  // ends after a lead
      {"a\xF0\x90", "incomplete utf-8 byte sequence from index 1"},  // ends inside U+10000
      {"a\xF4\x8F\xBF", "incomplete utf-8 byte sequence from index 1"},  // ends inside U+10FFFF
      // Ending early does not excuse a second byte out of its range.
      {"a\xE0\x9F", kBadLeadAtOne},  // ends, but overlong already
      {"a\xED\xA0", kBadLeadAtOne},  // ends, but a surrogate already
      {"a\xF0\x8F\xBF", kBadLeadAtOne},  // ends, but overlong already
      {"a\xF4\x90", kBadLeadAtOne},  // ends, but above U+10FFFF already
      {"a\xC1", kBadLeadAtOne},  // ends after a lead of no form
  };
  for (const auto& c : cases) {
    auto fault = findUtf8Fault(c.bytes);
    EXPECT_EQ(fault ? fault->message() : "valid", c.message ? c.message : "valid") << escaped(c.bytes);
  }
}

TEST(Utf8, LossyDecodingReplacesEachMaximalBadSequenceOnce) {
  EXPECT_EQ(decodeUtf8Lossy("a\x82" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(decodeUtf8Lossy("\xF0\x9F\x94z"), "\xEF\xBF\xBDz");
  EXPECT_EQ(decodeUtf8Lossy("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(decodeUtf8Lossy("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(decodeUtf8Lossy("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
}

}  // namespace
}  // namespace tarnwick::text
