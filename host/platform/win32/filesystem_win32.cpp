// Files and folders through the wide-character Win32 API. Every path goes to
// the system in its extended form (extended_path.h), so long paths work and
// no name is turned into a device. Win32 and portable C++ may live here.
//
// What Windows itself decides is left to it: the order of a folder's
// entries, read-only files refused by deletion and by writing, case-only
// renames. Added here: metadata follows links (a link's own attributes are
// never taken for its target's), links and junctions inside a removed tree
// are removed as links, and a tree's removal retries entries that are busy.
#include "platform/filesystem.h"

#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/extended_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::platform {
namespace {

using win32::extendedPathOf;
using win32::lastError;
using win32::systemError;
using win32::UniqueHandle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Whether a reparse point is a link: a symbolic link or a junction (mount
// point). Other reparse points (cloud placeholders, deduplicated files) are
// ordinary files and folders to the host.
bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// Opens what the path leads to, links followed, for reading its metadata
// only; folders too.
UniqueHandle openFollowing(const std::wstring& path) {
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Opens the entry itself: a link is not followed.
UniqueHandle openItself(const std::wstring& path, DWORD access, DWORD share) {
  return UniqueHandle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

struct Metadata {
  bool isFolder = false;
  FileIdentity identity;
};

// The metadata of what the path leads to, links followed. A file that
// another process holds without sharing cannot be opened even for its
// attributes (the page file): its folder's entry answers then, unless the
// entry is a link, whose target only an open could reach.
Result<Metadata> metadataOf(const std::wstring& path) {
  UniqueHandle file = openFollowing(path);
  if (file.valid()) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return lastError();
    return Metadata{(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow}};
  }
  const DWORD code = ::GetLastError();
  if (code != ERROR_SHARING_VIOLATION) return systemError(code);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return systemError(code);
  ::FindClose(search);
  if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return systemError(code);
  return Metadata{(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, {}};
}

// The attributes of the entry itself (a link's own), with its reparse tag.
struct OwnAttributes {
  DWORD attributes = 0;
  DWORD reparseTag = 0;
  bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool isLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(reparseTag); }
};

Result<OwnAttributes> ownAttributesOf(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A root ("C:\") has no entry in a folder.
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    return OwnAttributes{attributes, 0};
  }
  ::FindClose(search);
  return OwnAttributes{found.dwFileAttributes,
                       (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.dwReserved0 : 0};
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

// The entries of a folder as Windows enumerates them, without "." and "..".
template <class Visit>
DWORD forEachEntry(const std::wstring& folder, const Visit& visit) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(joined(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError();
  DWORD result = ERROR_SUCCESS;
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    result = visit(found);
    if (result != ERROR_SUCCESS) break;
  } while (::FindNextFileW(search, &found));
  if (result == ERROR_SUCCESS) {
    DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) result = code;
  }
  ::FindClose(search);
  return result;
}

// Runs a removal, again a bounded number of times while the system says the
// entry is in use, already waiting for deletion (which Windows reports as
// access denied), or a folder not yet empty: another process may still be
// letting go of it, or a deletion below it may not have completed.
template <class Removal>
DWORD removeRetrying(const Removal& remove) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (remove()) return ERROR_SUCCESS;
    const DWORD code = ::GetLastError();
    const bool transient = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                           code == ERROR_ACCESS_DENIED || code == ERROR_DELETE_PENDING ||
                           code == ERROR_DIR_NOT_EMPTY;
    if (!transient || attempt == kAttempts) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
}

// Removes a link as a link: a folder link (or junction) with the folder
// call, a file link with the file call. Neither touches the target.
BOOL removeLink(const std::wstring& path, bool isFolder) {
  return isFolder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
}

// Deletes a file of a tree, read-only or not. The read-only attribute is
// cleared first; it is put back when the deletion fails, so a file that
// stays keeps its protection.
DWORD removeTreeFile(const std::wstring& path, DWORD attributes) {
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    const DWORD code = ::GetLastError();
    return isMissing(code) ? ERROR_SUCCESS : code;
  }
  const DWORD code = removeRetrying([&] { return ::DeleteFileW(path.c_str()); });
  if (code != ERROR_SUCCESS && readOnly) ::SetFileAttributesW(path.c_str(), attributes);
  return isMissing(code) ? ERROR_SUCCESS : code;
}

// Deletes everything inside a folder, then the folder. While its entries are
// removed the folder is held open without delete sharing, so it cannot be
// renamed or replaced by a link meanwhile: the names below it keep naming
// what was enumerated, and nothing outside the tree is reached.
DWORD removeFolderTree(const std::wstring& folder) {
  DWORD attributes = 0;
  {
    UniqueHandle pinned = openItself(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!pinned.valid()) {
      const DWORD code = ::GetLastError();
      return isMissing(code) ? ERROR_SUCCESS : code;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(pinned.get(), FileAttributeTagInfo, &tag, sizeof tag)) return ::GetLastError();
    attributes = tag.FileAttributes;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(tag.ReparseTag)) {
      // Turned into a link since it was enumerated: remove the link only.
      pinned.reset();
      return removeRetrying([&] { return removeLink(folder, true); });
    }

    const DWORD listed = forEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) -> DWORD {
      const std::wstring path = joined(folder, entry.cFileName);
      const DWORD attributes = entry.dwFileAttributes;
      const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(entry.dwReserved0);
      DWORD code;
      if (isLink)
        code = removeRetrying([&] { return removeLink(path, isFolder); });
      else if (isFolder)
        code = removeFolderTree(path);
      else
        code = removeTreeFile(path, attributes);
      return isMissing(code) ? ERROR_SUCCESS : code;  // vanished meanwhile
    });
    if (listed != ERROR_SUCCESS && !isMissing(listed)) return listed;
  }
  // A read-only folder would refuse its removal as a read-only file does.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    ::SetFileAttributesW(folder.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  const DWORD code = removeRetrying([&] { return ::RemoveDirectoryW(folder.c_str()); });
  return isMissing(code) ? ERROR_SUCCESS : code;
}

