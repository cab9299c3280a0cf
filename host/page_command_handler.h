// Answers the custom commands: every call that names no module.
#pragma once

#include <functional>
#include <string>

#include "bridge/host_call.h"

namespace tarnwick {

class PageCommandHandler {
 public:
  using PathSource = std::function<Result<std::string>()>;
  explicit PageCommandHandler(PathSource executablePath) : executablePath_(std::move(executablePath)) {}

  // `get_executable_name` answers the executable's full path; any other word
  // (letter case counts) is refused with "command <word> not found".
  Result<bridge::Json> handle(const std::string& cmd) const;

 private:
  PathSource executablePath_;
};

}  // namespace tarnwick
