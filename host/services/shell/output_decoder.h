// Turns one line of a child's output into the text of its event.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/charset_converter.h"
#include "result.h"

namespace tarnwick::services::shell {

// A line that is not UTF-8, decoded from the code page that console programs
// write in; nothing when it is not text there either.
using ConsoleTextDecoder = std::optional<std::string> (*)(std::string_view line);

// Move-only; each stream reader has its own.
class OutputDecoder {
 public:
  // Without a label the bytes must be UTF-8 or, failing that, text of the
  // console's code page (Windows; `consoleText`). With a WHATWG encoding label
  // the encoding's byte-order mark is removed and bad bytes become U+FFFD.
  // Fails with "unknown encoding <label>".
  static Result<OutputDecoder> forLabel(const std::optional<std::string>& label,
                                        ConsoleTextDecoder consoleText = platform::decodeFromConsoleCodePage);

  // The line as UTF-8 text, or the strict UTF-8 decoder's error text.
  Result<std::string> decode(std::string_view line);

 private:
  enum class Kind { strictUtf8, lossyUtf8, userDefined, replacement, converted };
  OutputDecoder(Kind kind, std::string_view byteOrderMark, std::optional<platform::CharsetConverter> converter,
                ConsoleTextDecoder consoleText = nullptr)
      : kind_(kind), byteOrderMark_(byteOrderMark), converter_(std::move(converter)), consoleText_(consoleText) {}

  Kind kind_;
  std::string_view byteOrderMark_;
  std::optional<platform::CharsetConverter> converter_;
  ConsoleTextDecoder consoleText_;  // for strict UTF-8 only
};

}  // namespace tarnwick::services::shell
