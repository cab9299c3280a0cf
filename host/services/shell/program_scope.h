// The program scope: the programs the page may start, fixed at build time.
#pragma once

#include <string_view>
#include <vector>

#include "host_configuration.h"

namespace tarnwick::services::shell {

// The entry named `name`: the whole name, byte for byte, letter case
// significant. Null when the scope has none.
const ProgramEntry* findProgramEntry(const std::vector<ProgramEntry>& scope, std::string_view name);

// The scope with a first path component "$RESOURCE" replaced, in every
// program, by the folder that holds the host's executable.
std::vector<ProgramEntry> resolveResourceFolder(std::vector<ProgramEntry> scope, std::string_view resourceFolder);

}  // namespace tarnwick::services::shell
