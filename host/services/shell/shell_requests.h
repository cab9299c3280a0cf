// The messages of the "Shell" module, decoded. Unknown fields are ignored;
// a field of the wrong type fails with a text naming the field.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/host_call.h"
#include "platform/process.h"
#include "result.h"

namespace tarnwick::services::shell {

using bridge::Json;

// {cmd: "execute", program, args, options: {sidecar, cwd, env, encoding}, onEventFn}
struct ExecuteRequest {
  std::string program;                 // the scope name
  std::vector<std::string> arguments;  // one string counts as a list of one
  bool sidecar = false;
  std::optional<std::string> workingFolder;  // Windows form
  // `env` absent: inherit; null: empty; an object: its pairs on top.
  platform::Environment environment;
  std::optional<std::string> encoding;  // an encoding label
  bridge::CallbackId onEvent = 0;
};
Result<ExecuteRequest> decodeExecuteRequest(const Json& message);

// {cmd: "stdinWrite", pid, buffer: a string or a list of bytes}
struct StdinWriteRequest {
  platform::ProcessId pid = 0;
  std::string bytes;
};
Result<StdinWriteRequest> decodeStdinWriteRequest(const Json& message);

// {cmd: "killChild", pid}
Result<platform::ProcessId> decodeKillChildRequest(const Json& message);

// {cmd: "open", path, with}
struct OpenRequest {
  std::string address;
  std::optional<std::string> openWith;
};
Result<OpenRequest> decodeOpenRequest(const Json& message);

}  // namespace tarnwick::services::shell
