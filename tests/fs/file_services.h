// The file services over a temporary drive: the configured path scope, a
// user "bob" whose cache folder exists, and the executable in C:\Tools\Tarnwick.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "host_configuration.h"
#include "platform/filesystem.h"
#include "services/fs/fs_module.h"
#include "services/fs/path_module.h"
#include "services/fs/path_scope.h"
#include "temporary_drive.h"

namespace tarnwick::testing {

// The modules never send events; calls into the page fail the test.
class NoPage final : public bridge::PageLink {
 public:
  void emit(bridge::CallbackId, bridge::Json, std::function<void()> handedOver) override {
    ADD_FAILURE() << "a file service sent an event";
    handedOver();
  }
};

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
    scope = std::make_shared<services::fs::PathScope>(files, folders.resource,
                                                      configuration->scopes.pathPatterns);
    fsModule = services::fs::makeFsModule({scope, files, folders});
    pathModule = services::fs::makePathModule(folders);
  }

  Result<Json> fs(const std::string& cmd, const Json& message) { return fsModule->call(cmd, message, page); }
  Result<Json> path(const std::string& cmd, const Json& message) { return pathModule->call(cmd, message, page); }

  TemporaryDrive disk;
  std::shared_ptr<platform::FileSystem> files =
      std::make_shared<platform::FileSystem>(platform::Drive(disk.root()));
  services::fs::BaseFolders folders{"C:\\Users\\bob\\AppData\\Local", "C:\\Tools\\Tarnwick",
                                    "com.tarnwick.application"};
  std::shared_ptr<services::fs::PathScope> scope;
  std::unique_ptr<services::Module> fsModule;
  std::unique_ptr<services::Module> pathModule;
  NoPage page;
};

}  // namespace tarnwick::testing