// Where the names below the root begin: after "\\?\C:\", or after
// "\\?\UNC\server\share\".
std::size_t rootLength(const std::wstring& extended) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  if (!extended.starts_with(kUnc)) return std::min<std::size_t>(extended.size(), 7);
  std::size_t server = extended.find(L'\\', kUnc.size());
  if (server == std::wstring::npos) return extended.size();
  std::size_t share = extended.find(L'\\', server + 1);
  return share == std::wstring::npos ? extended.size() : share + 1;
}

// Windows refuses to write, replace or overwrite a read-only file. Asked
// first, so that the refusal does not depend on how the file system maps the
// attribute (Wine maps it to permission bits, which do not stop root).
Status refuseReadOnlyTarget(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return systemError(ERROR_ACCESS_DENIED);
  return Done{};
}

Status statusOf(DWORD code) {
  if (code == ERROR_SUCCESS) return Done{};
  return systemError(code);
}

// Declares `name`, the extended form of the path `text`, or returns the
// conversion's error from the calling function.
#define TARNWICK_EXTENDED_OR_RETURN(name, text)        \
  auto name##Result = extendedPathOf(text);            \
  if (!name##Result) return fail(name##Result.error()); \
  const std::wstring& name = *name##Result

}  // namespace

// ---------------------------------------------------------------- writing

WritableFile::WritableFile(WritableFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

WritableFile::~WritableFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Status WritableFile::write(std::string_view bytes) {
  if (handle_ == -1) return systemError(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), chunk, &written, nullptr)) return lastError();
    bytes.remove_prefix(written);
  }
  return Done{};
}

// ---------------------------------------------------------------- queries

