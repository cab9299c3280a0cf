// Handing a web or mail address to the desktop's default handler. This
// header holds no OS types; platform/posix/ and platform/win32/ implement
// openWithDefaultHandler, and default_handler.cpp holds the portable rest.
#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace tarnwick::platform {

// Hands `address` to the default handler and answers once it has been
// handed on, or why it could not be. On Windows the shell's "open" verb
// (ShellExecuteW) does it; on POSIX desktops the program xdg-open, found on
// the host's PATH, run as by openWithProgram.
Status openWithDefaultHandler(const std::string& address);

// Runs `opener` (a program file) with `address` as its only argument, with
// its standard streams on the null device, and waits for it: the address
// has been handed on when it ends with code 0.
Status openWithProgram(const std::filesystem::path& opener, const std::string& address);

}  // namespace tarnwick::platform
