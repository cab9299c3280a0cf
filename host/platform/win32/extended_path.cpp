// Paths as the Win32 files hand them to the system. Win32 and portable C++
// may live here.
#include "platform/win32/extended_path.h"

#include <windows.h>

#include "platform/drive.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::platform::win32 {
namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool startsWithSeparators(std::wstring_view path, std::wstring_view prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    bool same = isSeparator(prefix[i]) ? isSeparator(path[i]) : path[i] == prefix[i];
    if (!same) return false;
  }
  return true;
}

// The full path by the system's own rules, or nothing when it fails.
Result<std::wstring> fullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return lastError();
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size needed, the terminating NUL included
  }
}

}  // namespace

Result<std::wstring> extendedPathOf(std::string_view path) {
  // Wildcards would make the search calls match other entries, and a colon
  // after the drive names a stream of a file: neither is a file's path.
  if (path.find('\0') != std::string_view::npos || !Drive::holdsOnlyValidNames(path))
    return systemError(ERROR_INVALID_NAME);
  auto wide = wideFromUtf8(path);
  if (!wide) return systemError(ERROR_INVALID_NAME);
  // Already extended: the system takes every name literally, and so do we.
  // Only a drive or a share may follow; the other objects that the prefix
  // reaches (volumes, pipes, devices) are no files.
  if (startsWithSeparators(*wide, kExtended)) {
    std::wstring_view rest = std::wstring_view(*wide).substr(kExtended.size());
    const bool onDrive = rest.size() >= 2 && isLetter(rest[0]) && rest[1] == L':' &&
                         (rest.size() == 2 || isSeparator(rest[2]));
    const bool onShare = rest.size() > 4 && (rest[0] | 0x20) == L'u' && (rest[1] | 0x20) == L'n' &&
                         (rest[2] | 0x20) == L'c' && isSeparator(rest[3]);
    if (!onDrive && !onShare) return systemError(ERROR_INVALID_NAME);
    std::wstring extended = std::move(*wide);
    extended.replace(0, kExtended.size(), kExtended);
    if (onDrive && extended.size() == kExtended.size() + 2) extended += L'\\';
    return extended;
  }
  if (startsWithSeparators(*wide, kDevice)) return systemError(ERROR_INVALID_NAME);
  const bool drivePath = wide->size() >= 2 && isLetter((*wide)[0]) && (*wide)[1] == L':';
  const bool uncPath = wide->size() >= 3 && isSeparator((*wide)[0]) && isSeparator((*wide)[1]);
  if (!drivePath && !uncPath) return systemError(ERROR_PATH_NOT_FOUND);
  // "C:" alone, and "C:name", count from the drive's root: the host keeps no
  // current folder per drive.
  if (drivePath && (wide->size() == 2 || !isSeparator((*wide)[2]))) wide->insert(2, 1, L'\\');

  auto full = fullPathOf(*wide);
  if (!full) return fail(full.error());
  // A reserved name (CON, NUL, COM1...) turns the path into a device.
  if (startsWithSeparators(*full, kDevice)) return systemError(ERROR_INVALID_NAME);
  if (full->size() >= 2 && isSeparator((*full)[0]) && isSeparator((*full)[1]))
    return std::wstring(kExtendedUnc) + full->substr(2);
  return std::wstring(kExtended) + *full;
}

std::wstring withoutExtendedPrefix(std::wstring_view path) {
  if (path.starts_with(kExtendedUnc)) return L"\\\\" + std::wstring(path.substr(kExtendedUnc.size()));
  if (path.starts_with(kExtended)) return std::wstring(path.substr(kExtended.size()));
  return std::wstring(path);
}

}  // namespace tarnwick::platform::win32
