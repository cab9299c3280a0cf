/*
 * Builds the readDir answer by a depth-first walk in which list, entriesOf and childrenOf call
 * each other once per folder level. They share chain_, the identities of the folders from the
 * outermost to the current one, which stops the walk from entering a cycle. The first folder or
 * name that fails ends the whole listing.
 */
#include "services/fs/disk_entries.h"

#include <algorithm>
#include <vector>

#include "services/fs/windows_path.h"
#include "text/utf8.h"

namespace tarnwick::services::fs {
namespace {

using bridge::Json;
using platform::FileIdentity;

class Lister {
 public:
  Lister(const platform::FileSystem& files, const PathScope& scope, bool recursive)
      : files_(files), scope_(scope), recursive_(recursive) {}

  Result<Json> list(const std::string& folder) {
    auto identity = files_.identity(folder);
    // Push and pop depend on the same identity, and the result is held until after the pop, so the
    // chain is balanced on failure too. A folder whose identity cannot be read is still listed,
    // but cannot be recognised further down.
    if (identity) chain_.push_back(*identity);
    auto listed = entriesOf(folder);
    if (identity) chain_.pop_back();
    return listed;
  }

 private:
  Result<Json> entriesOf(const std::string& folder) {
    auto entries = files_.listFolder(folder);
    if (!entries) return fail("path: " + folder + ": " + entries.error());

    Json listed = Json::array();
    for (const platform::FolderEntry& entry : *entries) {
      std::string path = folder;
      if (path.empty() || !isPathSeparator(path.back())) path += '\\';
      path += entry.name;
      if (text::findUtf8Fault(path)) return fail("path: " + path + ": the path is not valid Unicode");

      Json item = {{"path", path}, {"name", entry.name}};
      if (entry.isFolder) {
        auto children = childrenOf(entry, path);
        if (!children) return children;
        item["children"] = std::move(*children);
      }
      listed.push_back(std::move(item));
    }
    return listed;
  }

  Result<Json> childrenOf(const platform::FolderEntry& entry, const std::string& path) {
    // Only ancestors are compared, so a folder reached by two separate branches is listed in both.
    // A folder that is not entered still gets an empty `children` list, which marks it as a
    // folder.
    bool descend = recursive_ && (!entry.isLink || scope_.admits(path)) &&
                   std::find(chain_.begin(), chain_.end(), entry.identity) == chain_.end();
    if (!descend) return Json::array();
    return list(path);
  }

  const platform::FileSystem& files_;
  const PathScope& scope_;
  const bool recursive_;
  std::vector<FileIdentity> chain_;  // the folders being listed, outermost first
};

}  // namespace

Result<Json> listDiskEntries(const platform::FileSystem& files, const PathScope& scope, const std::string& folder,
                             bool recursive) {
  return Lister(files, scope, recursive).list(folder);
}

}  // namespace tarnwick::services::fs
