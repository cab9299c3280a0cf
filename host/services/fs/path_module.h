// The "Path" module: turns a well-known base folder and a path into a path,
// and the simple Windows path operations. Pure text: no scope test, no disk.
#pragma once

#include <memory>

#include "services/fs/base_directory.h"
#include "services/module.h"

namespace tarnwick::services::fs {

std::unique_ptr<Module> makePathModule(BaseFolders folders);

}  // namespace tarnwick::services::fs
