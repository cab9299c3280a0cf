/*
 * Assembles the bytes of a link's reparse data in memory, with no system call. The body is built
 * first because the header holds its length, and the two are joined at the end.
 */
#include "reparse_data_win32.h"

#include <winioctl.h>

#include <cstdint>

namespace tarnwick::testing {

std::string reparseData(DWORD tag, const std::wstring& substitute, const std::wstring& print, DWORD flags) {
  auto put = [](std::string& out, auto value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
  const auto substituteSize = static_cast<std::uint16_t>(substitute.size() * sizeof(wchar_t));
  const auto printSize = static_cast<std::uint16_t>(print.size() * sizeof(wchar_t));
  std::string body;
  put(body, std::uint16_t{0});
  put(body, substituteSize);
  put(body, static_cast<std::uint16_t>(substituteSize + sizeof(wchar_t)));
  put(body, printSize);
  if (tag == IO_REPARSE_TAG_SYMLINK) put(body, std::uint32_t{flags});
  body.append(reinterpret_cast<const char*>(substitute.c_str()), substituteSize + sizeof(wchar_t));
  body.append(reinterpret_cast<const char*>(print.c_str()), printSize + sizeof(wchar_t));
  std::string data;
  put(data, std::uint32_t{tag});
  put(data, static_cast<std::uint16_t>(body.size()));
  put(data, std::uint16_t{0});
  return data + body;
}

}  // namespace tarnwick::testing
