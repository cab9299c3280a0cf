// Splits a child's output stream into lines, the way the page expects them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace tarnwick::services::shell {

// Takes lines from a stream through one buffer of 8192 bytes. A line ends at
// the first LF among the buffered bytes, or else at the first CR; only that
// one LF is removed, so CR LF keeps its CR and a lone CR stays. A line has no
// length limit, and a last line without an ending is still a line.
class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;
  // Some bytes, or 0 at the end of the stream.
  using ReadFunction = std::function<Result<std::size_t>(std::span<char>)>;

  explicit LineReader(ReadFunction read) : read_(std::move(read)), buffer_(kBufferSize) {}

  // The next line; nothing once the stream has ended; or the failed read's
  // error text, with the bytes of an unfinished line dropped.
  Result<std::optional<std::string>> next();

 private:
  ReadFunction read_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the buffered bytes not yet taken
  bool ended_ = false;
};

}  // namespace tarnwick::services::shell
