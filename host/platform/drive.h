// The host speaks Windows paths on every platform. A Drive turns such a path
// into a path of the machine's own file system and back.
//
// On Windows the two are the same. Elsewhere drive C: is a folder fixed at
// build time, the way a compatibility layer maps a drive onto a directory; no
// other drive exists, and nothing outside that folder exists for the host.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

class Drive {
 public:
  // The drive of this build (the folder behind C: on POSIX systems).
  static const Drive& system();

  explicit Drive(std::filesystem::path rootOfC);

  // The native path behind a Windows path ("C:\...", "c:/...", "\\?\C:\..."),
  // or nothing when the path lies on a drive that does not exist here (other
  // letters, UNC shares) or holds a NUL character. Relative paths have no
  // native form. "." and ".." are resolved on the text, as Windows does, and
  // ".." never climbs above the drive's root. A name that does not exist with
  // its exact letter case leads to an existing entry whose name differs only
  // in the case of ASCII letters.
  std::optional<std::filesystem::path> toNative(std::string_view windowsPath) const;

  // The Windows path of a native path ("C:\..."), or nothing when the path
  // lies outside the drive. The drive folder may be named by its real
  // location as well (links in the folder's own path resolved).
  std::optional<std::string> toWindows(const std::filesystem::path& nativePath) const;

  // Whether every name in the path is one that Windows can hold: no control
  // character and none of < > : " | ? * (the drive's colon and the "\\?\"
  // prefix aside).
  static bool holdsOnlyValidNames(std::string_view windowsPath);

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace tarnwick::platform
