/*
 * Checks and unpacks one JSON message from the page into a call, stopping at the first field that
 * is wrong and returning its error text. Both callback handles and the command are required; the
 * module and document may be absent or null. Arguments are not checked here and travel on inside
 * the whole message.
 */
#include "bridge/host_call.h"

namespace tarnwick::bridge {
namespace {

constexpr std::uint64_t kLargestSafeInteger = (std::uint64_t{1} << 53) - 1;

}  // namespace

Result<std::optional<CallbackId>> callbackField(const Json& message, const char* field) {
  auto it = message.find(field);
  if (it == message.end() || it->is_null()) return std::optional<CallbackId>{};
  // Negative numbers and floating-point ones such as 17.0 are not held as unsigned, so they fail
  // here, as does anything above 9007199254740991.
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > kLargestSafeInteger)
    return fail(std::string("invalid message: field `") + field + "` must be a callback handle");
  return std::optional<CallbackId>{it->get<CallbackId>()};
}

Result<HostCall> decodeHostCall(std::string_view text) {
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return fail("invalid message: not JSON");
  if (!message.is_object()) return fail("invalid message: expected an object");

  HostCall call;
  for (auto [field, target] : {std::pair{"callback", &call.callback}, std::pair{"error", &call.error}}) {
    auto handle = callbackField(message, field);
    if (!handle) return fail(handle.error());
    // callbackField accepts an absent or null handle as empty; for these two that is an error.
    if (!handle->has_value()) return fail(std::string("invalid message: missing field `") + field + "`");
    *target = **handle;
  }
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail("invalid message: missing field `cmd` (a string)");
  call.cmd = cmd->get<std::string>();
  if (auto document = message.find("document"); document != message.end() && !document->is_null()) {
    if (!document->is_string()) return fail("invalid message: field `document` must be a string");
    call.document = document->get<std::string>();
  }
  if (auto module = message.find("module"); module != message.end() && !module->is_null()) {
    if (!module->is_string()) return fail("invalid message: field `module` must be a string");
    call.module = module->get<std::string>();
  }
  // Moved last, as the iterators above point into the message.
  call.message = std::move(message);
  return call;
}

}  // namespace tarnwick::bridge