bool FileSystem::exists(std::string_view path) const {
  auto extended = extendedPathOf(path);
  return extended && metadataOf(*extended).ok();
}

Result<std::optional<std::string>> FileSystem::canonicalPath(std::string_view path) const {
  if (!Drive::holdsOnlyValidNames(path)) return systemError(ERROR_INVALID_NAME);
  // A relative path lies on no drive (it has no system form); a NUL or text
  // that is not UTF-8 is an error.
  if (path.find('\0') == std::string_view::npos && win32::wideFromUtf8(path).ok() && !drive_.toNative(path))
    return std::optional<std::string>{};
  auto extended = extendedPathOf(path);
  if (!extended) return fail(extended.error());

  // The longest part of the path that exists is asked of the system; the
  // names below it are kept as written.
  std::wstring existing = *extended;
  std::wstring missing;
  const std::size_t root = rootLength(existing);
  while (existing.size() > root && existing.back() == L'\\') existing.pop_back();
  for (;;) {
    UniqueHandle file = openFollowing(existing);
    if (file.valid()) {
      std::wstring final(MAX_PATH, L'\0');
      for (;;) {
        DWORD length = ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return lastError();
        if (length < final.size()) {
          final.resize(length);
          break;
        }
        final.resize(length + 1);
      }
      if (!missing.empty()) final = joined(final, missing);
      auto utf8 = win32::utf8FromWide(final);
      if (!utf8) return fail(utf8.error());
      return std::optional<std::string>{std::move(*utf8)};
    }
    const DWORD code = ::GetLastError();
    if (!isMissing(code) && code != ERROR_INVALID_NAME) return systemError(code);
    // A link that is there but leads nowhere cannot be followed: refused,
    // rather than judged by its own name.
    if (openItself(existing, FILE_READ_ATTRIBUTES, kShareAll).valid()) return systemError(code);
    if (existing.size() <= root) return systemError(code);  // not even the volume's root
    const std::size_t cut = existing.find_last_of(L'\\');
    std::wstring name = existing.substr(cut + 1);
    missing = missing.empty() ? name : name + L'\\' + missing;
    existing.resize(std::max(cut, root));  // a root keeps its backslash
  }
}

Result<FileIdentity> FileSystem::identity(std::string_view path) const {
  TARNWICK_EXTENDED_OR_RETURN(extended, path);
  auto metadata = metadataOf(extended);
  if (!metadata) return fail(metadata.error());
  return metadata->identity;
}

Result<std::vector<FolderEntry>> FileSystem::listFolder(std::string_view path) const {
  TARNWICK_EXTENDED_OR_RETURN(folder, path);
  std::vector<FolderEntry> entries;
  std::string failure;
  const DWORD code = forEachEntry(folder, [&](const WIN32_FIND_DATAW& found) -> DWORD {
    auto name = win32::utf8FromWide(found.cFileName);
    if (!name) {
      failure = "an entry's name is not valid Unicode: " + name.error();
      return ERROR_INVALID_NAME;
    }
    auto metadata = metadataOf(joined(folder, found.cFileName));
    if (!metadata) return ERROR_SUCCESS;  // unreadable: left out
    const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(found.dwReserved0);
    entries.push_back({std::move(*name), metadata->isFolder, isLink, metadata->identity});
    return ERROR_SUCCESS;
  });
  if (!failure.empty()) return fail(failure);
  if (code != ERROR_SUCCESS) return systemError(code);
  return entries;
}

// ---------------------------------------------------------------- removal

Status FileSystem::removeFile(std::string_view path, [[maybe_unused]] const ReachedEntryCheck& admitted) const {
  TARNWICK_EXTENDED_OR_RETURN(file, path);
  auto own = ownAttributesOf(file);
  if (!own) return fail(own.error());
  // A link goes as a link, a folder link with the folder call; a folder
  // itself is no file (Windows answers access denied).
  if (own->isLink()) {
    if (!removeLink(file, own->isFolder())) return lastError();
    return Done{};
  }
  if (own->isFolder() || (own->attributes & FILE_ATTRIBUTE_READONLY)) return systemError(ERROR_ACCESS_DENIED);
  if (!::DeleteFileW(file.c_str())) return lastError();
  return Done{};
}

