// Files and folders as Windows shows them to the host, addressed by Windows
// paths ("C:\..."). A failure carries the system's text: its message for the
// error code followed by " (os error N)".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "result.h"

namespace tarnwick::platform {

// What tells one file or folder from every other: its volume and its number
// on that volume.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One entry of a folder.
struct FolderEntry {
  std::string name;
  bool isFolder = false;  // what the entry leads to is a folder (links followed)
  bool isLink = false;    // the entry itself is a link or junction
  FileIdentity identity;  // of what the entry leads to
};

// A file open for writing; closed when the object goes away.
class WritableFile {
 public:
  WritableFile(WritableFile&& other) noexcept;
  WritableFile& operator=(WritableFile&& other) noexcept;
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;
  ~WritableFile();

  // Writes all the bytes.
  Status write(std::string_view bytes);

 private:
  friend class FileSystem;
  explicit WritableFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // the system's handle of the open file; -1 when none
};

// Decides whether a removal may act on the entry it has reached: given the
// entry's path in the extended form ("\\?\C:\..."), its folders as they
// were opened on the way (never through a link), it answers Done or the
// failure that stops the removal.
using ReachedEntryCheck = std::function<Status(const std::string& reachedPath)>;

// The failure of a removal whose path leads through a link or junction;
// `linkPath` names the link ("C:\Users\alice\AppData\Local\Temp").
inline std::string removalThroughLinkText(std::string_view linkPath) {
  return "a removal does not pass through the link " + std::string(linkPath);
}

class FileSystem {
 public:
  explicit FileSystem(Drive drive) : drive_(std::move(drive)) {}

  // Whether the path's metadata can be read, links followed.
  bool exists(std::string_view path) const;

  // Where the path really leads, in the extended form "\\?\C:\..." with the
  // real letter case of every existing name and every link followed, also a
  // link whose target is missing; names that do not exist are kept as
  // written. Nothing when the path lies on no drive of this machine; an error
  // when it leads out of the drive or cannot be followed.
  Result<std::optional<std::string>> canonicalPath(std::string_view path) const;

  // The identity of what the path leads to.
  Result<FileIdentity> identity(std::string_view path) const;

  // The folder's entries in the order Windows enumerates them, without "."
  // and ".."; an entry whose metadata cannot be read is left out.
  Result<std::vector<FolderEntry>> listFolder(std::string_view path) const;

  // The removals reach their entry by opening its folders one at a time from
  // the drive's root, never following a link or junction (a path that leads
  // through one fails with removalThroughLinkText), ask `admitted` (when
  // given) about the entry reached, and delete it relative to its opened
  // folder. A link at the path itself is removed as a link.

  // Deletes a file or a link; a read-only file is refused.
  Status removeFile(std::string_view path, const ReachedEntryCheck& admitted = {}) const;

  // Removes an empty folder, or the link at the path when it leads to one.
  Status removeEmptyFolder(std::string_view path, const ReachedEntryCheck& admitted = {}) const;

  // Removes a folder with everything below it: links met are removed as
  // links, read-only files too.
  Status removeTree(std::string_view path, const ReachedEntryCheck& admitted = {}) const;

  // Creates the file, or empties an existing one, for writing. Missing
  // folders are not created; a read-only file is refused.
  Result<WritableFile> createFile(std::string_view path) const;

  Result<std::string> readFile(std::string_view path) const;

  Status createFolder(std::string_view path, bool withParents) const;

  // Copies the file's content, replacing an existing destination unless that
  // one is read-only.
  Status copyFile(std::string_view source, std::string_view destination) const;

  // Moves or renames, replacing an existing destination file unless that one
  // is read-only.
  Status rename(std::string_view from, std::string_view to) const;

 private:
  Drive drive_;
};

}  // namespace tarnwick::platform
