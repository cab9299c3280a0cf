#include "services/shell/address_opener.h"

#include "platform/process.h"
#include "services/shell/program_search.h"

namespace tarnwick::services::shell {

namespace {

// The standard library's matcher recurses once per character: a long enough
// address would overflow a worker thread's stack.
constexpr std::size_t kLongestAddress = 4096;

}  // namespace

Status openAddress(const OpenRequest& request, const std::regex& openPattern, std::string_view opener,
                   const std::vector<std::filesystem::path>& folders, const platform::Drive& drive) {
  const std::string prefix = "failed to open: ";
  if (request.openWith) return fail(prefix + "opening with a named program is not allowed");
  if (request.address.size() > kLongestAddress)
    return fail(prefix + "the address is longer than " + std::to_string(kLongestAddress) + " bytes");
  if (!std::regex_search(request.address, openPattern))
    return fail(prefix + "the address is not allowed by the open pattern: " + request.address);

  auto program = findProgramFile(opener, folders, drive);
  if (!program) return fail(prefix + std::string(opener) + " was not found");

  platform::SpawnRequest spawnRequest;
  spawnRequest.program = *program;
  spawnRequest.arguments = {request.address};
  spawnRequest.discardStreams = true;  // nobody reads them; a browser may keep them open
  auto spawned = platform::spawn(spawnRequest);
  if (!spawned) return fail(prefix + spawned.error());
  auto ended = spawned->process.wait();
  if (!ended) return fail(prefix + ended.error());
  if (ended->signal) return fail(prefix + std::string(opener) + " ended by signal " + std::to_string(*ended->signal));
  if (ended->code != 0)
    return fail(prefix + std::string(opener) + " ended with exit code " + std::to_string(ended->code.value_or(-1)));
  return Done{};
}

}  // namespace tarnwick::services::shell
