// The encoding labels of the WHATWG Encoding Standard.
#pragma once

#include <optional>
#include <string_view>

namespace tarnwick::services::shell {

// The encoding's name ("UTF-8", "windows-1252", ...) for a label, matched
// without letter case and surrounding ASCII white space; nothing for a label
// that names no encoding.
std::optional<std::string_view> encodingForLabel(std::string_view label);

}  // namespace tarnwick::services::shell
