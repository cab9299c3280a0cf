#include "services/fs/windows_path.h"

namespace tarnwick::services::fs {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:", "c:x": a drive letter and a colon.
bool startsWithDriveLetter(std::string_view text) {
  return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Reads the name that starts at `at` and moves `at` past it and past the
// separators that follow.
std::string_view takeName(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && !isPathSeparator(text[at])) ++at;
  std::string_view name = text.substr(start, at - start);
  while (at < text.size() && isPathSeparator(text[at])) ++at;
  return name;
}

// "\\?\C:", "\\?\UNC\server\share", "\\.\device" or "\\server\share", with
// `at` moved past it and its separator.
std::string takeDoubleSeparatorPrefix(std::string_view text, std::size_t& at) {
  bool verbatim = text.size() >= 4 && (text[2] == '?' || text[2] == '.') && isPathSeparator(text[3]);
  if (!verbatim) {
    at = 2;
    std::string prefix = "\\\\" + std::string(takeName(text, at));
    return prefix + "\\" + std::string(takeName(text, at));
  }
  at = 4;
  std::string prefix = std::string("\\\\") + text[2] + "\\";
  std::string_view first = takeName(text, at);
  prefix += first;
  if (equalIgnoringAsciiCase(first, "UNC")) {
    prefix += "\\" + std::string(takeName(text, at));
    prefix += "\\" + std::string(takeName(text, at));
  }
  return prefix;
}

}  // namespace

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

WindowsPath WindowsPath::parse(std::string_view text) {
  WindowsPath path;
  std::size_t at = 0;
  if (text.size() >= 2 && isPathSeparator(text[0]) && isPathSeparator(text[1])) {
    path.prefix = takeDoubleSeparatorPrefix(text, at);
    path.rooted = true;
  } else if (startsWithDriveLetter(text)) {
    path.prefix = std::string(text.substr(0, 2));
    at = 2;
    path.rooted = at < text.size() && isPathSeparator(text[at]);
  } else {
    path.rooted = !text.empty() && isPathSeparator(text[0]);
  }
  while (at < text.size() && isPathSeparator(text[at])) ++at;
  while (at < text.size()) {
    std::string_view name = takeName(text, at);
    if (!name.empty() && name != ".") path.names.emplace_back(name);
  }
  return path;
}

std::string WindowsPath::text() const {
  std::string out = prefix;
  // A relative path whose first name looks like a drive (".\D:\x") keeps its
  // ".": without it the text would read back as that drive.
  if (prefix.empty() && !rooted && !names.empty() && startsWithDriveLetter(names.front())) out = ".\\";
  if (rooted) out += '\\';
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '\\';
    out += names[i];
  }
  return out;
}

std::string normalizeWindowsPath(std::string_view path) { return WindowsPath::parse(path).text(); }

std::string collapseWindowsPath(std::string_view text) {
  WindowsPath path = WindowsPath::parse(text);
  std::vector<std::string> names;
  for (std::string& name : path.names) {
    if (name != "..") {
      names.push_back(std::move(name));
    } else if (!names.empty() && names.back() != "..") {
      names.pop_back();
    } else if (!path.rooted) {
      names.push_back(std::move(name));  // a relative path may climb; a root stays
    }
  }
  path.names = std::move(names);
  std::string out = path.text();
  return out.empty() ? "." : out;
}

bool climbsToParent(std::string_view path) {
  // "C:..\x" climbs from the drive's current folder: its ".." is glued to
  // the drive letter.
  if (startsWithDriveLetter(path)) path.remove_prefix(2);
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !isPathSeparator(path[end])) ++end;
    if (path.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

std::string joinWindowsPath(std::string_view base, std::string_view path) {
  if (base.empty()) return std::string(path);
  WindowsPath appended = WindowsPath::parse(path);
  if (!appended.prefix.empty()) return std::string(path);
  if (appended.rooted) return WindowsPath::parse(base).prefix + std::string(path);
  std::string out(base);
  if (!isPathSeparator(out.back())) out += '\\';
  out += path;
  return out;
}

}  // namespace tarnwick::services::fs
