// The path scope over a drive folder of its own, with links that lead out of
// the drive, out of the scope, back into it and round in a loop, and names
// that hold the matcher's special characters.
//
// An input is a path to test against the configured scope; an input with a
// NUL byte is a dropped path and then the path to test, against a scope that
// admitted the drop.
//
// Invariants: an admitted path leads (links followed) to a place inside the
// drive and inside what the scope admits; letter case and the kind of slash
// do not change the verdict; an existing dropped path is admitted, and so is
// every direct entry of a dropped folder; the drive layer never leads above
// the drive's root.
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "host_configuration.h"
#include "platform/drive.h"
#include "platform/filesystem.h"
#include "services/fs/path_scope.h"
#include "services/fs/windows_path.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using services::fs::PathScope;

constexpr const char* kResource = "C:\\Tools\\Tarnwick";

struct World {
  fs::path base, root, realRoot;
  std::shared_ptr<platform::FileSystem> files;
  std::vector<std::string> patterns;
  std::unique_ptr<PathScope> scope;
};
World* world = nullptr;

void removeWorld() {
  std::error_code ignored;
  if (world) fs::remove_all(world->base, ignored);
}

void file(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "content";
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

// The names of `path` below the real drive root, or nothing when it lies
// outside the drive.
std::optional<std::vector<std::string>> namesBelowRoot(const fs::path& path) {
  fs::path relative = path.lexically_normal().lexically_relative(world->realRoot);
  if (relative.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
    if (part != "." && !part.empty()) names.push_back(part.string());
  }
  return names;
}

bool startsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  if (names.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!equalIgnoringAsciiCase(names[i], prefix[i])) return false;
  return true;
}

// What the configured scope admits, by the names below the drive's root.
bool configuredAdmits(const std::vector<std::string>& names) {
  if (names.size() == 1 && equalIgnoringAsciiCase(names[0], "Users")) return true;
  for (const char* tree : {"Users", "ProgramData", "Program Files", "Program Files (x86)", "Windows"})
    if (names.size() >= 2 && equalIgnoringAsciiCase(names[0], tree)) return true;
  return names.size() == 3 && startsWith(names, {"Tools", "Tarnwick"});
}

// Where a Windows path really leads (links followed), as names below the
// drive's root; nothing when it is on no drive; a failure when it leads out.
struct Destination {
  bool onDrive = false;
  bool followed = false;
  std::vector<std::string> names;
};

