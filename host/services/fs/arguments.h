// Reading the arguments of one "Fs" or "Path" call. A failure names the
// field and the command and says what was expected and what arrived; nothing
// is done for a call whose arguments cannot be read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/host_call.h"
#include "services/fs/base_directory.h"

namespace tarnwick::services::fs {

using bridge::Json;

// The `options` object of an "Fs" call; a missing one counts as empty.
struct FsOptions {
  std::optional<BaseDirectory> dir;
  bool recursive = false;
};

// The text every path with a ".." name is refused with.
inline constexpr std::string_view kTraversalRefusal =
    "cannot traverse directory, rewrite the path without the use of `../`";

class Arguments {
 public:
  Arguments(const Json& message, std::string_view command) : message_(message), command_(command) {}

  Result<std::string> text(std::string_view field) const;
  Result<std::optional<std::string>> optionalText(std::string_view field) const;
  Result<std::vector<std::string>> texts(std::string_view field) const;
  // A text in which no name is "..".
  Result<std::string> path(std::string_view field) const;
  Result<std::optional<BaseDirectory>> baseDirectory(std::string_view field) const;
  Result<FsOptions> options() const;
  // A list of byte values 0 to 255, as the bytes.
  Result<std::string> bytes(std::string_view field) const;

 private:
  // The field's value, or nothing when it is absent or null.
  const Json* find(std::string_view field) const;
  Error invalid(std::string_view field, std::string_view expected, const Json* found) const;

  const Json& message_;
  std::string command_;
};

}  // namespace tarnwick::services::fs
