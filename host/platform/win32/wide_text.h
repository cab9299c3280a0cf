// UTF-16 text at the Win32 boundary. The host speaks UTF-8 everywhere else;
// only the files of platform/win32 convert, and only through these functions.
// Win32 and portable C++ may live here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace tarnwick::platform::win32 {

// The UTF-16 form of UTF-8 text. Bytes that are not UTF-8 (also an encoded
// surrogate or an overlong form) fail with the decoder's text.
Result<std::wstring> wideFromUtf8(std::string_view text);

// The UTF-8 form of UTF-16 text. A surrogate without its partner fails: such
// a name has no UTF-8 form.
Result<std::string> utf8FromWide(std::wstring_view text);

// A path given in UTF-8, as the system's path. (std::filesystem::path would
// read narrow text in the C library's code page here, not as UTF-8.)
Result<std::filesystem::path> pathFromUtf8(std::string_view text);

// A system path as UTF-8; fails for a name with an unpaired surrogate.
Result<std::string> utf8FromPath(const std::filesystem::path& path);

}  // namespace tarnwick::platform::win32
