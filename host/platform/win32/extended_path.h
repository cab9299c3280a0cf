// The form in which the Win32 files hand a path to the system: absolute,
// normalised, and in the extended-length form "\\?\C:\..." (or
// "\\?\UNC\server\share\..."), which lifts the MAX_PATH limit and takes every
// name literally. Win32 and portable C++ may live here.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace tarnwick::platform::win32 {

// The extended form of a Windows path given in UTF-8. "." and ".." and
// forward slashes are resolved the way Windows resolves them; a path that is
// already extended is taken as it is. Fails with the system's text for a
// relative path (not found); for a NUL character, text that is not UTF-8, a
// name that Windows cannot hold (wildcards, a stream's colon) and a path that
// Windows would turn into a device ("C:\temp\CON", "\\.\PhysicalDrive0"),
// with the invalid-name code: the file services never open devices.
Result<std::wstring> extendedPathOf(std::string_view path);

// The extended form without its prefix ("C:\..." or "\\server\share\..."),
// for the few calls that do not take the extended form.
std::wstring withoutExtendedPrefix(std::wstring_view path);

}  // namespace tarnwick::platform::win32
