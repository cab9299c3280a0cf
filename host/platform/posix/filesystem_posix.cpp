// POSIX files behind Windows paths: the folder of the Drive plays drive C:,
// and the Windows behaviour the host's callers can observe is emulated where
// it is made. Only POSIX and portable C++ may live here.
//
// Emulated: names that differ only in ASCII letter case are one (Drive);
// a regular file without any write permission bit is read-only, the way the
// read-only attribute works on Windows (ownership and access(2) play no part,
// so the rule also holds for root); symbolic links play links and junctions.
// System texts are strerror's with the errno code. Not emulated: reserved
// device names (CON, NUL...), trailing dots and spaces, sharing locks.
#include "platform/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::platform {
namespace {

namespace fs = std::filesystem;

std::string systemText(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

Error systemError(int code) { return fail(systemText(code)); }

// A file descriptor that is closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct CloseDirectory {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

// The read-only attribute of Windows: a regular file nobody may write.
bool isReadOnly(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0; }

bool statFollowing(const fs::path& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }
bool statOfLink(const fs::path& path, struct stat& info) { return ::lstat(path.c_str(), &info) == 0; }

// The native path behind a Windows path. A name Windows cannot hold fails as
// Windows fails it (invalid argument); a path on no drive of this machine
// does not exist.
Result<fs::path> nativeOf(const Drive& drive, std::string_view path) {
  if (!Drive::holdsOnlyValidNames(path)) return systemError(EINVAL);
  auto native = drive.toNative(path);
  if (!native) return systemError(ENOENT);
  return *native;
}

// Windows refuses to replace or write a read-only file, whoever asks.
Status refuseReadOnlyTarget(const fs::path& native) {
  struct stat info{};
  if (statFollowing(native, info) && isReadOnly(info)) return systemError(EACCES);
  return Done{};
}

// NTFS enumerates a folder sorted by upper-cased name; names that differ
// only in case (possible here, not there) keep their byte order.
bool enumeratedBefore(const FolderEntry& a, const FolderEntry& b) {
  auto upper = [](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  };
  return std::pair(upper(a.name), a.name) < std::pair(upper(b.name), b.name);
}

// The path that an existing file's native path leads to, as the kernel
// resolved it when opening it: one open and one read of its /proc name in
// place of a look at every name along the path. Nothing when that cannot
// tell (the path is missing, /proc is not there, or the answer is unclear).
std::optional<fs::path> resolvedByKernel(const fs::path& native) {
  Descriptor opened(::open(native.c_str(), O_PATH | O_CLOEXEC));
  if (!opened.valid()) return std::nullopt;
  const std::string procName = "/proc/self/fd/" + std::to_string(opened.get());
  char target[PATH_MAX];
  ssize_t length = ::readlink(procName.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || target[0] != '/') return std::nullopt;
  std::string_view resolved(target, static_cast<std::size_t>(length));
  // A file removed meanwhile reads back with this mark, which a real name
  // may also end with.
  if (resolved.ends_with(" (deleted)")) return std::nullopt;
  return fs::path(std::string(resolved));
}

// Follows every link of an absolute native path, also a link whose target is
// missing; names that do not exist or cannot be looked at are kept as they
// are. ".." met in a link's target is resolved on the resolved path, as the
// system does.
Result<fs::path> followLinks(const fs::path& native) {
  if (native.is_absolute()) {
    if (auto resolved = resolvedByKernel(native)) return *resolved;
  }
  constexpr int kMostLinks = 40;  // the kernel's own limit (ELOOP)
  std::vector<std::string> pending;
  auto pushInFront = [&pending](const fs::path& path) {
    std::vector<std::string> names;
    for (const auto& name : path.relative_path()) names.push_back(name.string());
    pending.insert(pending.end(), names.rbegin(), names.rend());
  };
  std::error_code ec;
  fs::path absolute = fs::absolute(native, ec);
  if (ec) return systemError(ec.value());
  pushInFront(absolute);

  fs::path current = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      current = current.parent_path();
      continue;
    }
    fs::path next = current / name;
    struct stat info{};
    // What cannot be looked at (missing, or unreadable to this user) is kept
    // as written: the rest of the path below it cannot be reached through a
    // link either, but may still climb back with "..". So is a link beyond
    // the kernel's limit, or one whose target cannot be read.
    fs::path target;
    bool followed = statOfLink(next, info) && S_ISLNK(info.st_mode) && ++links <= kMostLinks;
    if (followed) target = fs::read_symlink(next, ec);
    if (!followed || ec) {
      current = next;
      continue;
    }
    if (target.is_absolute()) current = "/";
    pushInFront(target);
  }
  return current;
}

