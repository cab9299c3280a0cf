/*
 * Reads typed values out of the JSON message of one call. The readers look fields up with find,
 * directly or through text, and report a wrong value through invalid, so those errors share one
 * form. What they return is copied out of the message, but the object itself holds only a
 * reference, so the message must outlive it.
 */
#include "services/fs/arguments.h"

#include "services/fs/windows_path.h"

namespace tarnwick::services::fs {
namespace {

// A short description of a value that was not what was expected.
std::string describe(const Json* value) {
  if (value == nullptr) return "nothing";
  if (value->is_number()) return "the number " + value->dump();
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  return std::string("a value of type ") + value->type_name();
}

}  // namespace

const Json* Arguments::find(std::string_view field) const {
  if (!message_.is_object()) return nullptr;
  auto it = message_.find(field);
  if (it == message_.end() || it->is_null()) return nullptr;
  return &*it;
}

Error Arguments::invalid(std::string_view field, std::string_view expected, const Json* found) const {
  return fail("invalid args `" + std::string(field) + "` for command `" + command_ + "`: expected " +
              std::string(expected) + ", found " + describe(found));
}

Result<std::string> Arguments::text(std::string_view field) const {
  const Json* value = find(field);
  // A missing field and a wrong type share this exit; invalid accepts the null pointer and then
  // says "found nothing".
  if (value == nullptr || !value->is_string()) return invalid(field, "a string", value);
  return value->get<std::string>();
}

Result<std::optional<std::string>> Arguments::optionalText(std::string_view field) const {
  // Absence is settled before text runs, because text would report it as an error. A value that is
  // present but no string still fails there.
  if (find(field) == nullptr) return std::optional<std::string>{};
  auto value = text(field);
  if (!value) return fail(value.error());
  return std::optional<std::string>{std::move(*value)};
}

Result<std::vector<std::string>> Arguments::texts(std::string_view field) const {
  const Json* value = find(field);
  // The list itself is required, but an empty one passes and gives an empty vector.
  if (value == nullptr || !value->is_array()) return invalid(field, "a list of strings", value);
  std::vector<std::string> out;
  for (const Json& item : *value) {
    if (!item.is_string()) return invalid(field, "a list of strings", &item);
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::string> Arguments::path(std::string_view field) const {
  auto value = text(field);
  if (!value) return value;
  // Tests the path as the page sent it, before a base folder is joined to it. This refusal is a
  // fixed text that names neither field nor command.
  if (climbsToParent(*value)) return fail(std::string(kTraversalRefusal));
  return value;
}

Result<std::optional<BaseDirectory>> Arguments::baseDirectory(std::string_view field) const {
  const Json* value = find(field);
  if (value == nullptr) return std::optional<BaseDirectory>{};
  constexpr std::string_view kExpected = "a BaseDirectory value from 1 to 25";
  // Refuses fractions, strings and booleans before the conversion. Of the integers, 20 gives Temp,
  // while 0 and 26 are refused below.
  if (!value->is_number_integer()) return invalid(field, kExpected, value);
  auto directory = baseDirectoryNumbered(value->get<std::int64_t>());
  if (!directory) return invalid(field, kExpected, value);
  return std::optional<BaseDirectory>{*directory};
}

Result<FsOptions> Arguments::options() const {
  const Json* value = find("options");
  if (value == nullptr) return FsOptions{};
  if (!value->is_object()) return invalid("options", "an object", value);

  // The nested reader carries the same command name, so an error inside `options` names the real
  // call, with the bare field name such as `dir`.
  Arguments inner(*value, command_);
  FsOptions options;
  auto dir = inner.baseDirectory("dir");
  if (!dir) return fail(dir.error());
  options.dir = *dir;
  if (const Json* recursive = inner.find("recursive")) {
    if (!recursive->is_boolean()) return invalid("recursive", "a boolean", recursive);
    options.recursive = recursive->get<bool>();
  }
  return options;
}

Result<std::string> Arguments::bytes(std::string_view field) const {
  const Json* value = find(field);
  constexpr std::string_view kExpected = "a list of byte values from 0 to 255";
  if (value == nullptr || !value->is_array()) return invalid(field, kExpected, value);
  std::string out;
  out.reserve(value->size());
  for (const Json& item : *value) {
    if (!item.is_number_integer()) return invalid(field, kExpected, &item);
    auto byte = item.get<std::int64_t>();
    // The range is tested on the 64-bit value, before narrowing: 256 cast to a byte would silently
    // become 0. The string is used as a plain byte container and may hold zero bytes.
    if (byte < 0 || byte > 255) return invalid(field, kExpected, &item);
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace tarnwick::services::fs
