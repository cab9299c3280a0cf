// Strict UTF-8 checking with the decoder's own error texts, and lossy
// decoding that puts one U+FFFD in place of each bad sequence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::text {

struct Utf8Fault {
  std::size_t index;                  // where the bad sequence starts
  std::optional<std::size_t> length;  // its length; nothing when the text ends inside it

  // "invalid utf-8 sequence of N bytes from index I" or
  // "incomplete utf-8 byte sequence from index I".
  std::string message() const;
};

// The first fault of the bytes, or nothing when they are valid UTF-8.
std::optional<Utf8Fault> findUtf8Fault(std::string_view bytes);

// The bytes as UTF-8, each maximal bad sequence replaced by U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace tarnwick::text