// Runs a removal, again a bounded number of times while the system says the
// entry is busy or the folder is not yet empty (another process may still be
// letting go of it or adding to it).
template <class Removal>
int removeRetrying(const Removal& remove) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (remove() == 0) return 0;
    int code = errno;
    bool transient = code == EBUSY || code == ENOTEMPTY || code == EEXIST || code == ETXTBSY;
    if (!transient || attempt == kAttempts) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
}

// Deletes everything inside the open folder. Entries are opened relative to
// their folder and never through a link, so a link swapped in meanwhile is
// removed as a link and nothing outside the tree is touched.
int removeContents(int folder) {
  int listing = ::dup(folder);
  if (listing < 0) return errno;
  DirectoryStream stream(::fdopendir(listing));
  if (!stream) {
    int code = errno;
    ::close(listing);
    return code;
  }
  std::vector<std::string> names;
  for (errno = 0; dirent* entry = ::readdir(stream.get()); errno = 0) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return errno;
  stream.reset();

  for (const std::string& name : names) {
    struct stat info{};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // vanished meanwhile
      return errno;
    }
    bool isFolder = S_ISDIR(info.st_mode);
    if (isFolder) {
      Descriptor child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (child.valid()) {
        if (int code = removeContents(child.get())) return code;
      } else if (errno == ENOENT) {
        continue;
      } else if (errno == ELOOP || errno == ENOTDIR) {
        isFolder = false;  // replaced by a link or file meanwhile: remove that
      } else {
        return errno;
      }
    }
    int flags = isFolder ? AT_REMOVEDIR : 0;
    int code = removeRetrying([&] { return ::unlinkat(folder, name.c_str(), flags); });
    if (code != 0 && code != ENOENT) return code;
  }
  return 0;
}


// The folder that holds a removal's entry, reached from the drive's root one
// name at a time without following any link, and the entry's name in it.
struct ReachedEntry {
  Descriptor folder{-1};
  std::string name;
  std::string folderPath;  // the folder's Windows path, as reached
};

// The kernel's walk that follows no link and stays below the folder, where
// the kernel has it (openat2); -1 with errno otherwise.
int openBeneathWithoutLinks(int root, const std::string& relative) {
#ifdef SYS_openat2
  static std::atomic<bool> unsupported{false};
  if (!unsupported.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return fd;
    unsupported.store(true, std::memory_order_relaxed);
  }
#endif
  errno = ENOSYS;
  return -1;
}

// The Windows path ("C:\...") of the first `count` names below the root.
std::string windowsPathOf(const std::vector<std::string>& names, std::size_t count) {
  std::string path = "C:";
  for (std::size_t i = 0; i < count; ++i) path += "\\" + names[i];
  return count == 0 ? path + "\\" : path;
}