Status FileSystem::removeEmptyFolder(std::string_view path, [[maybe_unused]] const ReachedEntryCheck& admitted) const {
  TARNWICK_EXTENDED_OR_RETURN(folder, path);
  if (!::RemoveDirectoryW(folder.c_str())) return lastError();
  return Done{};
}

Status FileSystem::removeTree(std::string_view path, [[maybe_unused]] const ReachedEntryCheck& admitted) const {
  TARNWICK_EXTENDED_OR_RETURN(folder, path);
  auto own = ownAttributesOf(folder);
  if (!own) return fail(own.error());
  if (own->isLink()) return statusOf(removeRetrying([&] { return removeLink(folder, own->isFolder()); }));
  if (!own->isFolder()) return systemError(ERROR_DIRECTORY);
  return statusOf(removeFolderTree(folder));
}

// ---------------------------------------------------------------- the rest

Result<WritableFile> FileSystem::createFile(std::string_view path) const {
  TARNWICK_EXTENDED_OR_RETURN(file, path);
  if (auto refused = refuseReadOnlyTarget(file); !refused) return fail(refused.error());
  // Opened, then emptied: CREATE_ALWAYS would refuse an existing hidden or
  // system file.
  UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return lastError();
  if (::GetLastError() == ERROR_ALREADY_EXISTS && !::SetEndOfFile(handle.get())) return lastError();
  return WritableFile(reinterpret_cast<std::intptr_t>(handle.release()));
}

Result<std::string> FileSystem::readFile(std::string_view path) const {
  TARNWICK_EXTENDED_OR_RETURN(file, path);
  UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.valid()) return lastError();
  std::string content;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return lastError();
    if (got == 0) return content;
    content.append(buffer.data(), got);
  }
}

Status FileSystem::createFolder(std::string_view path, bool withParents) const {
  TARNWICK_EXTENDED_OR_RETURN(folder, path);
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return Done{};
  DWORD code = ::GetLastError();
  if (!withParents) return systemError(code);
  if (code == ERROR_ALREADY_EXISTS) {
    auto metadata = metadataOf(folder);
    return metadata && metadata->isFolder ? Status(Done{}) : systemError(code);
  }
  if (code != ERROR_PATH_NOT_FOUND) return systemError(code);
  // Create the missing parents from the top down.
  for (std::size_t at = folder.find(L'\\', rootLength(folder)); at != std::wstring::npos;
       at = folder.find(L'\\', at + 1)) {
    const std::wstring parent = folder.substr(0, at);
    if (!::CreateDirectoryW(parent.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return lastError();
  }
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return lastError();
  return Done{};
}

Status FileSystem::copyFile(std::string_view source, std::string_view destination) const {
  TARNWICK_EXTENDED_OR_RETURN(from, source);
  TARNWICK_EXTENDED_OR_RETURN(to, destination);
  if (auto refused = refuseReadOnlyTarget(to); !refused) return refused;
  if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return lastError();
  return Done{};
}

Status FileSystem::rename(std::string_view from, std::string_view to) const {
  TARNWICK_EXTENDED_OR_RETURN(source, from);
  TARNWICK_EXTENDED_OR_RETURN(destination, to);
  // A new name that differs only in case names the entry itself.
  if (::CompareStringOrdinal(source.c_str(), -1, destination.c_str(), -1, TRUE) != CSTR_EQUAL)
    if (auto refused = refuseReadOnlyTarget(destination); !refused) return refused;
  if (!::MoveFileExW(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return lastError();
  return Done{};
}

}  // namespace tarnwick::platform
