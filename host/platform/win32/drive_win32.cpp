// The drive layer on Windows: a Windows path is already the system's path,
// so the mapping is the identity, apart from the UTF-8 <-> UTF-16 step. No
// folder plays a drive here. Win32 and portable C++ may live here.
#include "platform/drive.h"

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace tarnwick::platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isDriveLetter(char c) { return upperAscii(c) >= 'A' && upperAscii(c) <= 'Z'; }

std::string_view withoutExtendedPrefix(std::string_view path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '?' &&
      isSeparator(path[3]))
    return path.substr(4);
  return path;
}

// "C:\...", "C:" (the drive's root: the host keeps no per-drive folder),
// "\\server\share\...", and any of these after "\\?\".
bool isAbsoluteWindowsPath(std::string_view path) {
  std::string_view rest = withoutExtendedPrefix(path);
  if (rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == ':') return true;
  return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

}  // namespace

const Drive& Drive::system() {
  static const Drive drive{std::filesystem::path()};
  return drive;
}

Drive::Drive(std::filesystem::path rootOfC) : root_(std::move(rootOfC)) {}

std::optional<std::filesystem::path> Drive::toNative(std::string_view windowsPath) const {
  // A system path ends at its first NUL; handing one on would name another file.
  if (windowsPath.find('\0') != std::string_view::npos) return std::nullopt;
  if (!isAbsoluteWindowsPath(windowsPath)) return std::nullopt;
  auto native = win32::pathFromUtf8(windowsPath);
  if (!native) return std::nullopt;  // not UTF-8: names no file
  return std::move(*native);
}

std::optional<std::string> Drive::toWindows(const std::filesystem::path& nativePath) const {
  auto windows = win32::utf8FromPath(nativePath);
  if (!windows) return std::nullopt;
  return std::move(*windows);
}

bool Drive::holdsOnlyValidNames(std::string_view windowsPath) {
  std::string_view rest = withoutExtendedPrefix(windowsPath);
  if (rest.size() >= 2 && rest[1] == ':' && isDriveLetter(rest[0])) rest.remove_prefix(2);
  return std::none_of(rest.begin(), rest.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
  });
}

}  // namespace tarnwick::platform
