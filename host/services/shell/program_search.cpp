/*
 * Turns a program text into the path of a file to start. programSearchFolders joins the folders in
 * order of precedence, and findProgramFile walks that list for a bare name, while a text with a
 * folder in it goes through nativeHostPath and skips the list. Windows path texts become native
 * paths through the drive; the host's own PATH is already native and is only split and converted.
 * Nothing here keeps state, so each bare-name search checks the disk afresh.
 */
#include "services/shell/program_search.h"

#include <algorithm>
#include <system_error>

#include "platform/system.h"

namespace tarnwick::services::shell {
namespace {

namespace fs = std::filesystem;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool endsWithExe(std::string_view text) {
  return text.size() >= 4 && equalsIgnoringCase(text.substr(text.size() - 4), ".exe");
}

// A path from UTF-8 text. (On Windows, std::filesystem reads plain narrow
// text in the C library's code page, not as UTF-8.)
fs::path pathOfUtf8(std::string_view text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The error_code overload does not throw for a file system error: a missing file or an unreadable
// folder counts as no file, and the search goes on.
bool isFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// The parts are views into `list`, so its text must outlive them. Empty parts are dropped: "a;;b;"
// gives "a" and "b".
std::vector<std::string_view> split(std::string_view list, char separator) {
  std::vector<std::string_view> parts;
  while (!list.empty()) {
    auto end = list.find(separator);
    std::string_view part = list.substr(0, end);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return parts;
}

// A Windows PATH entry may be quoted ("C:\Program Files\x").
std::string_view unquoted(std::string_view entry) {
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') return entry.substr(1, entry.size() - 2);
  return entry;
}

#ifdef _WIN32
constexpr char kHostPathSeparator = ';';
constexpr bool kTryBareName = false;
#else
constexpr char kHostPathSeparator = ':';
constexpr bool kTryBareName = true;  // POSIX programs have no ".exe"
#endif

}  // namespace

fs::path nativeHostPath(std::string_view text, const platform::Drive& drive) {
  if (auto native = drive.toNative(text)) return *native;
  return pathOfUtf8(text);
}

std::vector<fs::path> hostPathFolders(std::string_view hostPath) {
  std::vector<fs::path> folders;
  for (std::string_view entry : split(hostPath, kHostPathSeparator)) folders.push_back(pathOfUtf8(entry));
  return folders;
}

std::vector<fs::path> programSearchFolders(const platform::Environment& requested, const fs::path& executableFolder,
                                           const platform::Drive& drive, std::string_view hostPath) {
  std::vector<fs::path> folders;
  // The first match wins if the request sets both "PATH" and "Path".
  auto requestedPath = std::find_if(requested.set.begin(), requested.set.end(),
                                    [](const auto& pair) { return equalsIgnoringCase(pair.first, "PATH"); });
  if (requestedPath != requested.set.end())
    for (std::string_view entry : split(requestedPath->second, ';'))
      if (auto native = drive.toNative(unquoted(entry))) folders.push_back(*native);
  folders.push_back(executableFolder);
  for (const std::string& windowsFolder : platform::windowsFolders())
    if (auto native = drive.toNative(windowsFolder)) folders.push_back(*native);
  for (fs::path& folder : hostPathFolders(hostPath)) folders.push_back(std::move(folder));
  return folders;
}

Result<fs::path> findProgramFile(std::string_view program, const std::vector<fs::path>& folders,
                                 const platform::Drive& drive) {
  if (program.find_first_of("/\\") != std::string_view::npos) {
    fs::path path = nativeHostPath(program, drive);
    if (endsWithExe(program)) return path;
    fs::path withExe = path;
    // Appends to the text instead of replacing an extension, so "tools\v1.2" is tried as
    // "tools\v1.2.exe".
    withExe += ".exe";
    return isFile(withExe) ? withExe : path;
  }

  // A dot anywhere counts, so "python3.11" is looked for as it stands and not as "python3.11.exe".
  const bool appendExe = program.find('.') == std::string_view::npos;
  // Both forms of a name are tried in one folder before the next, so folder order outranks the
  // form.
  for (const fs::path& folder : folders) {
    if (appendExe) {
      fs::path candidate = folder / pathOfUtf8(std::string(program) + ".exe");
      if (isFile(candidate)) return candidate;
      if (!kTryBareName) continue;
    }
    fs::path candidate = folder / pathOfUtf8(program);
    if (isFile(candidate)) return candidate;
  }
  return fail("program not found");
}

}  // namespace tarnwick::services::shell
