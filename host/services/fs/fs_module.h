// The "Fs" module: lists, tests, writes, reads and removes files and folders
// for the page, each path fenced by the path scope.
#pragma once

#include <memory>

#include "platform/filesystem.h"
#include "services/fs/base_directory.h"
#include "services/fs/path_scope.h"
#include "services/module.h"

namespace tarnwick::services::fs {

struct FsSetup {
  std::shared_ptr<const PathScope> scope;  // shared with the window's drop hook
  std::shared_ptr<const platform::FileSystem> files;
  BaseFolders folders;
};

std::unique_ptr<Module> makeFsModule(FsSetup setup);

}  // namespace tarnwick::services::fs
