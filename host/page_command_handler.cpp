/*
 * Answers one command word with a path looked up on demand, or with an error.
 */
#include "page_command_handler.h"

namespace tarnwick {

Result<bridge::Json> PageCommandHandler::handle(const std::string& cmd) const {
  if (cmd != "get_executable_name") return fail("command " + cmd + " not found");
  // Asked anew for each accepted command; nothing is cached here.
  auto path = executablePath_();
  if (!path) return fail(path.error());
  return bridge::Json(*path);
}

}  // namespace tarnwick
