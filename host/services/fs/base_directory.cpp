/*
 * Maps the numbers 1 to 25 to base directories, their names and their Windows folders. folderOf
 * works in two stages: first the folders that follow directly from BaseFolders, then those that
 * need the user's profile, which profileOf derives from LocalAppData. It is pure string work that
 * never touches the disk, so a folder it returns need not exist.
 */
#include "services/fs/base_directory.h"

#include <array>

namespace tarnwick::services::fs {
namespace {

// The order must match the enumerators of BaseDirectory, since nameOf uses value minus one as the
// index: Temp is 20 and stands at index 19. The size is also the upper bound in
// baseDirectoryNumbered.
constexpr std::array<std::string_view, 25> kNames = {
    "Audio",    "Cache", "Config",   "Data",     "LocalData", "Desktop",   "Document", "Download", "Executable",
    "Font",     "Home",  "Picture",  "Public",   "Runtime",   "Template",  "Video",    "Resource", "App",
    "Log",      "Temp",  "AppConfig", "AppData", "AppLocalData", "AppCache", "AppLog"};

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
  // Without this test the subtraction below would wrap and substr would throw.
  if (text.size() < end.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  std::string_view tail = text.substr(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i)
    if (upper(tail[i]) != upper(end[i])) return false;
  return true;
}

// The user's profile folder. The platform reports only LocalAppData, which
// Windows keeps at <profile>\AppData\Local unless the user moved it; a moved
// one leaves the profile unknown rather than guessed.
std::optional<std::string> profileOf(const BaseFolders& folders) {
  constexpr std::string_view kLocal = "\\AppData\\Local";
  if (!endsWithIgnoringAsciiCase(folders.localAppData, kLocal)) return std::nullopt;
  // Cuts the 14 characters of the tail: C:\Users\me\AppData\Local has 25, which leaves the 11 of
  // C:\Users\me. A trailing backslash would keep the tail from matching.
  return folders.localAppData.substr(0, folders.localAppData.size() - kLocal.size());
}

}  // namespace

std::optional<BaseDirectory> baseDirectoryNumbered(std::int64_t number) {
  if (number < 1 || number > static_cast<std::int64_t>(kNames.size())) return std::nullopt;
  return static_cast<BaseDirectory>(number);
}

std::string_view nameOf(BaseDirectory directory) {
  // A value of 0 wraps to a huge index and so ends as "unknown", like one above 25.
  auto index = static_cast<std::size_t>(directory) - 1;
  return index < kNames.size() ? kNames[index] : "unknown";
}

Result<std::string> folderOf(BaseDirectory directory, const BaseFolders& folders) {
  using enum BaseDirectory;
  const std::string& local = folders.localAppData;
  switch (directory) {
    case Cache:
    case LocalData:
      return local;
    case Temp:
      return local + "\\Temp";
    case AppLocalData:
    case AppCache:
      return local + "\\" + folders.identifier;
    case Resource:
      return folders.resource;
    case Executable:
    case Font:
    case Runtime:
      return fail("the base folder `" + std::string(nameOf(directory)) + "` does not exist on Windows");
    default:
      break;
  }

  // Asked only after the first switch, so Cache, Temp or Resource still work when LocalAppData was
  // moved and the profile is unknown.
  auto profile = profileOf(folders);
  if (!profile) return fail("the base folder `" + std::string(nameOf(directory)) + "` is unknown: no profile folder");
  const std::string roaming = *profile + "\\AppData\\Roaming";
  switch (directory) {
    case Home:
      return *profile;
    case Audio:
      return *profile + "\\Music";
    case Desktop:
      return *profile + "\\Desktop";
    case Document:
      return *profile + "\\Documents";
    case Download:
      return *profile + "\\Downloads";
    case Picture:
      return *profile + "\\Pictures";
    case Video:
      return *profile + "\\Videos";
    case Public:
      // Public lies beside the profile, so the last name is replaced: C:\Users\me gives
      // C:\Users\Public.
      return profile->substr(0, profile->find_last_of('\\')) + "\\Public";
    case Config:
    case Data:
      return roaming;
    case Template:
      return roaming + "\\Microsoft\\Windows\\Templates";
    case App:
    case AppConfig:
    case AppData:
      return roaming + "\\" + folders.identifier;
    case Log:
    case AppLog:
      return roaming + "\\" + folders.identifier + "\\logs";
    // The two switches together cover the 25 enumerators; this is reached only by a value outside
    // them.
    default:
      return fail("the base folder `" + std::string(nameOf(directory)) + "` is unknown");
  }
}

}  // namespace tarnwick::services::fs
