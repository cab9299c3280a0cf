// The answer of "readDir": a folder's entries as DiskEntry objects,
//   {"path": ..., "name": ..., "children": [...]}
// where "children" is present for a folder (or a link to one) and absent for
// a file.
#pragma once

#include <string>

#include "bridge/host_call.h"
#include "platform/filesystem.h"
#include "services/fs/path_scope.h"

namespace tarnwick::services::fs {

// Lists the folder at `folder` (a resolved path, kept as written in each
// entry's path). With `recursive`, folders are listed inside their entries;
// a link to a folder only when the scope admits the link's path, and never a
// folder that is already being listed further up (a link back up would
// never end). Fails with "path: <folder>: <system text>" when a folder
// cannot be listed or an entry's path is not valid Unicode.
Result<bridge::Json> listDiskEntries(const platform::FileSystem& files, const PathScope& scope,
                                     const std::string& folder, bool recursive);

}  // namespace tarnwick::services::fs
