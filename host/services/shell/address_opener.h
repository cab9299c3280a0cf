// "open": hands a web or mail address to the desktop's default handler.
#pragma once

#include <functional>
#include <regex>
#include <string>

#include "result.h"
#include "services/shell/shell_requests.h"

namespace tarnwick::services::shell {

// Where an admitted address goes: platform::openWithDefaultHandler in the
// host. It answers once the address has been handed on.
using AddressHandOff = std::function<Status(const std::string& address)>;

// Hands the address on when the open pattern matches it. Every failure is
// answered with a text that begins "failed to open: ". A request that names a
// program of its own is refused: any program on the host's PATH could be
// started that way, past the program scope. So is an address longer than
// 4096 bytes, which the pattern matcher could not take safely.
Status openAddress(const OpenRequest& request, const std::regex& openPattern, const AddressHandOff& handOff);

}  // namespace tarnwick::services::shell
