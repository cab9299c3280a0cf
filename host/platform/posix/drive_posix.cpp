// POSIX drive layer: drive C: is a folder chosen at build time
// (TARNWICK_DRIVE_C). Only portable C++ and POSIX may live here.
#include "platform/drive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tarnwick::platform {
namespace {

namespace fs = std::filesystem;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

// Strips "\\?\" (the extended-length prefix) and answers the rest.
std::string_view withoutExtendedPrefix(std::string_view path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '?' &&
      isSeparator(path[3]))
    return path.substr(4);
  return path;
}

// The rest of the path after "C:" (either case), or nothing for another drive.
std::optional<std::string_view> afterDriveC(std::string_view path) {
  path = withoutExtendedPrefix(path);
  if (path.size() < 2 || path[1] != ':' || upperAscii(path[0]) != 'C') return std::nullopt;
  return path.substr(2);
}

// The names of the path below the drive's root. Windows resolves "." and ".."
// on the text before it looks at the disk, and ".." at the root stays there;
// doing the same here keeps every path inside the drive folder.
std::vector<std::string> namesBelowRoot(std::string_view rest) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at <= rest.size()) {
    std::size_t end = at;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(at, end - at);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    at = end + 1;
  }
  return names;
}

// The entry of `folder` that `name` denotes. NTFS compares names without
// regard to case, so when no entry has the exact name, one whose name differs
// only in the case of ASCII letters is taken (the first in byte order, should
// the folder hold several). Full Unicode case folding is not emulated.
std::optional<std::string> entryNamed(const fs::path& folder, const std::string& name) {
  struct stat info{};
  if (::lstat((folder / name).c_str(), &info) == 0) return name;
  if (errno != ENOENT) return std::nullopt;

  std::optional<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (equalIgnoringAsciiCase(candidate, name) && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

// The Windows form of `path` below `root`, or nothing when it lies outside.
std::optional<std::string> windowsPathBelow(const fs::path& root, const fs::path& nativePath) {
  auto rootText = root.lexically_normal();
  auto path = nativePath.lexically_normal();
  auto [rootEnd, pathIt] = std::mismatch(rootText.begin(), rootText.end(), path.begin(), path.end());
  // A trailing separator of the root shows up as an empty last element.
  if (rootEnd != rootText.end() && !(std::next(rootEnd) == rootText.end() && rootEnd->empty()))
    return std::nullopt;
  std::string windows = "C:";
  bool any = false;
  for (; pathIt != path.end(); ++pathIt) {
    if (pathIt->empty()) continue;
    windows += '\\';
    windows += pathIt->string();
    any = true;
  }
  if (!any) windows += '\\';
  return windows;
}

}  // namespace

const Drive& Drive::system() {
  static const Drive drive{TARNWICK_DRIVE_C};
  return drive;
}

Drive::Drive(std::filesystem::path rootOfC) : root_(std::move(rootOfC)) {}

std::optional<std::filesystem::path> Drive::toNative(std::string_view windowsPath) const {
  // A native path ends at its first NUL; handing one on would name another file.
  if (windowsPath.find('\0') != std::string_view::npos) return std::nullopt;
  auto rest = afterDriveC(windowsPath);
  if (!rest) return std::nullopt;
  // "C:" alone and "C:name" (drive-relative) both count from the drive's root:
  // the host has no per-drive current folder.
  const std::vector<std::string> names = namesBelowRoot(*rest);
  fs::path native = root_;
  for (const std::string& name : names) native /= name;
  // Where every name exists as written (the usual case) there is nothing to
  // look up without regard to case.
  struct stat info{};
  if (::lstat(native.c_str(), &info) == 0) return native;

  native = root_;
  bool entriesExist = true;
  for (const std::string& name : names) {
    if (entriesExist) {
      auto entry = entryNamed(native, name);
      entriesExist = entry.has_value();
      native /= entry.value_or(name);
    } else {
      native /= name;
    }
  }
  return native;
}

std::optional<std::string> Drive::toWindows(const std::filesystem::path& nativePath) const {
  if (auto windows = windowsPathBelow(root_, nativePath)) return windows;
  std::error_code ec;
  auto realRoot = fs::canonical(root_, ec);
  if (ec) return std::nullopt;
  return windowsPathBelow(realRoot, nativePath);
}

bool Drive::holdsOnlyValidNames(std::string_view windowsPath) {
  std::string_view rest = withoutExtendedPrefix(windowsPath);
  if (rest.size() >= 2 && rest[1] == ':' && upperAscii(rest[0]) >= 'A' && upperAscii(rest[0]) <= 'Z')
    rest.remove_prefix(2);
  return std::none_of(rest.begin(), rest.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
  });
}

}  // namespace tarnwick::platform
