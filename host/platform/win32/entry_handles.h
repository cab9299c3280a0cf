// Entries of the file system reached through open handles: opened by name
// relative to their open folder without following a link or junction, told
// apart by the attributes of what was opened, listed and named by handle. A
// name met this way cannot be redirected between the check and the act.
// Win32, the native file API (ntdll) and portable C++ may live here.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/system_error.h"
#include "result.h"

namespace tarnwick::platform::win32 {

// Whether a reparse point is a link: a symbolic link or a junction (mount
// point). Other reparse points (cloud placeholders, deduplicated files) are
// ordinary files and folders to the host.
inline bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// An open entry, or the Win32 code of the failed open.
struct OpenedEntry {
  UniqueHandle handle;
  DWORD error = ERROR_SUCCESS;
  bool ok() const { return error == ERROR_SUCCESS; }
};

// Opens the entry `name` (one name, no separator) of the open folder
// `folder`; a link or junction at that name is opened itself, never
// followed. Every kind of sharing is granted to others; `options` adds
// native create options (FILE_DIRECTORY_FILE...). The native status is
// reported as its Win32 code.
OpenedEntry openEntryIn(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG options = 0);

// Opens the entry behind `entry` once more, with other access.
OpenedEntry reopenEntry(HANDLE entry, ACCESS_MASK access, ULONG options = 0);

// The attributes of an opened entry itself (a link's own), with its tag.
struct EntryKind {
  DWORD attributes = 0;
  DWORD reparseTag = 0;
  bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool isLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(reparseTag); }
  bool isReadOnly() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
};

// The kind of the open entry; nothing when the system cannot tell
// (GetLastError() says why).
std::optional<EntryKind> entryKindOf(HANDLE entry);

// The names in the open folder (opened with FILE_LIST_DIRECTORY), without
// "." and "..", in the order the system enumerates them; nothing when the
// listing fails (GetLastError() says why).
std::optional<std::vector<std::wstring>> entryNamesIn(HANDLE folder);

// Where the open entry is now: its path in the extended form "\\?\C:\...",
// with the real letter case of every name.
Result<std::wstring> finalPathOf(HANDLE entry);

}  // namespace tarnwick::platform::win32