Destination destinationOf(const std::string& windowsPath) {
  Destination destination;
  auto native = platform::Drive(world->root).toNative(windowsPath);
  if (!native) return destination;
  destination.onDrive = true;
  // The system resolves the longest part that can exist; a name too long to
  // exist (and all after it) is taken as written.
  fs::path resolvable, rest;
  bool tooLong = false;
  for (const fs::path& name : *native) {
    tooLong = tooLong || name.native().size() > NAME_MAX;
    (tooLong ? rest : resolvable) /= name;
  }
  std::error_code error;
  fs::path real = fs::weakly_canonical(resolvable, error);
  // A name that cannot be followed (a loop of links) is taken as written,
  // and so is everything after it.
  while (error && resolvable.has_relative_path()) {
    rest = rest.empty() ? resolvable.filename() : resolvable.filename() / rest;
    resolvable = resolvable.parent_path();
    real = fs::weakly_canonical(resolvable, error);
  }
  if (error) return destination;
  if (!rest.empty()) real = (real / rest).lexically_normal();
  auto names = namesBelowRoot(real);
  if (!names) return destination;
  destination.followed = true;
  destination.names = std::move(*names);
  return destination;
}

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string backslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// `known`: the scope is one the host could build (the configured patterns and
// perhaps a drop that the window could hand over), so where its paths lead
// can be checked; otherwise only what holds for any patterns is.
void checkAdmitted(const PathScope& scope, const std::string& path, bool known,
                   const std::optional<std::vector<std::string>>& dropped, bool droppedFolder) {
  const bool admitted = scope.admits(path);
  FUZZ_CHECK(scope.admits(upperAscii(path)) == admitted);
  FUZZ_CHECK(scope.admits(backslashes(path)) == admitted);
  if (!admitted || !known) return;

  FUZZ_CHECK(!text::findUtf8Fault(path));
  Destination destination = destinationOf(path);
  if (!destination.onDrive) {
    // Admitted as text (another form of an admitted path, such as "\\.\C:\..."),
    // but nothing there exists for the host; and never a relative path.
    FUZZ_CHECK(!world->files->exists(path));
    FUZZ_CHECK(services::fs::WindowsPath::parse(path).isAbsolute());
    return;
  }
  FUZZ_CHECK(destination.followed);
  bool inside = configuredAdmits(destination.names);
  if (!inside && dropped) {
    inside = destination.names.size() == dropped->size() ||
             (droppedFolder && destination.names.size() == dropped->size() + 1);
    inside = inside && startsWith(destination.names, *dropped);
  }
  FUZZ_CHECK(inside);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "tarnwick-scope-fuzz-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  world = new World;
  world->base = pattern;
  world->root = world->base / "drive_c";
  const fs::path& c = world->root;
  fs::create_directories(c / "Users/bob/AppData/Local/com.tarnwick.application");
  fs::create_directories(c / "Users/Public");
  file(c / "Users/bob/notes.txt");
  file(c / "Windows/TEMP/x.tmp");
  fs::create_directories(c / "ProgramData/Vendor");
  fs::create_directories(c / "Program Files/App");
  file(c / "Tools/Tarnwick/tarnwick.exe");
  fs::create_directories(c / "Tools/Tarnwick/data");
  file(c / "Secret/key.txt");
  file(c / "Secret/[a]*?.txt");
  fs::create_directories(c / "Secret/dir[1]");
  file(world->base / "outside/file.txt");
  fs::create_symlink(world->base / "outside", c / "Users/bob/out");
  fs::create_symlink("../../Secret", c / "Users/bob/secret");
  fs::create_symlink("../../Windows", c / "Users/bob/win");
  fs::create_symlink("loop", c / "Users/loop");
  fs::create_symlink("../Users/bob", c / "Windows/bob");
  world->realRoot = fs::canonical(c);
  world->files = std::make_shared<platform::FileSystem>(platform::Drive(c));
  world->patterns = buildHostConfiguration()->scopes.pathPatterns;
  world->scope = std::make_unique<PathScope>(world->files, kResource, world->patterns);
  std::atexit(removeWorld);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() > 512) return 0;  // paths, not files

  auto split = input.find('\0');
  std::string tested(input.substr(split == std::string_view::npos ? 0 : split + 1));

  // The drive layer: whatever the text, never above the drive's root.
  if (auto native = platform::Drive(world->root).toNative(tested)) {
    fs::path relative = native->lexically_normal().lexically_relative(world->root);
    FUZZ_CHECK(!relative.empty() && *relative.begin() != "..");
  }

  if (split == std::string_view::npos) {
    checkAdmitted(*world->scope, tested, true, std::nullopt, false);
    return 0;
  }

  std::string dropped(input.substr(0, split));
  // The window tells a folder by what the native path leads to.
  auto native = platform::Drive(world->root).toNative(dropped);
  std::error_code error;
  const bool folder = native && fs::is_directory(*native, error);
  PathScope scope(world->files, kResource, world->patterns);
  scope.admitDropped(dropped, folder);

  // What the window hands over: an existing path on the drive, in the form
  // the drive layer gives.
  Destination destination = destinationOf(dropped);
  std::optional<std::vector<std::string>> droppedNames;
  const bool handedOver = destination.followed && world->files->exists(dropped) &&
                          platform::Drive::holdsOnlyValidNames(dropped) && !text::findUtf8Fault(dropped) &&
                          dropped.size() >= 3 && dropped.starts_with("C:\\") &&
                          dropped == services::fs::normalizeWindowsPath(dropped);
  if (handedOver) {
    droppedNames = destination.names;
    FUZZ_CHECK(scope.admits(dropped));
    if (folder) FUZZ_CHECK(scope.admits(dropped + "\\new entry.txt"));
  }
  checkAdmitted(scope, tested, handedOver, droppedNames, folder && handedOver);
  return 0;
}
