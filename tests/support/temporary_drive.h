// A fresh folder per test that holds the drive the file tests work on, with a
// sibling folder outside it for links that try to lead out. Both go away with
// the object.
//
// Where a folder plays drive C: (POSIX systems), the folder is C:\ itself and
// "outside" lies off the drive. On Windows the drive is the real one: the
// folder is a fresh folder of the user's temporary folder, named by its real
// path, and "outside" is merely outside it. Tests name entries by at(), which
// yields the Windows path on either.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace tarnwick::testing {

class TemporaryDrive {
 public:
  TemporaryDrive();
  ~TemporaryDrive();
  TemporaryDrive(const TemporaryDrive&) = delete;
  TemporaryDrive& operator=(const TemporaryDrive&) = delete;

  // The folder behind the drive's root, and the sibling outside it.
  std::filesystem::path root() const { return base_ / "drive_c"; }
  std::filesystem::path outside() const { return base_ / "outside"; }

  // `relative` below the root, with forward slashes, as the system's path.
  std::filesystem::path native(const std::string& relative) const { return root() / relative; }

  // The Windows path of `relative` (written with backslashes) below the root:
  // "C:\Users\bob" where the folder plays C:, "<the folder>\Users\bob" on
  // Windows. at("") is the root, with its trailing backslash.
  std::string at(std::string_view relative) const { return windowsRoot_ + std::string(relative); }

  void folder(const std::string& relative) const { std::filesystem::create_directories(native(relative)); }

  void file(const std::string& relative, const std::string& content = "content") const {
    std::filesystem::create_directories(native(relative).parent_path());
    std::ofstream(native(relative), std::ios::binary) << content;
  }

  // Removes the entry at `relative` and everything below it; links met are
  // removed as links, their targets left alone.
  void remove(const std::string& relative) const;

  // A file the system calls read-only: no write bits on POSIX systems, the
  // read-only attribute on Windows.
  void readOnlyFile(const std::string& relative, const std::string& content = "content") const;

  // Whether this system makes the links that link() makes. Wine makes
  // neither symbolic links nor junctions; Windows makes symbolic links to
  // files only in developer mode or for an administrator.
  bool makesLinks() const;

  // Whether this system makes links whose target counts from the link's own
  // folder: symbolic links, which Windows makes only in developer mode or
  // for an administrator (a junction's target is always absolute).
  bool makesRelativeLinks() const;

  // A link at `relative` leading to `target` (a native path): a symbolic
  // link on POSIX systems; on Windows a junction to an existing folder, else
  // a symbolic link to a file. A relative `target` counts from the link's
  // folder and is kept so (on Windows a symbolic link, to a folder or a
  // file). Throws when the system makes none.
  void link(const std::string& relative, const std::filesystem::path& target) const;

  // Everything below the temporary folder (drive and outside): each entry's
  // kind, permissions or attributes, and content or link target, to tell
  // that nothing was touched. Links are described, not followed.
  std::map<std::string, std::string> snapshot() const;

 private:
  std::filesystem::path base_;
  std::string windowsRoot_;  // at(""): "C:\" or "<the folder's real path>\"
};

// The reason given where a test needs links that this system does not make.
inline constexpr const char* kNoLinks =
    "this system makes no symbolic links or junctions here (Wine makes none; Windows makes symbolic links to "
    "files only in developer mode)";
inline constexpr const char* kNoRelativeLinks =
    "this system makes no symbolic links with relative targets here (Windows makes them only in developer mode "
    "or for an administrator; Wine makes none)";

}  // namespace tarnwick::testing
