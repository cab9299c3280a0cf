/*
 * Turns the page's JSON messages into typed requests, stopping at the first bad field. The
 * decoders for whole messages are built from small helpers around one rule: presentField treats
 * null like an absent field, optionalString builds on it, and requiredString turns absence into an
 * error. `env` departs from that rule, because null has its own meaning there. Errors travel up as
 * Results with their text unchanged, so the page is told which field failed.
 */
#include "services/shell/shell_requests.h"

namespace tarnwick::services::shell {
namespace {

Error invalidField(const std::string& field, const std::string& expected) {
  return fail("invalid message: field `" + field + "` must be " + expected);
}

// The field, or nothing when it is absent or null.
const Json* presentField(const Json& object, const char* field) {
  // The result points into `object` and must not outlive it.
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// `field` is the key looked up in `object`, and `path` is the name shown in the error: "cwd" is
// reported as "options.cwd".
Result<std::optional<std::string>> optionalString(const Json& object, const char* field, const std::string& path) {
  const Json* value = presentField(object, field);
  if (!value) return std::optional<std::string>{};
  if (!value->is_string()) return invalidField(path, "a string");
  return std::optional<std::string>{value->get<std::string>()};
}

// Null is reported as missing, a value of another type as invalid; an empty string is accepted.
Result<std::string> requiredString(const Json& object, const char* field) {
  auto value = optionalString(object, field, field);
  if (!value) return fail(value.error());
  if (!value->has_value()) return fail(std::string("invalid message: missing field `") + field + "` (a string)");
  return std::move(**value);
}

// A single string becomes one argument and is not split at spaces: "-a b" gives one argument,
// ["-a", "b"] gives two. One element of another type fails the whole list.
Result<std::vector<std::string>> decodeArguments(const Json& message) {
  const Json* args = presentField(message, "args");
  if (!args) return std::vector<std::string>{};
  if (args->is_string()) return std::vector<std::string>{args->get<std::string>()};
  if (!args->is_array()) return invalidField("args", "a list of strings or a string");
  std::vector<std::string> arguments;
  for (const Json& argument : *args) {
    if (!argument.is_string()) return invalidField("args", "a list of strings or a string");
    arguments.push_back(argument.get<std::string>());
  }
  return arguments;
}

Result<platform::Environment> decodeEnvironment(const Json& options) {
  // Looked up directly, since presentField would merge the two cases: null asks for an empty
  // environment, absence for the inherited one.
  auto it = options.find("env");
  if (it == options.end()) return platform::Environment{};  // inherited unchanged
  if (it->is_null()) return platform::Environment{false, {}};
  if (!it->is_object()) return invalidField("options.env", "an object of strings, or null");
  platform::Environment environment;
  for (const auto& [name, value] : it->items()) {
    if (!value.is_string()) return invalidField("options.env", "an object of strings, or null");
    environment.set.emplace_back(name, value.get<std::string>());
  }
  return environment;
}

Result<platform::ProcessId> decodePid(const Json& message) {
  const Json* pid = presentField(message, "pid");
  // The type is tested before the value is read, since get on a string would throw. 12.0 is
  // refused too, as a floating-point number.
  if (!pid || !pid->is_number_integer() || pid->get<std::int64_t>() <= 0)
    return invalidField("pid", "a process id (a positive integer)");
  return pid->get<platform::ProcessId>();
}

}  // namespace

Result<ExecuteRequest> decodeExecuteRequest(const Json& message) {
  ExecuteRequest request;
  auto program = requiredString(message, "program");
  if (!program) return fail(program.error());
  request.program = std::move(*program);

  auto arguments = decodeArguments(message);
  if (!arguments) return fail(arguments.error());
  request.arguments = std::move(*arguments);

  // Used when `options` is absent or null, so the fields below are read the same way in either
  // case. It is static, so the reference to it stays valid.
  static const Json kNoOptions = Json::object();
  const Json* found = presentField(message, "options");
  if (found && !found->is_object()) return invalidField("options", "an object");
  const Json& options = found ? *found : kNoOptions;

  if (const Json* sidecar = presentField(options, "sidecar")) {
    if (!sidecar->is_boolean()) return invalidField("options.sidecar", "a boolean");
    request.sidecar = sidecar->get<bool>();
  }
  auto cwd = optionalString(options, "cwd", "options.cwd");
  if (!cwd) return fail(cwd.error());
  request.workingFolder = std::move(*cwd);
  auto environment = decodeEnvironment(options);
  if (!environment) return fail(environment.error());
  request.environment = std::move(*environment);
  auto encoding = optionalString(options, "encoding", "options.encoding");
  if (!encoding) return fail(encoding.error());
  request.encoding = std::move(*encoding);

  auto onEvent = bridge::callbackField(message, "onEventFn");
  if (!onEvent) return fail(onEvent.error());
  if (!onEvent->has_value()) return fail("invalid message: missing field `onEventFn` (a callback handle)");
  request.onEvent = **onEvent;
  return request;
}

Result<StdinWriteRequest> decodeStdinWriteRequest(const Json& message) {
  auto pid = decodePid(message);
  if (!pid) return fail(pid.error());
  StdinWriteRequest request{*pid, {}};
  const Json* buffer = presentField(message, "buffer");
  // A string is taken as its UTF-8 bytes, so a character outside ASCII adds more than one.
  if (buffer && buffer->is_string()) {
    request.bytes = buffer->get<std::string>();
    return request;
  }
  if (!buffer || !buffer->is_array()) return invalidField("buffer", "a string or a list of bytes");
  for (const Json& byte : *buffer) {
    // The range is checked before the cast, which would otherwise turn 256 into 0. [104, 105]
    // gives "hi"; an empty list is accepted and gives no bytes.
    if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255)
      return invalidField("buffer", "a string or a list of bytes");
    request.bytes += static_cast<char>(byte.get<unsigned>());
  }
  return request;
}

Result<platform::ProcessId> decodeKillChildRequest(const Json& message) { return decodePid(message); }

Result<OpenRequest> decodeOpenRequest(const Json& message) {
  auto address = requiredString(message, "path");
  if (!address) return fail(address.error());
  auto openWith = optionalString(message, "with", "with");
  if (!openWith) return fail(openWith.error());
  return OpenRequest{std::move(*address), std::move(*openWith)};
}

}  // namespace tarnwick::services::shell
