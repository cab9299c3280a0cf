// Files and folders through the wide-character Win32 API. Every path goes to
// the system in its extended form (extended_path.h), so long paths work and
// no name is turned into a device. Win32 and portable C++ may live here.
//
// What Windows itself decides is left to it: the order of a folder's
// entries, read-only files refused by deletion and by writing, case-only
// renames. Added here: metadata follows links (a link's own attributes are
// never taken for its target's), a canonical path follows also a link that
// leads nowhere, and the removals never act through a link: they open their
// way from the drive's root one folder at a time (entry_handles.h), delete
// by handle, remove links met inside a tree as links, and retry entries that
// are busy.
#include "platform/filesystem.h"

#include <windows.h>

#include <vector>

#include "platform/win32/entry_handles.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/link_target.h"
#include "platform/win32/removal_retry.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::platform {
namespace {

using win32::EntryKind;
using win32::extendedPathOf;
using win32::isLinkTag;
using win32::lastError;
using win32::OpenedEntry;
using win32::systemError;
using win32::UniqueHandle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Opens what the path leads to, links followed, for reading its metadata
// only; folders too.
UniqueHandle openFollowing(const std::wstring& path) {
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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

// A path for an error text: without its "\\?\" prefix.
std::string shownPath(const std::wstring& extended) {
  auto utf8 = win32::utf8FromWide(win32::withoutExtendedPrefix(extended));
  return utf8 ? std::move(*utf8) : std::string("(a path that is not valid Unicode)");
}

// ---------------------------------------------------------------- where a path leads

// Where the extended path really leads. The longest leading part that can be
// opened (links followed) is asked of the system and the names below it are
// kept as written: names that do not exist, and names that this user may
// not look at. A link on the way whose target cannot be opened is followed
// by its own data instead, and the search begins again at its destination.
Result<std::wstring> followedPath(std::wstring path) {
  constexpr int kMostLinks = 63;  // as many as the system follows in one name
  for (int links = 0;; ++links) {
    const std::size_t root = rootLength(path);
    while (path.size() > root && path.back() == L'\\') path.pop_back();
    std::wstring existing = path;
    std::wstring missing;
    std::wstring destination;
    for (;;) {
      if (UniqueHandle file = openFollowing(existing); file.valid()) {
        auto final = win32::finalPathOf(file.get());
        if (!final) return fail(final.error());
        return missing.empty() ? std::move(*final) : joined(*final, missing);
      }
      const DWORD code = ::GetLastError();
      auto link = win32::linkDestinationOf(existing);
      if (!link) return fail(link.error());
      if (*link) {
        destination = std::move(**link);
        break;
      }
      if (existing.size() <= root) return systemError(code);  // not even the volume's root
      const std::size_t cut = existing.find_last_of(L'\\');
      std::wstring name = existing.substr(cut + 1);
      missing = missing.empty() ? name : name + L'\\' + missing;
      existing.resize(std::max(cut, root));  // a root keeps its backslash
    }
    if (links == kMostLinks) return systemError(ERROR_CANT_RESOLVE_FILENAME);
    path = missing.empty() ? std::move(destination) : joined(destination, missing);
  }
}

// ---------------------------------------------------------------- reaching an entry

constexpr ACCESS_MASK kPassingAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kRemovalAccess = DELETE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kListingAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE;

// The open folder that holds the entry a removal is after, and the entry's
// name in it.
struct ReachedFolder {
  UniqueHandle folder;
  std::wstring entryName;
};

// Opens the folders of the path from the drive's root one at a time, each
// relative to the one before and never through a link or junction, so that
// no link on the way can send the removal elsewhere. A link on the way fails
// the removal, naming the link.
Result<ReachedFolder> reachFolderOf(const std::wstring& extended) {
  const std::size_t root = rootLength(extended);
  std::vector<std::wstring> names;
  for (std::size_t at = root; at < extended.size();) {
    std::size_t end = extended.find(L'\\', at);
    if (end == std::wstring::npos) end = extended.size();
    if (end > at) names.push_back(extended.substr(at, end - at));
    at = end + 1;
  }
  if (names.empty()) return systemError(ERROR_ACCESS_DENIED);  // a volume's root is not removed
  // An extended path keeps "." and ".." as written; as names they would step
  // elsewhere than down.
  for (const std::wstring& name : names)
    if (name == L"." || name == L"..") return systemError(ERROR_INVALID_NAME);

  const std::wstring rootPath = extended.substr(0, root);
  UniqueHandle folder(::CreateFileW(rootPath.c_str(), kPassingAccess | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return lastError();
  std::wstring passed = rootPath;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    passed = joined(passed, names[i]);
    OpenedEntry next = win32::openEntryIn(folder.get(), names[i], kPassingAccess);
    // A folder on the way that is missing leaves the path not found, as
    // the system says for a whole path.
    if (!next.ok()) return systemError(next.error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : next.error);
    auto kind = win32::entryKindOf(next.handle.get());
    if (!kind) return lastError();
    if (kind->isLink()) return fail(removalThroughLinkText(shownPath(passed)));
    if (!kind->isFolder()) return systemError(ERROR_PATH_NOT_FOUND);
    folder = std::move(next.handle);
  }
  return ReachedFolder{std::move(folder), names.back()};
}

// Asks `admitted` about the reached entry, named by where its folder really
// is (as it is open now) and its name.
Status checkReached(const ReachedEntryCheck& admitted, const ReachedFolder& reached) {
  if (!admitted) return Done{};
  auto folder = win32::finalPathOf(reached.folder.get());
  if (!folder) return fail(folder.error());
  auto path = win32::utf8FromWide(joined(*folder, reached.entryName));
  if (!path) return fail(path.error());
  return admitted(*path);
}

// ---------------------------------------------------------------- deleting by handle

// The extended disposition's value in FILE_INFO_BY_HANDLE_CLASS, which
// MinGW-w64's headers declare only for a Windows version they never select.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// Whether the system lacks the extended disposition: Windows 10 before
// version 1709, file systems without POSIX deletion, Wine.
bool lacksExtendedDisposition(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
}

// Gives the open entry (opened with FILE_WRITE_ATTRIBUTES) these attributes;
// its times stay.
bool setAttributes(HANDLE entry, DWORD attributes) {
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};  // times of zero are left as they are
  basic.FileAttributes = attributes & kSettable;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // zero would change nothing
  return ::SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
}

// Deletes the entry open with DELETE access; a link is deleted itself. Its
// name goes as soon as the handle is closed (with the older disposition:
// when every handle to it is). A read-only entry is deleted only when
// `evenReadOnly`: inside a tree.
DWORD deleteOpenEntry(HANDLE entry, const EntryKind& kind, bool evenReadOnly) {
  FILE_DISPOSITION_INFO_EX extended{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  if (evenReadOnly) extended.Flags |= FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
  if (::SetFileInformationByHandle(entry, kFileDispositionInfoEx, &extended, sizeof extended)) return ERROR_SUCCESS;
  DWORD code = ::GetLastError();
  if (!lacksExtendedDisposition(code)) return code;

  // The older disposition refuses a read-only entry: the attribute is
  // cleared first and put back if the deletion fails, so that an entry that
  // stays keeps its protection.
  UniqueHandle writable;
  if (evenReadOnly && kind.isReadOnly()) {
    OpenedEntry reopened = win32::reopenEntry(entry, FILE_WRITE_ATTRIBUTES);
    if (!reopened.ok()) return reopened.error;
    if (!setAttributes(reopened.handle.get(), kind.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
      return ::GetLastError();
    writable = std::move(reopened.handle);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition)) return ERROR_SUCCESS;
  code = ::GetLastError();
  if (writable.valid()) setAttributes(writable.get(), kind.attributes);
  return code;
}

DWORD removeOpenTreeEntry(HANDLE entry);

// Removes the entry `name` of the open folder as part of a tree: opened
// relative to the folder, so that no name below the tree's top can lead
// out of it, whatever is renamed or replaced meanwhile.
DWORD removeTreeEntry(HANDLE folder, const std::wstring& name) {
  OpenedEntry entry;
  const DWORD opened = win32::removeRetrying([&] {
    entry = win32::openEntryIn(folder, name, kRemovalAccess);
    return entry.error;
  });
  if (opened != ERROR_SUCCESS) return opened;
  return removeOpenTreeEntry(entry.handle.get());
}

// Deletes everything inside the open folder; an entry that has vanished
// meanwhile is skipped.
DWORD emptyFolder(HANDLE folder) {
  OpenedEntry listing = win32::reopenEntry(folder, kListingAccess, FILE_DIRECTORY_FILE);
  if (!listing.ok()) return listing.error;
  auto names = win32::entryNamesIn(listing.handle.get());
  if (!names) return ::GetLastError();
  for (const std::wstring& name : *names) {
    const DWORD code = removeTreeEntry(listing.handle.get(), name);
    if (code != ERROR_SUCCESS && !isMissing(code)) return code;
  }
  return ERROR_SUCCESS;
}

// Removes the open entry of a tree by what it is: a link as a link (its
// target untouched), a folder with everything below it, a file even when it
// is read-only.
DWORD removeOpenTreeEntry(HANDLE entry) {
  auto kind = win32::entryKindOf(entry);
  if (!kind) return ::GetLastError();
  if (kind->isFolder() && !kind->isLink())
    if (const DWORD emptied = emptyFolder(entry); emptied != ERROR_SUCCESS) return emptied;
  return win32::removeRetrying([&] { return deleteOpenEntry(entry, *kind, true); });
}

// Declares `name`, the extended form of the path `text`, or returns the
// conversion's error from the calling function.
#define TARNWICK_EXTENDED_OR_RETURN(name, text)        \
  auto name##Result = extendedPathOf(text);            \
  if (!name##Result) return fail(name##Result.error()); \
  const std::wstring& name = *name##Result

// A removal's entry, opened without passing through a link, and its kind.
struct EntryToRemove {
  UniqueHandle handle;
  win32::EntryKind kind;
};

// Reaches the entry of `path` for a removal, asks `admitted` about it where
// it was reached, and tells its kind. With `retryBusy` the open is tried
// again while the system says the entry is in use.
Result<EntryToRemove> openForRemoval(std::string_view path, const ReachedEntryCheck& admitted, bool retryBusy) {
  auto extended = extendedPathOf(path);
  if (!extended) return fail(extended.error());
  auto reached = reachFolderOf(*extended);
  if (!reached) return fail(reached.error());
  OpenedEntry entry;
  auto open = [&] {
    entry = win32::openEntryIn(reached->folder.get(), reached->entryName, kRemovalAccess);
    return entry.error;
  };
  const DWORD opened = retryBusy ? win32::removeRetrying(open) : open();
  if (opened != ERROR_SUCCESS) return systemError(opened);
  if (auto checked = checkReached(admitted, *reached); !checked) return fail(checked.error());
  auto kind = win32::entryKindOf(entry.handle.get());
  if (!kind) return lastError();
  return EntryToRemove{std::move(entry.handle), *kind};
}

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

  auto followed = followedPath(*extended);
  if (!followed) return fail(followed.error());
  auto utf8 = win32::utf8FromWide(*followed);
  if (!utf8) return fail(utf8.error());
  return std::optional<std::string>{std::move(*utf8)};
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

Status FileSystem::removeFile(std::string_view path, const ReachedEntryCheck& admitted) const {
  auto entry = openForRemoval(path, admitted, false);
  if (!entry) return fail(entry.error());
  // A link goes as a link. A folder is no file, and a read-only file stays:
  // Windows answers both with access denied.
  const win32::EntryKind& kind = entry->kind;
  if (!kind.isLink() && (kind.isFolder() || kind.isReadOnly())) return systemError(ERROR_ACCESS_DENIED);
  return statusOf(deleteOpenEntry(entry->handle.get(), kind, false));
}

Status FileSystem::removeEmptyFolder(std::string_view path, const ReachedEntryCheck& admitted) const {
  auto entry = openForRemoval(path, admitted, false);
  if (!entry) return fail(entry.error());
  // A folder link goes as a link; a file, or a link to one, is no folder.
  if (!entry->kind.isFolder()) return systemError(ERROR_DIRECTORY);
  return statusOf(deleteOpenEntry(entry->handle.get(), entry->kind, false));
}

Status FileSystem::removeTree(std::string_view path, const ReachedEntryCheck& admitted) const {
  auto entry = openForRemoval(path, admitted, true);
  if (!entry) return fail(entry.error());
  // A link at the path goes as a link; a file is no tree.
  if (!entry->kind.isLink() && !entry->kind.isFolder()) return systemError(ERROR_DIRECTORY);
  return statusOf(removeOpenTreeEntry(entry->handle.get()));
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
