// Finding the file behind a program text of the program scope.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "platform/process.h"
#include "result.h"

namespace tarnwick::services::shell {

// Where a bare program name is looked for, in this order: the folders of a
// PATH that the request sets through `env` (Windows form, ';'-separated; its
// name matched without letter case); the folder of the host's executable;
// the Windows system folder; the Windows folder; the folders of the host's
// own PATH (native form).
std::vector<std::filesystem::path> programSearchFolders(const platform::Environment& requested,
                                                        const std::filesystem::path& executableFolder,
                                                        const platform::Drive& drive, std::string_view hostPath);

// The folders of the host's own PATH (native form, in order, empty entries
// skipped: the host's current folder is never searched).
std::vector<std::filesystem::path> hostPathFolders(std::string_view hostPath);

// The file to start for `program`:
// - A text that contains a folder is used unchanged when it ends in ".exe"
//   (letter case ignored); otherwise ".exe" is appended if that file exists,
//   and a missing file is left for the start to report.
// - A bare name is looked for in `folders`; the first existing file wins, or
//   the call fails with "program not found". A name without a "." is tried
//   with ".exe" appended. Where programs carry no ".exe" (POSIX systems) the
//   bare name is tried next in the same folder, so a stand-in "powershell.exe"
//   in the drive's system folder is found, and so is "sh" on the host's PATH.
Result<std::filesystem::path> findProgramFile(std::string_view program,
                                              const std::vector<std::filesystem::path>& folders,
                                              const platform::Drive& drive);

// The native path of a path text that the host itself supplies: a Windows
// path on the drive, or else a native path as it is (an executable outside
// the drive folder is reported natively).
std::filesystem::path nativeHostPath(std::string_view text, const platform::Drive& drive);

}  // namespace tarnwick::services::shell
