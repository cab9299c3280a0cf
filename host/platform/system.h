// Facts about the running process and its user that only the operating
// system knows. Paths are answered in Windows form where the drive layer can
// express them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace tarnwick::platform {

// The full path of the running executable, file name and extension included.
Result<std::string> executablePath();

// The folder that holds the running executable.
Result<std::string> executableFolder();

// The user's local application-data folder (the known folder LocalAppData).
Result<std::string> localAppDataFolder();

// Creates a folder given in Windows form, with any missing parents.
Status createFolderWithParents(const std::string& windowsPath);

// The native form of a Windows path, for handing to libraries that open
// files themselves (the web view's data folder).
Result<std::string> nativePathOf(const std::string& windowsPath);

// The Windows system folder and the Windows folder, in that order, where a
// bare program name is looked for after the host's own folder (Windows form).
std::vector<std::string> windowsFolders();

// The host's own environment variable as UTF-8, or nothing when it is unset.
std::optional<std::string> environmentVariable(const std::string& name);

}  // namespace tarnwick::platform
