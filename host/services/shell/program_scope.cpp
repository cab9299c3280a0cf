/*
 * Finds program entries by exact name and puts the resource folder in place of a leading
 * $RESOURCE.
 */
#include "services/shell/program_scope.h"

#include <algorithm>

namespace tarnwick::services::shell {
namespace {

constexpr std::string_view kResource = "$RESOURCE";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// The pointer leads into `scope` and holds only while that vector lives unchanged; among equal
// names the first wins.
const ProgramEntry* findProgramEntry(const std::vector<ProgramEntry>& scope, std::string_view name) {
  auto found = std::find_if(scope.begin(), scope.end(), [&](const ProgramEntry& entry) { return entry.name == name; });
  return found == scope.end() ? nullptr : &*found;
}

std::vector<ProgramEntry> resolveResourceFolder(std::vector<ProgramEntry> scope, std::string_view resourceFolder) {
  for (ProgramEntry& entry : scope) {
    std::string_view program = entry.program;
    if (!program.starts_with(kResource)) continue;
    std::string_view rest = program.substr(kResource.size());
    if (!rest.empty() && !isSeparator(rest.front())) continue;  // "$RESOURCES/..." is another name
    // `rest` still views the old program text, so it is copied before the assignment. It keeps its
    // separator: with "/app", "$RESOURCE/x" becomes "/app/x".
    entry.program = std::string(resourceFolder) + std::string(rest);
  }
  return scope;
}

}  // namespace tarnwick::services::shell