// Opens the folders of `native` (a path below the drive's root) one at a
// time, refusing links on the way; answers the last folder and the entry's
// name in it.
Result<ReachedEntry> reachEntry(const Drive& drive, const fs::path& native) {
  const std::string rootText = drive.root().string();
  const std::string nativeText = native.string();
  std::vector<std::string> names;
  for (std::size_t at = rootText.size(); at < nativeText.size();) {
    std::size_t end = std::min(nativeText.find('/', at), nativeText.size());
    if (end > at) names.push_back(nativeText.substr(at, end - at));
    at = end + 1;
  }
  if (names.empty()) return systemError(EBUSY);  // the drive's root itself

  Descriptor root(::open(drive.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return systemError(errno);
  const std::size_t folders = names.size() - 1;
  // No link is followed on the way, so the folder reached is the one its
  // names spell, below the drive's root.
  ReachedEntry reached{Descriptor(-1), names.back(), windowsPathOf(names, folders)};
  if (folders == 0) {
    reached.folder = Descriptor(::dup(root.get()));
    if (!reached.folder.valid()) return systemError(errno);
    return reached;
  }
  std::string relative = names.front();
  for (std::size_t i = 1; i < folders; ++i) relative += "/" + names[i];
  reached.folder = Descriptor(openBeneathWithoutLinks(root.get(), relative));
  if (reached.folder.valid()) return reached;

  // One name at a time, which also tells which name is the link.
  Descriptor current(::dup(root.get()));
  if (!current.valid()) return systemError(errno);
  for (std::size_t i = 0; i < folders; ++i) {
    Descriptor next(::openat(current.get(), names[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return systemError(errno);
    struct stat info{};
    if (::fstat(next.get(), &info) != 0) return systemError(errno);
    if (S_ISLNK(info.st_mode)) return fail(removalThroughLinkText(windowsPathOf(names, i + 1)));
    if (!S_ISDIR(info.st_mode)) return systemError(ENOTDIR);
    current = std::move(next);
  }
  reached.folder = std::move(current);
  return reached;
}

// Asks `admitted` about the entry reached: its opened folder, then its name.
Status checkReached(const ReachedEntry& reached, const ReachedEntryCheck& admitted) {
  if (!admitted) return Done{};
  std::string path = "\\\\?\\" + reached.folderPath;
  if (path.back() != '\\') path += '\\';
  return admitted(path + reached.name);
}

// Reaches a removal's entry and asks `admitted` about it.
Result<ReachedEntry> reachForRemoval(const Drive& drive, std::string_view path, const ReachedEntryCheck& admitted) {
  auto native = nativeOf(drive, path);
  if (!native) return fail(native.error());
  auto reached = reachEntry(drive, *native);
  if (!reached) return reached;
  if (auto checked = checkReached(*reached, admitted); !checked) return fail(checked.error());
  return reached;
}
}  // namespace

WritableFile::WritableFile(WritableFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

WritableFile::~WritableFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Status WritableFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return Done{};
}

bool FileSystem::exists(std::string_view path) const {
  auto native = nativeOf(drive_, path);
  struct stat info{};
  return native && statFollowing(*native, info);
}

Result<std::optional<std::string>> FileSystem::canonicalPath(std::string_view path) const {
  if (!Drive::holdsOnlyValidNames(path)) return systemError(EINVAL);
  auto native = drive_.toNative(path);
  if (!native) return std::optional<std::string>{};
  auto real = followLinks(*native);
  if (!real) return fail(real.error());
  // Nothing outside the drive folder exists for the host, so a link that
  // leads out has no Windows form at all.
  auto windows = drive_.toWindows(*real);
  if (!windows) return fail("the path leads out of drive C:");
  return std::optional<std::string>{"\\\\?\\" + *windows};
}

Result<FileIdentity> FileSystem::identity(std::string_view path) const {
  auto native = nativeOf(drive_, path);
  if (!native) return fail(native.error());
  struct stat info{};
  if (!statFollowing(*native, info)) return systemError(errno);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Result<std::vector<FolderEntry>> FileSystem::listFolder(std::string_view path) const {
  auto native = nativeOf(drive_, path);
  if (!native) return fail(native.error());
  DirectoryStream stream(::opendir(native->c_str()));
  if (!stream) return systemError(errno);

  const int folder = ::dirfd(stream.get());
  struct stat folderInfo{};
  if (::fstat(folder, &folderInfo) != 0) return systemError(errno);

  std::vector<FolderEntry> entries;
  for (errno = 0; dirent* entry = ::readdir(stream.get()); errno = 0) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A regular file is known from the listing alone: nothing to follow, and
    // its identity is its number on the folder's device.
    if (entry->d_type == DT_REG) {
      entries.push_back({std::string(name), false, false,
                         {static_cast<std::uint64_t>(folderInfo.st_dev), static_cast<std::uint64_t>(entry->d_ino)}});
      continue;
    }
    struct stat itself{};
    if (::fstatat(folder, entry->d_name, &itself, AT_SYMLINK_NOFOLLOW) != 0) continue;
    struct stat target = itself;
    if (S_ISLNK(itself.st_mode) && ::fstatat(folder, entry->d_name, &target, 0) != 0) continue;
    entries.push_back({std::string(name), S_ISDIR(target.st_mode), S_ISLNK(itself.st_mode),
                       {static_cast<std::uint64_t>(target.st_dev), static_cast<std::uint64_t>(target.st_ino)}});
  }
  if (errno != 0) return systemError(errno);
  std::sort(entries.begin(), entries.end(), enumeratedBefore);
  return entries;
}

Status FileSystem::removeFile(std::string_view path, const ReachedEntryCheck& admitted) const {
  auto reached = reachForRemoval(drive_, path, admitted);
  if (!reached) return fail(reached.error());
  const int folder = reached->folder.get();
  const char* name = reached->name.c_str();
  struct stat info{};
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return systemError(errno);
  if (isReadOnly(info)) return systemError(EACCES);
  if (::unlinkat(folder, name, 0) != 0) return systemError(errno);
  return Done{};
}

Status FileSystem::removeEmptyFolder(std::string_view path, const ReachedEntryCheck& admitted) const {
  auto reached = reachForRemoval(drive_, path, admitted);
  if (!reached) return fail(reached.error());
  const int folder = reached->folder.get();
  const char* name = reached->name.c_str();
  struct stat itself{}, target{};
  if (::fstatat(folder, name, &itself, AT_SYMLINK_NOFOLLOW) != 0) return systemError(errno);
  // A link or junction to a folder is removed like a folder, as a link.
  if (S_ISLNK(itself.st_mode)) {
    if (::fstatat(folder, name, &target, 0) != 0 || !S_ISDIR(target.st_mode)) return systemError(ENOTDIR);
    if (::unlinkat(folder, name, 0) != 0) return systemError(errno);
    return Done{};
  }
  if (::unlinkat(folder, name, AT_REMOVEDIR) != 0) return systemError(errno);
  return Done{};
}

Status FileSystem::removeTree(std::string_view path, const ReachedEntryCheck& admitted) const {
  auto reached = reachForRemoval(drive_, path, admitted);
  if (!reached) return fail(reached.error());
  const int parent = reached->folder.get();
  const char* name = reached->name.c_str();
  struct stat info{};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return systemError(errno);
  bool isLink = S_ISLNK(info.st_mode);
  if (!isLink && !S_ISDIR(info.st_mode)) return systemError(ENOTDIR);
  if (!isLink) {
    Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.valid()) {
      if (int code = removeContents(folder.get())) return systemError(code);
    } else if (errno == ELOOP) {
      isLink = true;  // replaced by a link meanwhile: that goes as a link
    } else {
      return systemError(errno);
    }
  }
  int code = removeRetrying([&] { return ::unlinkat(parent, name, isLink ? 0 : AT_REMOVEDIR); });
  if (code != 0) return systemError(code);
  return Done{};
}

Result<WritableFile> FileSystem::createFile(std::string_view path) const {
  auto native = nativeOf(drive_, path);
  if (!native) return fail(native.error());
  if (auto refused = refuseReadOnlyTarget(*native); !refused) return fail(refused.error());
  int fd = ::open(native->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return systemError(errno);
  return WritableFile(fd);
}

Result<std::string> FileSystem::readFile(std::string_view path) const {
  auto native = nativeOf(drive_, path);
  if (!native) return fail(native.error());
  Descriptor file(::open(native->c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return systemError(errno);
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemError(errno);
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

Status FileSystem::createFolder(std::string_view path, bool withParents) const {
  auto native = nativeOf(drive_, path);
  if (!native) return fail(native.error());
  if (!withParents) {
    if (::mkdir(native->c_str(), 0777) != 0) return systemError(errno);
    return Done{};
  }
  std::error_code ec;
  fs::create_directories(*native, ec);
  if (ec) return systemError(ec.value());
  return Done{};
}

Status FileSystem::copyFile(std::string_view source, std::string_view destination) const {
  auto from = nativeOf(drive_, source);
  if (!from) return fail(from.error());
  auto to = nativeOf(drive_, destination);
  if (!to) return fail(to.error());
  if (auto refused = refuseReadOnlyTarget(*to); !refused) return refused;
  std::error_code ec;
  fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
  if (ec) return systemError(ec.value());
  return Done{};
}

Status FileSystem::rename(std::string_view from, std::string_view to) const {
  auto source = nativeOf(drive_, from);
  if (!source) return fail(source.error());
  auto destination = nativeOf(drive_, to);
  if (!destination) return fail(destination.error());
  // A new name that differs only in case leads back to the entry itself;
  // Windows then changes the name's case, so the name is taken as written.
  if (*destination == *source) {
    std::string_view written = to.substr(to.find_last_of("\\/") + 1);
    if (!written.empty()) destination = destination->parent_path() / std::string(written);
  } else if (auto refused = refuseReadOnlyTarget(*destination); !refused) {
    return refused;
  }
  if (::rename(source->c_str(), destination->c_str()) != 0) return systemError(errno);
  return Done{};
}

}  // namespace tarnwick::platform
