#include "services/shell/address_opener.h"

namespace tarnwick::services::shell {

namespace {

// The standard library's matcher recurses once per character: a long enough
// address would overflow a worker thread's stack.
constexpr std::size_t kLongestAddress = 4096;

}  // namespace

Status openAddress(const OpenRequest& request, const std::regex& openPattern, const AddressHandOff& handOff) {
  const std::string prefix = "failed to open: ";
  if (request.openWith) return fail(prefix + "opening with a named program is not allowed");
  if (request.address.size() > kLongestAddress)
    return fail(prefix + "the address is longer than " + std::to_string(kLongestAddress) + " bytes");
  if (!std::regex_search(request.address, openPattern))
    return fail(prefix + "the address is not allowed by the open pattern: " + request.address);
  auto handedOn = handOff(request.address);
  if (!handedOn) return fail(prefix + handedOn.error());
  return Done{};
}

}  // namespace tarnwick::services::shell
