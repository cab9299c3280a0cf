// Where a symbolic link or junction leads, read from its reparse data rather
// than by opening through it, so that a link whose target is missing can be
// followed too. Win32 and portable C++ may live here.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tarnwick::platform::win32 {

// What a link names as its target.
struct LinkTarget {
  std::wstring name;      // as stored: "\??\C:\..." or, relative, "..\x"
  bool relative = false;  // a symbolic link's target taken from its own folder
};

// The target held in the reparse data of a symbolic link or a junction, as
// FSCTL_GET_REPARSE_POINT answers it. Fails (with the reason alone) for
// another kind of reparse point and for data that does not hold together.
Result<LinkTarget> linkTargetFromReparseData(std::string_view data);

// Where the target leads, in the extended form "\\?\C:\...", from the link
// whose own path is `linkPath` (extended form): a relative target is taken
// from the link's folder, and "." and ".." are resolved on the text, as the
// system does. A target that is not on a drive (a volume named by its GUID,
// a share, a device) fails with the reason alone.
Result<std::wstring> linkDestination(std::wstring_view linkPath, const LinkTarget& target);

// Where the link at `path` (extended form) leads, read without following
// it; nothing when the entry there is no link or cannot be opened itself.
// A link that cannot be followed fails with "cannot follow the link <path>:
// " and the reason.
Result<std::optional<std::wstring>> linkDestinationOf(const std::wstring& path);

}  // namespace tarnwick::platform::win32
