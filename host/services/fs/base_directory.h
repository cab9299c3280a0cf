// The well-known folders that a file or path call may be relative to, by the
// numbers the page sends, and where each lies on Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tarnwick::services::fs {

enum class BaseDirectory {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Desktop,
  Document,
  Download,
  Executable,
  Font,
  Home,
  Picture,
  Public,
  Runtime,
  Template,
  Video,
  Resource,
  App,
  Log,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
};

// The value of a number the page sent, or nothing outside 1 to 25.
std::optional<BaseDirectory> baseDirectoryNumbered(std::int64_t number);

std::string_view nameOf(BaseDirectory directory);

// What the host learns at start-up about the user's and its own folders, in
// Windows form.
struct BaseFolders {
  std::string localAppData;  // the known folder LocalAppData
  std::string resource;      // the folder that holds the host's executable
  std::string identifier;    // names the application's own folders
};

// The folder of a base directory; a failure for one that Windows does not
// have (Executable, Font, Runtime).
Result<std::string> folderOf(BaseDirectory directory, const BaseFolders& folders);

}  // namespace tarnwick::services::fs
