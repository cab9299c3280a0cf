// UTF-8 <-> UTF-16 with the system's converter, strict in both directions.
// Win32 and portable C++ may live here.
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

#include "text/utf8.h"

namespace tarnwick::platform::win32 {

Result<std::wstring> wideFromUtf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  // The project's own checker first: it refuses what every strict decoder
  // refuses and words the fault the same way on every platform.
  if (auto fault = text::findUtf8Fault(text)) return fail("invalid text: " + fault->message());
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return fail("invalid text: too long");
  const int size = static_cast<int>(text.size());
  int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (needed <= 0) return fail("invalid text: not UTF-8");
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), needed) != needed)
    return fail("invalid text: not UTF-8");
  return wide;
}

Result<std::string> utf8FromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  // WC_ERR_INVALID_CHARS would refuse a lone surrogate too, but Windows
  // releases before Vista, and some converters, quietly replace it; the
  // check here does not depend on that.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return fail("invalid text: an unpaired surrogate at index " + std::to_string(i));
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF)
      return fail("invalid text: an unpaired surrogate at index " + std::to_string(i));
  }
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return fail("invalid text: too long");
  const int size = static_cast<int>(text.size());
  int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return fail("invalid text: not UTF-16");
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, narrow.data(), needed, nullptr,
                            nullptr) != needed)
    return fail("invalid text: not UTF-16");
  return narrow;
}

Result<std::filesystem::path> pathFromUtf8(std::string_view text) {
  auto wide = wideFromUtf8(text);
  if (!wide) return fail(wide.error());
  return std::filesystem::path(std::move(*wide));
}

Result<std::string> utf8FromPath(const std::filesystem::path& path) { return utf8FromWide(path.native()); }

}  // namespace tarnwick::platform::win32
