// Windows path text: taking a path apart, joining and normalising it. Pure
// text; nothing here looks at the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::services::fs {

bool isPathSeparator(char c);

// A path as Windows reads it: a prefix ("C:", "\\?\C:", "\\server\share",
// or none), whether a root separator follows it, and the names below. Forward
// slashes count as backslashes.
struct WindowsPath {
  std::string prefix;  // written with backslashes
  bool rooted = false;
  std::vector<std::string> names;  // no empty names and no "."; ".." kept

  static WindowsPath parse(std::string_view text);
  // The parts joined with single backslashes ("C:\", "C:\a\b", "a\b"); a
  // relative path whose first name looks like a drive starts with ".\".
  std::string text() const;
  // A prefix and a root: the path does not depend on a current folder.
  bool isAbsolute() const { return !prefix.empty() && rooted; }
};

// Forward slashes become backslashes; "." names, doubled separators and a
// trailing separator disappear. ".." is kept.
std::string normalizeWindowsPath(std::string_view path);

// As normalizeWindowsPath, and each ".." also takes away the name before it
// (never the root); an empty result is ".".
std::string collapseWindowsPath(std::string_view path);

// Whether one of the path's names is "..", also one that follows a drive
// letter directly ("C:..\x").
bool climbsToParent(std::string_view path);

// `path` appended to `base`: a path with a prefix replaces the base, one with
// a root alone keeps the base's prefix, and a relative one is added after a
// backslash (none when the base already ends with a separator). An empty
// `path` thus leaves the base followed by one separator.
std::string joinWindowsPath(std::string_view base, std::string_view path);

}  // namespace tarnwick::services::fs
