// Entries reached through open handles. Win32, the native file API (ntdll)
// and portable C++ may live here.
#include "platform/win32/entry_handles.h"

#include <winternl.h>

#include <climits>

namespace tarnwick::platform::win32 {

OpenedEntry openEntryIn(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG options) {
  // The native open is the one that takes a folder handle as the starting
  // point of a name; Win32's CreateFileW only takes whole paths.
  if (name.size() * sizeof(wchar_t) > USHRT_MAX) return {UniqueHandle(), ERROR_FILENAME_EXCED_RANGE};
  UNICODE_STRING objectName;
  objectName.Buffer = const_cast<wchar_t*>(name.data());
  objectName.Length = objectName.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  // Windows names are compared without regard to case, as CreateFileW does.
  InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  const NTSTATUS status =
      ::NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                     options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(status)) return {UniqueHandle(), static_cast<DWORD>(::RtlNtStatusToDosError(status))};
  return {UniqueHandle(opened), ERROR_SUCCESS};
}

OpenedEntry reopenEntry(HANDLE entry, ACCESS_MASK access, ULONG options) {
  // The empty name relative to an entry names the entry itself.
  return openEntryIn(entry, L"", access, options);
}

std::optional<EntryKind> entryKindOf(HANDLE entry) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag)) return std::nullopt;
  return EntryKind{tag.FileAttributes, (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0};
}

std::optional<std::vector<std::wstring>> entryNamesIn(HANDLE folder) {
  // FILE_FULL_DIR_INFO records hold DWORD fields: the buffer is aligned for them.
  std::vector<DWORD> buffer(64 * 1024 / sizeof(DWORD));
  const DWORD bufferSize = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
  std::vector<std::wstring> names;
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), bufferSize)) {
      if (::GetLastError() == ERROR_NO_MORE_FILES) return names;
      return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes);
      std::wstring_view name(record->FileName, record->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.emplace_back(name);
      if (record->NextEntryOffset == 0) break;
      bytes += record->NextEntryOffset;
    }
  }
}

Result<std::wstring> finalPathOf(HANDLE entry) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(entry, path.data(), static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return lastError();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);  // the size needed, the terminating NUL included
  }
}

}  // namespace tarnwick::platform::win32
