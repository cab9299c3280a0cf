// Decoding of the legacy encodings to UTF-8, by the system's converter. An
// encoding is named by its WHATWG name ("windows-1252", "UTF-16LE", "GBK").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// Move-only; one per thread (a converter keeps state while it works).
class CharsetConverter {
 public:
  struct State;  // defined by the platform file

  // Nothing when the system cannot decode the encoding.
  static std::optional<CharsetConverter> open(std::string_view encodingName);

  explicit CharsetConverter(std::unique_ptr<State> state);
  CharsetConverter(CharsetConverter&&) noexcept;
  CharsetConverter& operator=(CharsetConverter&&) noexcept;
  ~CharsetConverter();

  // The bytes as UTF-8; each undecodable sequence becomes U+FFFD, so this
  // never fails. Each call starts from the encoding's initial state.
  std::string toUtf8(std::string_view bytes);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tarnwick::platform
