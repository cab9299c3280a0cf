#include <gtest/gtest.h>

#include "text/utf8.h"

namespace tarnwick::text {
namespace {

TEST(Utf8, FaultMessagesNameLengthAndIndex) {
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
  };
  for (const auto& c : cases) {
    auto fault = findUtf8Fault(c.bytes);
    if (!c.message) {
      EXPECT_FALSE(fault) << c.bytes;
    } else {
      ASSERT_TRUE(fault) << c.message;
      EXPECT_EQ(fault->message(), c.message);
    }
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
