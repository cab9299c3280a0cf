// The fence of the file services: a list of path patterns, fixed at start-up
// and grown only by files dropped on the window. A path is admitted when a
// pattern matches where the path really leads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "result.h"
#include "services/fs/glob.h"

namespace tarnwick::services::fs {

// "path not allowed on the configured scope: <path>".
Error scopeRefusal(const std::string& path);

class PathScope {
 public:
  // `patterns` as configured ("$RESOURCE/*", "C:/Users/**"...); "$RESOURCE"
  // stands for `resourceFolder`, the folder of the host's executable.
  PathScope(std::shared_ptr<const platform::FileSystem> files, const std::string& resourceFolder,
            const std::vector<std::string>& patterns);

  // Done, or the refusal "path not allowed on the configured scope: <path>".
  Status check(const std::string& path) const;
  bool admits(const std::string& path) const;

  // Whether the scope admits a path already known to be where it leads (a
  // removal's entry, reached without following links): tested as written,
  // so a link at its end is judged by its own name.
  bool admitsReached(const std::string& reachedPath) const;

  // Admits a file dropped on the window (its exact path), or a dropped folder
  // (the folder and its direct entries), for the rest of the process's life.
  void admitDropped(const std::string& windowsPath, bool isFolder);

  // The prepared patterns, in the order they were added.
  std::vector<std::string> patterns() const;

 private:
  // Adds the pattern text and the form that matches extended paths: the
  // canonical form of `existingPath` when something exists there, else the
  // text with the extended prefix. `suffix` (a pattern) follows both.
  void addPrepared(const std::string& text, const std::string& existingPath, const std::string& suffix);
  // Where the path really leads, normalised, or nothing when it is refused
  // before any pattern is asked.
  std::optional<std::string> testedForm(const std::string& path) const;
  bool anyPatternMatches(const std::string& tested) const;

  std::shared_ptr<const platform::FileSystem> files_;
  mutable std::mutex mutex_;  // guards allowed_
  std::vector<Glob> allowed_;
};

}  // namespace tarnwick::services::fs
