// Decoding of the legacy encodings to UTF-8, by the system's converter. An
// encoding is named by its WHATWG name ("windows-1252", "UTF-16LE", "GBK").
// Also the console's own code page, where programs write in it.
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

// A line that a console program wrote in the console's code page rather than
// in UTF-8, decoded strictly. On Windows, programs such as PowerShell write
// redirected output in the OEM code page (437, 850, 866, 932 ...); nothing
// when a byte sequence is not defined there. POSIX programs write UTF-8:
// there this is always nothing.
std::optional<std::string> decodeFromConsoleCodePage(std::string_view bytes);

#ifdef _WIN32
// The same for a given Windows code page.
std::optional<std::string> decodeFromCodePage(std::string_view bytes, unsigned codePage);
#endif

}  // namespace tarnwick::platform
