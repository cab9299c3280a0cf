// The temporary drive where a folder plays drive C:. POSIX and portable C++
// may live here.
#include "temporary_drive.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <iterator>
#include <stdexcept>

namespace tarnwick::testing {

TemporaryDrive::TemporaryDrive() : windowsRoot_("C:\\") {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-fs-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in place, so `pattern` holds the real folder
  // only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  base_ = pattern;
  std::filesystem::create_directory(root());
  std::filesystem::create_directory(outside());
}

TemporaryDrive::~TemporaryDrive() {
  // Errors go into `ec`, since a destructor must not throw. Each folder gets its access bits back
  // before increment() tries to step into it, and links are passed over because chmod would change
  // their target.
  std::error_code ec;
  // Read-only folders would stop the removal: give write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(base_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink()) ::chmod(it->path().c_str(), 0755);
  std::filesystem::remove_all(base_, ec);
}

void TemporaryDrive::remove(const std::string& relative) const { std::filesystem::remove_all(native(relative)); }

void TemporaryDrive::readOnlyFile(const std::string& relative, const std::string& content) const {
  // Written first: once the write bits are gone, opening the file for writing would fail for an
  // ordinary user.
  file(relative, content);
  std::filesystem::permissions(native(relative), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
}

bool TemporaryDrive::makesLinks() const { return true; }

bool TemporaryDrive::makesRelativeLinks() const { return true; }

void TemporaryDrive::link(const std::string& relative, const std::filesystem::path& target) const {
  std::filesystem::create_directories(native(relative).parent_path());
  // The target is stored as given and need not exist, so dangling links can be made too.
  std::filesystem::create_symlink(target, native(relative));
}

std::map<std::string, std::string> TemporaryDrive::snapshot() const {
  std::map<std::string, std::string> entries;
  // Folders the user may not read are described, not entered.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           base_, std::filesystem::directory_options::skip_permission_denied)) {
    // lstat tells the link's own mode, where stat would tell its target's.
    struct stat info{};
    ::lstat(entry.path().c_str(), &info);
    std::string description = std::to_string(info.st_mode) + " ";
    if (entry.is_symlink()) {
      description += "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      // A file that cannot be opened reads as empty, so its mode alone describes it.
      std::ifstream in(entry.path(), std::ios::binary);
      description += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Keys count from the temporary folder: a file a.txt on the drive with mode 0644 and the text
    // "content" becomes "drive_c/a.txt" with "33188 content", the mode in decimal.
    entries[entry.path().lexically_relative(base_).string()] = description;
  }
  return entries;
}

}  // namespace tarnwick::testing
