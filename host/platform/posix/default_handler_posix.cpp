// The desktop's default handler on POSIX desktops: xdg-open. Only POSIX and
// portable C++ may live here.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/default_handler.h"

namespace tarnwick::platform {
namespace {

constexpr std::string_view kOpener = "xdg-open";

// The first executable file of that name in the folders of the host's PATH.
// Empty entries are skipped: the host's current folder is never searched.
std::optional<std::filesystem::path> findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view folders = path;
  while (!folders.empty()) {
    const std::size_t end = folders.find(':');
    const std::string_view folder = folders.substr(0, end);
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (folder.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace

Status openWithDefaultHandler(const std::string& address) {
  auto opener = findOnPath(kOpener);
  if (!opener) return fail(std::string(kOpener) + " was not found");
  return openWithProgram(*opener, address);
}

}  // namespace tarnwick::platform
