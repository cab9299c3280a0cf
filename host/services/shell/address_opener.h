// "open": hands a web or mail address to the desktop's default handler.
#pragma once

#include <filesystem>
#include <regex>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "result.h"
#include "services/shell/shell_requests.h"

namespace tarnwick::services::shell {

// Opens the address when the open pattern matches it, by running `opener`
// (on POSIX desktops "xdg-open", looked for in `folders` unless it is a
// path) with the address as its one argument and
// waiting for it to hand the address on. Every failure is answered with a
// text that begins "failed to open: ". A request that names a program of its
// own is refused: any program on the host's PATH could be started that way,
// past the program scope. So is an address longer than 4096 bytes, which
// the pattern matcher could not take safely.
Status openAddress(const OpenRequest& request, const std::regex& openPattern, std::string_view opener,
                   const std::vector<std::filesystem::path>& folders, const platform::Drive& drive);

}  // namespace tarnwick::services::shell
