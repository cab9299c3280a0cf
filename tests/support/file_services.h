// The file services over a temporary drive: the configured path scope, a
// user "bob" whose cache folder exists, and the executable in Tools\Tarnwick.
// Tests name paths with at() ("Users\\bob" -> "C:\Users\bob" where a folder
// plays C:, "<temporary folder>\Users\bob" on Windows), and the configured
// patterns are laid onto the drive's root the same way.
#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host_configuration.h"
#include "platform/filesystem.h"
#include "services/fs/fs_module.h"
#include "services/fs/path_module.h"
#include "services/fs/path_scope.h"
#include "silent_page.h"
#include "system_text.h"
#include "temporary_drive.h"

namespace tarnwick::testing {

// The text with ASCII letters in small letters: "c:\users\..." for "C:\Users\...".
inline std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// The text with forward slashes for backslashes: "C:/Users/..." for "C:\Users\...".
inline std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Configured patterns on drive C: ("C:/Users/**") laid onto the drive whose
// root is `root` ("C:\" or "<folder>\"): the same patterns, below that
// folder. "$RESOURCE" patterns stay as they are.
inline std::vector<std::string> patternsOnDrive(const std::vector<std::string>& configured, const std::string& root) {
  // The root becomes part of patterns: it must match itself literally.
  if (root.find_first_of("[]*?") != std::string::npos)
    throw std::runtime_error("the temporary drive's root holds a pattern character: " + root);
  std::vector<std::string> onDrive;
  for (const std::string& pattern : configured) {
    if (pattern.starts_with("C:/"))
      onDrive.push_back(slashed(root) + pattern.substr(3));
    else if (pattern.starts_with("$RESOURCE"))
      onDrive.push_back(pattern);
    else
      throw std::runtime_error("a configured pattern on no known root: " + pattern);
  }
  return onDrive;
}

class FileServices : public ::testing::Test {
 protected:
  using Json = bridge::Json;

  FileServices() {
    disk.folder("Users/bob/AppData/Local/com.tarnwick.application");
    disk.file("Users/bob/notes.txt", "hello");
    disk.folder("Windows/TEMP");
    disk.folder("ProgramData");
    disk.file("Tools/Tarnwick/tarnwick.exe");
    rebuild(folders);
  }

  // The scope and the modules again, for other base folders.
  void rebuild(const services::fs::BaseFolders& with) {
    folders = with;
    auto configuration = buildHostConfiguration();
    scope = std::make_shared<services::fs::PathScope>(
        files, folders.resource, patternsOnDrive(configuration->scopes.pathPatterns, disk.at("")));
    fsModule = services::fs::makeFsModule({scope, files, folders});
    pathModule = services::fs::makePathModule(folders);
  }

  Result<Json> fs(const std::string& cmd, const Json& message) { return fsModule->call(cmd, message, page); }
  Result<Json> path(const std::string& cmd, const Json& message) { return pathModule->call(cmd, message, page); }

  // The Windows path of `relative` below the drive's root (see TemporaryDrive::at).
  std::string at(std::string_view relative) const { return disk.at(relative); }

  TemporaryDrive disk;
  std::shared_ptr<platform::FileSystem> files =
      std::make_shared<platform::FileSystem>(platform::Drive(disk.root()));
  services::fs::BaseFolders folders{at("Users\\bob\\AppData\\Local"), at("Tools\\Tarnwick"),
                                    "com.tarnwick.application"};
  std::shared_ptr<services::fs::PathScope> scope;
  std::unique_ptr<services::Module> fsModule;
  std::unique_ptr<services::Module> pathModule;
  // The modules never send events: one would fail the test.
  SilentPage page{SilentPage::OnEvent::fail};
};

}  // namespace tarnwick::testing
