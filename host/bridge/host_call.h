// One call from the page to the host, as the injected bridge script sends it:
//   {"module": "Fs", "cmd": "exists", "callback": 17, "error": 18, "document": "9f0c...", ...arguments}
// "module" is absent for a custom command; the arguments are further fields.
// "document" is the calling document's token: the host names it in every
// answer and event it sends for the call, and the document drops whatever
// names another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.h"

namespace tarnwick::bridge {

using Json = nlohmann::json;
// A page callback handle: a number the page chose (at most 2^53).
using CallbackId = std::uint64_t;

struct HostCall {
  std::optional<std::string> module;
  std::string cmd;
  Json message;  // the whole message; its fields are the call's arguments
  CallbackId callback = 0;
  CallbackId error = 0;
  std::string document;  // empty when the message carries no token
};

// Decodes the JSON text of one message. Failures carry a decoding error text.
Result<HostCall> decodeHostCall(std::string_view text);

// Reads an optional callback handle field (such as "onEventFn").
Result<std::optional<CallbackId>> callbackField(const Json& message, const char* field);

}  // namespace tarnwick::bridge
