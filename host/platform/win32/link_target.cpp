// Links followed by their reparse data. Win32 and portable C++ may live here.
#include "platform/win32/link_target.h"

#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32/entry_handles.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::platform::win32 {
namespace {

constexpr std::wstring_view kNtPrefix = L"\\??\\";
constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::string_view kDamaged = "its reparse data is damaged";

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "C:" or "C:\..." (after the prefix).
bool startsWithDrive(std::wstring_view text) {
  return text.size() >= 2 && isLetter(text[0]) && text[1] == L':' && (text.size() == 2 || isSeparator(text[2]));
}

// The little-endian field of `T` at `offset`, or nothing past the end.
template <class T>
std::optional<T> fieldAt(std::string_view data, std::size_t offset) {
  if (offset + sizeof(T) > data.size()) return std::nullopt;
  T value;
  std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

// `more` taken from the folder `root` + `base`, one name at a time: "." and
// empty names are dropped, ".." takes back one name but never the root.
std::wstring resolvedOnText(std::wstring_view root, std::wstring_view base, std::wstring_view more) {
  std::vector<std::wstring_view> names;
  for (std::wstring_view text : {base, more}) {
    while (!text.empty()) {
      std::size_t end = 0;
      while (end < text.size() && !isSeparator(text[end])) ++end;
      std::wstring_view name = text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
      if (name.empty() || name == L".") continue;
      if (name == L"..") {
        if (!names.empty()) names.pop_back();
        continue;
      }
      names.push_back(name);
    }
  }
  std::wstring path(root);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) path += L'\\';
    path += names[i];
  }
  return path;
}

std::string shown(std::wstring_view text) {
  auto utf8 = utf8FromWide(text);
  return utf8 ? std::move(*utf8) : std::string("(a name that is not valid Unicode)");
}

Error notOnADrive(const LinkTarget& target) { return fail("its target " + shown(target.name) + " is not on a drive"); }

}  // namespace

Result<LinkTarget> linkTargetFromReparseData(std::string_view data) {
  // The header: tag, length of the data after the header, reserved.
  auto tag = fieldAt<std::uint32_t>(data, 0);
  auto length = fieldAt<std::uint16_t>(data, 4);
  if (!tag || !length || 8u + *length > data.size()) return fail(std::string(kDamaged));
  data = data.substr(0, 8u + *length);
  // Both kinds begin with the substitute name's offset and length, then the
  // print name's; a symbolic link adds its flags before the names.
  std::size_t names;
  bool relative = false;
  if (*tag == IO_REPARSE_TAG_SYMLINK) {
    auto flags = fieldAt<std::uint32_t>(data, 16);
    if (!flags) return fail(std::string(kDamaged));
    relative = (*flags & SYMLINK_FLAG_RELATIVE) != 0;
    names = 20;
  } else if (*tag == IO_REPARSE_TAG_MOUNT_POINT) {
    names = 16;
  } else {
    return fail("the reparse point is no link");
  }
  auto offset = fieldAt<std::uint16_t>(data, 8);
  auto size = fieldAt<std::uint16_t>(data, 10);
  if (!offset || !size || *size == 0 || *size % 2 != 0 || *offset % 2 != 0 ||
      names + *offset + *size > data.size())
    return fail(std::string(kDamaged));
  std::wstring name(*size / sizeof(wchar_t), L'\0');
  std::memcpy(name.data(), data.data() + names + *offset, *size);
  return LinkTarget{std::move(name), relative};
}

Result<std::wstring> linkDestination(std::wstring_view linkPath, const LinkTarget& target) {
  std::wstring_view name = target.name;
  if (!target.relative) {
    // The system's own form ("\??\C:\...") or the extended one.
    if (!name.starts_with(kNtPrefix) && !name.starts_with(kExtendedPrefix)) return notOnADrive(target);
    std::wstring_view rest = name.substr(kNtPrefix.size());
    if (!startsWithDrive(rest)) return notOnADrive(target);
    const std::wstring root = std::wstring(kExtendedPrefix) + std::wstring(rest.substr(0, 2)) + L'\\';
    return resolvedOnText(root, L"", rest.substr(2));
  }
  // Relative: from the link's folder, or from its drive's root for "\x".
  if (!linkPath.starts_with(kExtendedPrefix) || !startsWithDrive(linkPath.substr(kExtendedPrefix.size())))
    return notOnADrive(target);
  const std::size_t rootSize = kExtendedPrefix.size() + 3;
  const std::wstring_view root = linkPath.substr(0, rootSize);
  if (root.size() < rootSize) return notOnADrive(target);  // a link cannot be the root itself
  std::wstring_view folder = linkPath.substr(rootSize);
  const std::size_t cut = folder.find_last_of(L'\\');
  folder = cut == std::wstring_view::npos ? std::wstring_view() : folder.substr(0, cut);
  if (!name.empty() && isSeparator(name.front())) folder = {};
  return resolvedOnText(root, folder, name);
}

Result<std::optional<std::wstring>> linkDestinationOf(const std::wstring& path) {
  UniqueHandle link(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!link.valid()) return std::optional<std::wstring>{};
  auto kind = entryKindOf(link.get());
  if (!kind || !kind->isLink()) return std::optional<std::wstring>{};

  auto cannotFollow = [&](const std::string& reason) {
    return fail("cannot follow the link " + shown(withoutExtendedPrefix(path)) + ": " + reason);
  };
  std::string data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  DWORD got = 0;
  if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &got, nullptr))
    return cannotFollow(systemText(::GetLastError()));
  data.resize(got);
  auto target = linkTargetFromReparseData(data);
  if (!target) return cannotFollow(target.error());
  // A relative target counts from where the link really is.
  auto linkPath = finalPathOf(link.get());
  if (!linkPath) return cannotFollow(linkPath.error());
  auto destination = linkDestination(*linkPath, *target);
  if (!destination) return cannotFollow(destination.error());
  return std::optional<std::wstring>{std::move(*destination)};
}

}  // namespace tarnwick::platform::win32
