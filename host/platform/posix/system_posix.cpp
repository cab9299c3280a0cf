// POSIX answers to the process and user facts of platform/system.h. Only
// POSIX and portable C++ may live here.
#include "platform/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/drive.h"

namespace tarnwick::platform {
namespace {

std::string systemText(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

// An executable inside the drive folder is reported in Windows form, like a
// compatibility layer would; one outside it keeps its native path, which no
// Windows pattern or program search can reach.
std::string asReported(const std::filesystem::path& native) {
  if (auto windows = Drive::system().toWindows(native)) return *windows;
  return native.string();
}

Result<std::filesystem::path> nativeExecutable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot read the executable's path: " + systemText(ec.value()));
  return path;
}

Result<std::string> loginName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  int code = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
  if (code != 0) return fail("cannot read the user's login name: " + systemText(code));
  if (found == nullptr) return fail("cannot read the user's login name: no such user");
  return std::string(found->pw_name);
}

}  // namespace

Result<std::string> executablePath() {
  auto native = nativeExecutable();
  if (!native) return fail(native.error());
  return asReported(*native);
}

Result<std::string> executableFolder() {
  auto native = nativeExecutable();
  if (!native) return fail(native.error());
  return asReported(native->parent_path());
}

Result<std::string> localAppDataFolder() {
  auto login = loginName();
  if (!login) return fail(login.error());
  return "C:\\Users\\" + *login + "\\AppData\\Local";
}

Result<std::string> nativePathOf(const std::string& windowsPath) {
  auto native = Drive::system().toNative(windowsPath);
  if (!native) return fail("path " + windowsPath + " lies on no drive of this machine");
  return native->string();
}

Status createFolderWithParents(const std::string& windowsPath) {
  auto native = nativePathOf(windowsPath);
  if (!native) return fail(native.error());
  std::error_code ec;
  std::filesystem::create_directories(*native, ec);
  if (ec) return fail("cannot create folder " + windowsPath + ": " + systemText(ec.value()));
  return Done{};
}

std::vector<std::string> windowsFolders() { return {"C:\\Windows\\System32", "C:\\Windows"}; }

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace tarnwick::platform
