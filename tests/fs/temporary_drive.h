// A fresh folder per test that plays drive C:, with a sibling folder outside
// the drive for links that try to lead out. Both go away with the fixture.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace tarnwick::testing {

class TemporaryDrive {
 public:
  TemporaryDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-fs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    base_ = pattern;
    std::filesystem::create_directory(root());
    std::filesystem::create_directory(outside());
  }
  ~TemporaryDrive() {
    std::error_code ec;
    // Read-only folders would stop the removal: give write access back first.
    for (auto it = std::filesystem::recursive_directory_iterator(base_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_symlink()) ::chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(base_, ec);
  }
  TemporaryDrive(const TemporaryDrive&) = delete;
  TemporaryDrive& operator=(const TemporaryDrive&) = delete;

  std::filesystem::path root() const { return base_ / "drive_c"; }
  std::filesystem::path outside() const { return base_ / "outside"; }

  // `relative` below the drive's root, with forward slashes.
  std::filesystem::path native(const std::string& relative) const { return root() / relative; }

  void folder(const std::string& relative) const { std::filesystem::create_directories(native(relative)); }

  void file(const std::string& relative, const std::string& content = "content") const {
    std::filesystem::create_directories(native(relative).parent_path());
    std::ofstream(native(relative), std::ios::binary) << content;
  }

  void readOnlyFile(const std::string& relative, const std::string& content = "content") const {
    file(relative, content);
    std::filesystem::permissions(native(relative), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  }

  // A link at `relative` leading to `target` (a native path).
  void link(const std::string& relative, const std::filesystem::path& target) const {
    std::filesystem::create_directories(native(relative).parent_path());
    std::filesystem::create_symlink(target, native(relative));
  }

  // Everything below the temporary folder (drive and outside): each entry's
  // kind, permissions and content or link target, to tell that nothing was
  // touched.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> entries;
    // Folders the user may not read are described, not entered.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             base_, std::filesystem::directory_options::skip_permission_denied)) {
      struct stat info{};
      ::lstat(entry.path().c_str(), &info);
      std::string description = std::to_string(info.st_mode) + " ";
      if (entry.is_symlink()) {
        description += "-> " + std::filesystem::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        description += std::string(std::istreambuf_iterator<char>(in), {});
      }
      entries[entry.path().lexically_relative(base_).string()] = description;
    }
    return entries;
  }

 private:
  std::filesystem::path base_;
};

}  // namespace tarnwick::testing
