// The temporary drive on Windows, a folder of the real drive. Win32 and
// portable C++ may live here.
#include "temporary_drive.h"

#include <windows.h>
#include <winioctl.h>

#include <iterator>
#include <stdexcept>

#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "reparse_data_win32.h"

namespace tarnwick::testing {
namespace temporary_drive_detail {

using platform::win32::UniqueHandle;

// Throws on text that has no UTF-8 form, such as a lone surrogate, so that no key or path is
// silently altered.
std::string utf8Of(const std::wstring& text) {
  auto utf8 = platform::win32::utf8FromWide(text);
  if (!utf8) throw std::runtime_error("a temporary path is not valid Unicode");
  return *utf8;
}

// The extended form, so that deep trees can be described and removed too.
std::wstring extended(std::filesystem::path path) { return L"\\\\?\\" + path.make_preferred().wstring(); }

// Opens the entry at `path`, never what it leads to: the reparse flag stops the system from
// following a link, and the backup flag is what lets CreateFileW open a folder. Everything is
// shared, so that the handle does not keep others from using or deleting the entry. On failure the
// handle is invalid, which callers test with valid().
UniqueHandle openItself(const std::wstring& path, DWORD access) {
  return UniqueHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
}

// Whether the entry itself is a symbolic link or a junction.
bool isLink(const std::wstring& path) {
  UniqueHandle entry = openItself(path, FILE_READ_ATTRIBUTES);
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!entry.valid() || !::GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &info, sizeof info))
    return false;
  // The attribute alone does not make a link: other kinds of entry carry reparse points as well,
  // so the tag decides.
  return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (info.ReparseTag == IO_REPARSE_TAG_SYMLINK || info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

// A link's reparse data as the system holds it: its tag and target.
std::string reparseDataOf(const std::wstring& path) {
  UniqueHandle entry = openItself(path, FILE_READ_ATTRIBUTES);
  // The largest size reparse data can have, so one call is enough; the string is then cut to the
  // bytes returned.
  std::string data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  DWORD returned = 0;
  if (!entry.valid() || !::DeviceIoControl(entry.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                           static_cast<DWORD>(data.size()), &returned, nullptr))
    return "(unreadable)";
  data.resize(returned);
  return data;
}

// Makes `at` a junction to the folder `target` (an absolute path): the
// mount-point reparse data names the target as "\??\<target>" for the
// system and as written for display.
bool makeJunction(const std::wstring& at, const std::wstring& target) {
  // A junction is an empty folder given reparse data, so the folder comes first. An entry already
  // at `at` makes this fail and is left alone.
  if (!::CreateDirectoryW(at.c_str(), nullptr)) return false;
  std::string data = reparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\" + target, target);

  UniqueHandle entry = openItself(at, GENERIC_WRITE);
  DWORD returned = 0;
  const bool made = entry.valid() && ::DeviceIoControl(entry.get(), FSCTL_SET_REPARSE_POINT, data.data(),
                                                       static_cast<DWORD>(data.size()), nullptr, 0, &returned,
                                                       nullptr);
  // Closed before the folder is removed, as a deletion would otherwise stay pending until the last
  // handle is gone.
  entry.reset();
  // A failed attempt leaves no plain folder behind where the caller asked for a link.
  if (!made) ::RemoveDirectoryW(at.c_str());
  // Wine may answer success and make nothing.
  return made && isLink(at);
}

// Makes `at` a symbolic link to `target`, as written (absolute, or relative
// to the link's folder). Wine may answer success and make nothing.
bool makeSymbolicLink(const std::wstring& at, const std::wstring& target, bool toFolder) {
  // The first flag lets an ordinary user make the link in developer mode. Windows records in the
  // link whether it leads to a folder, so the caller must say which.
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  return ::CreateSymbolicLinkW(at.c_str(), target.c_str(), flags) && isLink(at);
}

// Declared ahead because clear() and removeEntry() call each other on the way down a tree.
void removeEntry(const std::wstring& path);

// Removes the folder and everything below it.
void clear(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  // The search handle is closed before the folder itself is removed, which works only once the
  // folder is empty. Results are not checked, so an entry that cannot be removed stays, and its
  // folder with it.
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following ".." would climb out and delete the parent's content.
      if (name != L"." && name != L"..") removeEntry(folder + L"\\" + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// Removes the entry at `path` with the system's calls only: a folder with
// everything below it, a link as a link, a file even when it is read-only.
void removeEntry(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());  // a link's own
  // Nothing there counts as removed already.
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const bool isReparsePoint = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  // DeleteFileW refuses a read-only file, so the attributes are reset first.
  if (!isReparsePoint) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A junction has both the folder and the reparse attribute. Going into it with clear() would
  // delete the content of its target, so it is removed by RemoveDirectoryW, which takes away the
  // link alone.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !isReparsePoint)
    clear(path);
  else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    ::RemoveDirectoryW(path.c_str());
  else
    ::DeleteFileW(path.c_str());
}

// Adds an entry to `entries` for everything below `folder`, calling itself for subfolders.
// `relative` is the folder's own key, empty at the top, and prefixes the keys of what it holds. A
// folder that cannot be listed adds nothing below itself.
void describe(const std::wstring& folder, const std::string& relative,
                     std::map<std::string, std::string>& entries) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const std::string shown = relative.empty() ? utf8Of(name) : relative + "\\" + utf8Of(name);
    // Attributes outside this set, such as the archive bit, are left out of the comparison. A
    // read-only file with the archive bit has 33, of which 1 is kept, so its description is "1
    // content"; a plain folder has "16 ".
    constexpr DWORD kTold = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    std::string description = std::to_string(found.dwFileAttributes & kTold) + " ";
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // Tested before the folder attribute, so that a junction is described by its data and not
      // entered.
      description += "-> " + reparseDataOf(path);
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      describe(path, shown, entries);
    } else {
      std::ifstream in(std::filesystem::path(path), std::ios::binary);
      description += std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[shown] = description;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace temporary_drive_detail

TemporaryDrive::TemporaryDrive() {
  namespace detail = temporary_drive_detail;
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the length without the NUL, and its path ends in a backslash, so the name
  // can be appended directly.
  const std::wstring parent(temp, ::GetTempPathW(MAX_PATH + 1, temp));
  std::wstring made;
  // Ticks mixed with the process id give processes running side by side different starting
  // numbers. A name already taken moves on to the next number, while any other error ends the
  // loop, which would otherwise never stop.
  for (unsigned attempt = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);; ++attempt) {
    made = parent + L"tarnwick-fs-" + std::to_wstring(attempt);
    if (::CreateDirectoryW(made.c_str(), nullptr)) break;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create a temporary folder");
  }
  // Named by its real path, as the system answers where a path leads: the
  // temporary folder may be named through a short name or another case.
  detail::UniqueHandle folder = detail::openItself(made, FILE_READ_ATTRIBUTES);
  // Room for the longest extended path. A buffer that is too small would be answered with the size
  // needed, which the check on `length` below catches.
  std::wstring real(32768, L'\0');
  const DWORD length = folder.valid() ? ::GetFinalPathNameByHandleW(folder.get(), real.data(),
                                                                   static_cast<DWORD>(real.size()), 0)
                                      : 0;
  if (length == 0 || length >= real.size() || real.compare(0, 4, L"\\\\?\\") != 0)
    throw std::runtime_error("cannot tell where the temporary folder lies");
  real.resize(length);
  // Takes off the "\\?\" prefix just checked: "\\?\C:\Temp\x" becomes "C:\Temp\x". Tests see the
  // plain form, and extended() puts the prefix back for the helpers that walk the tree.
  real.erase(0, 4);
  base_ = real;
  std::filesystem::create_directory(root());
  std::filesystem::create_directory(outside());
  // Set last, since root() depends on `base_`.
  windowsRoot_ = detail::utf8Of(root().wstring()) + "\\";
}

TemporaryDrive::~TemporaryDrive() { temporary_drive_detail::clear(temporary_drive_detail::extended(base_)); }

void TemporaryDrive::remove(const std::string& relative) const {
  temporary_drive_detail::removeEntry(temporary_drive_detail::extended(native(relative)));
}

void TemporaryDrive::readOnlyFile(const std::string& relative, const std::string& content) const {
  file(relative, content);
  // The attribute comes after the content, as a read-only file cannot be opened for writing.
  if (!::SetFileAttributesW(native(relative).c_str(), FILE_ATTRIBUTE_READONLY))
    throw std::runtime_error("cannot make " + relative + " read-only");
}

bool TemporaryDrive::makesLinks() const {
  namespace detail = temporary_drive_detail;
  // Probed once per process, in the folder of whichever object asks first, and the answer then
  // serves every other object. Both a junction and a symbolic link to a file must succeed, because
  // link() uses either depending on the target.
  static const bool makes = [this] {
    const std::filesystem::path probe = base_ / "link-probe";
    std::filesystem::create_directory(probe);
    std::ofstream(probe / "file") << "probe";
    const bool made = detail::makeJunction((probe / "junction").wstring(), outside().wstring()) &&
                      detail::makeSymbolicLink((probe / "file-link").wstring(), (probe / "file").wstring(), false);
    // The probe lies beside the drive folder, inside what snapshot() describes, so it must be gone
    // before the answer is returned.
    detail::clear(detail::extended(probe));
    return made;
  }();
  return makes;
}

bool TemporaryDrive::makesRelativeLinks() const {
  namespace detail = temporary_drive_detail;
  static const bool makes = [this] {
    const std::filesystem::path probe = base_ / "relative-link-probe";
    std::filesystem::create_directories(probe / "folder");
    std::ofstream(probe / "file") << "probe";
    // exists() follows the link, so the last condition shows that "file" is looked up from the
    // link's folder and not from the process's current one.
    const bool made = detail::makeSymbolicLink((probe / "folder-link").wstring(), L"folder", true) &&
                      detail::makeSymbolicLink((probe / "file-link").wstring(), L"file", false) &&
                      std::filesystem::exists(probe / "file-link");
    detail::clear(detail::extended(probe));
    return made;
  }();
  return makes;
}

void TemporaryDrive::link(const std::string& relative, const std::filesystem::path& target) const {
  namespace detail = temporary_drive_detail;
  std::filesystem::create_directories(native(relative).parent_path());
  // `relative` has forward slashes; the system calls get backslashes.
  const std::wstring at = native(relative).make_preferred().wstring();
  bool made = false;
  if (target.is_relative()) {
    // Resolved from the link's folder, since is_directory(target) alone would count from the
    // current folder. For a link "a/l" to "../b" it looks at a/../b below the root.
    const bool toFolder = std::filesystem::is_directory(native(relative).parent_path() / target);
    made = detail::makeSymbolicLink(at, std::filesystem::path(target).make_preferred().wstring(), toFolder);
  } else {
    const std::wstring to = std::filesystem::path(target).make_preferred().wstring();
    // Junctions need no special right, so folders get one. A target that does not exist is no
    // folder and gets a symbolic link of the file kind.
    made = std::filesystem::is_directory(target) ? detail::makeJunction(at, to)
                                                 : detail::makeSymbolicLink(at, to, false);
  }
  if (!made) throw std::runtime_error("cannot make the link " + relative + ": " + kNoLinks);
}

std::map<std::string, std::string> TemporaryDrive::snapshot() const {
  std::map<std::string, std::string> entries;
  // Starts with an empty key, so the keys begin with "drive_c" or "outside".
  temporary_drive_detail::describe(temporary_drive_detail::extended(base_), "", entries);
  return entries;
}

}  // namespace tarnwick::testing
