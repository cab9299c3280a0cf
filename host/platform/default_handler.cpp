// The portable part of platform/default_handler.h: running an opener
// program. No OS headers may live here.
#include "platform/default_handler.h"

#include "platform/process.h"

namespace tarnwick::platform {

Status openWithProgram(const std::filesystem::path& opener, const std::string& address) {
  SpawnRequest request;
  request.program = opener;
  request.arguments = {address};
  request.discardStreams = true;  // nobody reads them; a browser may keep them open
  request.letsWhatItStartsStay = true;  // the browser it starts stays
  auto spawned = spawn(request);
  if (!spawned) return fail(spawned.error());
  auto ended = spawned->process.wait();
  if (!ended) return fail(ended.error());
  if (ended->signal) return fail(opener.string() + " ended by signal " + std::to_string(*ended->signal));
  if (ended->code != 0) return fail(opener.string() + " ended with exit code " + std::to_string(ended->code.value_or(-1)));
  return Done{};
}

}  // namespace tarnwick::platform
