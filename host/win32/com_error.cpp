/*
 * Builds an error text from the system's message for an HRESULT, converted to UTF-8, and the code
 * in hexadecimal; without a message the code stands alone.
 */
#include "win32/com_error.h"

#include <cstdio>

#include "platform/win32/wide_text.h"

namespace tarnwick::win32 {

std::string comErrorText(HRESULT code) {
  char number[32];
  std::snprintf(number, sizeof number, "(HRESULT 0x%08lX)", static_cast<unsigned long>(code));
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length) {
    std::wstring wide(message, length);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
    if (auto utf8 = platform::win32::utf8FromWide(wide)) text = *utf8 + " ";
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER made the system allocate this buffer, so it is freed here,
  // after `wide` has copied it.
  if (message) LocalFree(message);
  return text + number;
}

}  // namespace tarnwick::win32
