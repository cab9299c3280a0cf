// Win32 answers to the process and user facts of platform/system.h. Win32
// and portable C++ may live here.
#include "platform/system.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "platform/filesystem.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::platform {
namespace {

using win32::lastError;
using win32::systemError;

// The executable's own path, as Windows reports it. The buffer grows until
// the whole path fits: a path longer than MAX_PATH is cut off otherwise.
Result<std::wstring> moduleFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return lastError();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return systemError(ERROR_INSUFFICIENT_BUFFER);
    path.resize(path.size() * 2);
  }
}

// The folder part of a path, without a trailing backslash unless it is a
// root ("C:\").
std::wstring folderOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return path;
  if (cut == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, cut);
}

struct TaskMemFreer {
  void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

}  // namespace

Result<std::string> executablePath() {
  auto path = moduleFileName();
  if (!path) return fail("cannot read the executable's path: " + path.error());
  auto utf8 = win32::utf8FromWide(*path);
  if (!utf8) return fail("cannot read the executable's path: " + utf8.error());
  return utf8;
}

Result<std::string> executableFolder() {
  auto path = moduleFileName();
  if (!path) return fail("cannot read the executable's path: " + path.error());
  auto utf8 = win32::utf8FromWide(folderOf(*path));
  if (!utf8) return fail("cannot read the executable's path: " + utf8.error());
  return utf8;
}

Result<std::string> localAppDataFolder() {
  wchar_t* found = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &found);
  std::unique_ptr<wchar_t, TaskMemFreer> owned(found);  // freed also on failure
  if (FAILED(result)) {
    // Known-folder errors are HRESULTs that wrap a Win32 code where they can.
    const DWORD code = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : DWORD(result);
    return fail("cannot find the local application-data folder: " + win32::systemText(code));
  }
  auto utf8 = win32::utf8FromWide(found);
  if (!utf8) return fail("cannot find the local application-data folder: " + utf8.error());
  return utf8;
}

Result<std::string> nativePathOf(const std::string& windowsPath) {
  if (!Drive::system().toNative(windowsPath)) return fail("path " + windowsPath + " lies on no drive of this machine");
  return windowsPath;
}

Status createFolderWithParents(const std::string& windowsPath) {
  FileSystem files{Drive::system()};
  auto created = files.createFolder(windowsPath, true);
  if (!created) return fail("cannot create folder " + windowsPath + ": " + created.error());
  return Done{};
}

std::vector<std::string> windowsFolders() {
  std::vector<std::string> folders;
  for (auto get : {&::GetSystemDirectoryW, &::GetWindowsDirectoryW}) {
    wchar_t folder[MAX_PATH + 1];
    const UINT length = get(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) continue;
    if (auto utf8 = win32::utf8FromWide({folder, length})) folders.push_back(std::move(*utf8));
  }
  return folders;
}

std::optional<std::string> environmentVariable(const std::string& name) {
  auto wideName = win32::wideFromUtf8(name);
  if (!wideName) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length = ::GetEnvironmentVariableW(wideName->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      auto utf8 = win32::utf8FromWide(value);
      return utf8 ? std::optional<std::string>(std::move(*utf8)) : std::nullopt;
    }
    value.resize(length);
  }
}

}  // namespace tarnwick::platform
