// The system's own texts for Win32 error codes. Win32 and portable C++ may
// live here.
#include "platform/win32/system_error.h"

#include <memory>

#include "platform/win32/wide_text.h"

namespace tarnwick::platform::win32 {
namespace {

// Turns a Win32 error code into the host's error text: Windows allocates the UTF-16 message, which
// is trimmed, converted to UTF-8 and given the code as a suffix.
struct LocalFreer {
  void operator()(wchar_t* text) const { ::LocalFree(text); }
};

}  // namespace

std::string systemText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the call stores a pointer through this argument, hence the cast of
  // &buffer; IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
  std::string message;
  if (length > 0) {
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
      text.remove_suffix(1);
    if (auto utf8 = utf8FromWide(text)) message = std::move(*utf8);
  }
  // Also reached when the conversion to UTF-8 fails; the number below still identifies the error.
  if (message.empty()) message = "unknown error";
  return message + " (os error " + std::to_string(code) + ")";
}

Error systemError(DWORD code) { return fail(systemText(code)); }

// Call this straight after the failing call, since another API call may overwrite the thread's
// last code.
Error lastError() { return systemError(::GetLastError()); }

}  // namespace tarnwick::platform::win32
