// Windows path text: taking apart, normalising, collapsing and joining, and
// the "Path" module's resolution below the host's own folder. A second path
// for joining follows the first NUL byte.
//
// Invariants: normalising twice changes nothing and keeps the parts; no "."
// or empty name survives; collapsing twice changes nothing and leaves ".."
// only at the start of a relative path; joining keeps the base or replaces it
// as documented; a path resolved below the resource folder stays below it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/host_call.h"
#include "fuzz_check.h"
#include "platform/drive.h"
#include "services/fs/path_module.h"
#include "services/fs/windows_path.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::services::fs;
using bridge::Json;

constexpr const char* kResource = "C:\\Tools\\Tarnwick";

bool sameParts(const WindowsPath& a, const WindowsPath& b) {
  return a.prefix == b.prefix && a.rooted == b.rooted && a.names == b.names;
}

// Whether a name of the text, between any separators, is "..", also one
// glued to a leading drive letter ("C:..\x" climbs from the drive's folder).
bool anyNameClimbs(std::string_view text) {
  const bool driveFirst = text.size() >= 2 && text[1] == ':' &&
                          ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  std::size_t start = driveFirst ? 2 : 0;
  for (std::size_t i = start; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      if (text.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

void checkOne(std::string_view text) {
  const WindowsPath parsed = WindowsPath::parse(text);
  for (const std::string& name : parsed.names) {
    FUZZ_CHECK(!name.empty() && name != ".");
    FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
  }
  FUZZ_CHECK(parsed.prefix.find('/') == std::string::npos);
  FUZZ_CHECK(parsed.isAbsolute() == (!parsed.prefix.empty() && parsed.rooted));

  const std::string normal = normalizeWindowsPath(text);
  FUZZ_CHECK(normal == parsed.text());
  FUZZ_CHECK(normal.find('/') == std::string::npos);
  const WindowsPath normalParts = WindowsPath::parse(normal);
  FUZZ_CHECK(normalizeWindowsPath(normal) == normal);
  FUZZ_CHECK(sameParts(normalParts, parsed));

  const std::string collapsed = collapseWindowsPath(text);
  FUZZ_CHECK(!collapsed.empty());
  const WindowsPath collapsedParts = WindowsPath::parse(collapsed);
  FUZZ_CHECK(collapseWindowsPath(collapsed) == collapsed);
  FUZZ_CHECK(collapsedParts.prefix == parsed.prefix && collapsedParts.rooted == parsed.rooted);
  bool climbing = true;  // ".." only as a leading run, and never below a root
  for (const std::string& name : collapsedParts.names) {
    if (name != "..") climbing = false;
    FUZZ_CHECK(name != ".." || (climbing && !parsed.rooted));
  }

  FUZZ_CHECK(climbsToParent(text) == anyNameClimbs(text));
  (void)platform::Drive::holdsOnlyValidNames(text);
}

void checkJoin(std::string_view base, std::string_view path) {
  const std::string joined = joinWindowsPath(base, path);
  if (base.empty()) {
    FUZZ_CHECK(joined == path);
    return;
  }
  const WindowsPath appended = WindowsPath::parse(path);
  if (!appended.prefix.empty()) {
    FUZZ_CHECK(joined == path);
  } else if (appended.rooted) {
    FUZZ_CHECK(joined == WindowsPath::parse(base).prefix + std::string(path));
  } else {
    const bool baseEnds = isPathSeparator(base.back());
    FUZZ_CHECK(joined == std::string(base) + (baseEnds ? "" : "\\") + std::string(path));
    if (path.empty()) FUZZ_CHECK(isPathSeparator(joined.back()));
  }
}

void checkResolution(std::string_view text) {
  static const auto module = makePathModule({"C:\\Users\\bob\\AppData\\Local", kResource, "com.tarnwick.application"});
  class NoPage final : public bridge::PageLink {
    void emit(bridge::CallbackId, Json, std::function<void()> handedOver) override { handedOver(); }
  } page;
  const std::string path(text);

  auto below = module->call("resolvePath", Json{{"path", path}, {"directory", 17}}, page);
  if (below) {
    const std::string resolved = below->get<std::string>();
    const std::string folder = std::string(kResource) + "\\";
    FUZZ_CHECK(resolved.starts_with(folder));
    const WindowsPath whole = WindowsPath::parse(resolved);
    FUZZ_CHECK(whole.prefix == "C:" && whole.rooted && whole.names.size() >= 2);
    FUZZ_CHECK(whole.names[0] == "Tools" && whole.names[1] == "Tarnwick");
    for (const std::string& name : whole.names) FUZZ_CHECK(name != "..");
    FUZZ_CHECK(collapseWindowsPath(resolved).starts_with(kResource));
  }
  auto cache = module->call("resolvePath", Json{{"path", path}, {"directory", 24}}, page);
  if (cache)
    FUZZ_CHECK(cache->get<std::string>() ==
               joinWindowsPath("C:\\Users\\bob\\AppData\\Local\\com.tarnwick.application", path));
  for (const char* cmd : {"normalize", "dirname", "extname", "basename", "isAbsolute"})
    (void)module->call(cmd, Json{{"path", path}, {"ext", ".txt"}}, page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto split = input.find('\0');
  std::string_view first = input.substr(0, split);
  std::string_view second = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  checkOne(first);
  checkOne(second);
  checkJoin(first, second);
  checkJoin(second, first);
  checkResolution(first);
  return 0;
}
