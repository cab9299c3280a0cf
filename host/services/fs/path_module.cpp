/*
 * Answers the page's path commands by computing on path text. A call looks its command up in a
 * table, wraps the message in an argument reader and runs the matching handler, whose answer or
 * error is checked for valid UTF-8 before it goes back. Handlers return early with the reader's
 * error when an argument cannot be read. The base folders are the one piece of state, set at
 * construction and only read afterwards; the splitting, joining and collapsing is left to the
 * shared Windows path functions.
 */
#include "services/fs/path_module.h"

#include <functional>
#include <map>

#include "services/fs/arguments.h"
#include "services/fs/windows_path.h"
#include "text/utf8.h"

namespace tarnwick::services::fs {
namespace {

// A path that must stay below the resource folder, rewritten name by name
// and joined as the names stand, to be appended to the folder: the drive
// prefix and "." go, a root becomes "_root_" and ".." "_up_".
std::string belowResource(std::string_view path) {
  // "C:\x" becomes "_root_\x" and "..\a" becomes "_up_\a", so no name left in the result can climb
  // out of the folder or restart at a root.
  WindowsPath parsed = WindowsPath::parse(path);
  std::string rewritten = parsed.rooted ? "_root_" : "";
  for (const std::string& name : parsed.names) {
    if (!rewritten.empty()) rewritten += '\\';
    rewritten += name == ".." ? "_up_" : name;
  }
  return rewritten;
}

// Trailing separators do not count, so "a\b\" gives "b"; a bare root such as "C:\" has no names
// and gives an empty string.
std::string lastName(std::string_view path) {
  WindowsPath parsed = WindowsPath::parse(path);
  return parsed.names.empty() ? std::string() : parsed.names.back();
}

class PathModule final : public Module {
 public:
  explicit PathModule(BaseFolders folders) : folders_(std::move(folders)) {}

  Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink&) override {
    using Command = Result<Json> (PathModule::*)(const Arguments&) const;
    // Built once, on the first call. The entries are member pointers, so a new command needs a
    // const handler of this signature and a line here.
    static const std::map<std::string, Command, std::less<>> commands = {
        {"resolvePath", &PathModule::resolvePath}, {"resolve", &PathModule::resolve},
        {"normalize", &PathModule::normalize},     {"join", &PathModule::join},
        {"dirname", &PathModule::dirname},         {"extname", &PathModule::extname},
        {"basename", &PathModule::basename},       {"isAbsolute", &PathModule::isAbsolute},
    };
    auto command = commands.find(cmd);
    if (command == commands.end()) return fail("module Path has no command `" + cmd + "`");
    auto answer = (this->*command->second)(Arguments(message, cmd));
    // Error text may quote the caller's path, so bad bytes are replaced here; a message can bear
    // that loss.
    if (!answer && text::findUtf8Fault(answer.error())) return fail(text::decodeUtf8Lossy(answer.error()));
    // A path answer is refused instead of repaired, since a replaced byte would name a different
    // file. The type is tested first because isAbsolute answers with a boolean.
    if (answer && answer->is_string() && text::findUtf8Fault(answer->get<std::string>()))
      return fail("the path is not valid Unicode");
    return answer;
  }

 private:
  Result<Json> resolvePath(const Arguments& args) const {
    auto path = args.text("path");
    if (!path) return fail(path.error());
    auto directory = args.baseDirectory("directory");
    if (!directory) return fail(directory.error());
    // With no directory given, the path goes back exactly as it came, neither joined nor
    // normalised.
    if (!*directory) return Json(*path);

    auto base = folderOf(**directory, folders_);
    if (!base) return fail(base.error());
    if (**directory == BaseDirectory::Resource) {
      // Appended as text: the rewritten path is relative even when its first
      // name looks like a drive ("C:C:" leaves the name "C:").
      std::string below = *base;
      if (!isPathSeparator(below.back())) below += '\\';
      return Json(below + belowResource(*path));
    }
    // Here the path can override the base: on "C:\Users\a", "D:\x" gives "D:\x" and "\x" gives
    // "C:\x". Any ".." names stay in the result.
    return Json(joinWindowsPath(*base, *path));
  }

  // The paths joined from left to right, a relative result taken from the
  // folder of the executable (the host's own folder), then collapsed.
  Result<Json> resolve(const Arguments& args) const {
    auto paths = args.texts("paths");
    if (!paths) return fail(paths.error());
    std::string joined = folders_.resource;
    // A later path with its own drive replaces all before it, while "a" and "..\b" from "C:\app"
    // end as "C:\app\b".
    for (const std::string& path : *paths) joined = joinWindowsPath(joined, path);
    return Json(collapseWindowsPath(joined));
  }

  // An empty path gives ".". A relative path may keep leading climbs, as "a\..\..\b" gives "..\b",
  // but a rooted one stops at its root: "C:\..\x" gives "C:\x".
  Result<Json> normalize(const Arguments& args) const {
    auto path = args.text("path");
    if (!path) return fail(path.error());
    return Json(collapseWindowsPath(*path));
  }

  // Unlike resolve, this starts from nothing, so relative paths stay relative; an empty list
  // collapses to ".".
  Result<Json> join(const Arguments& args) const {
    auto paths = args.texts("paths");
    if (!paths) return fail(paths.error());
    std::string joined;
    for (const std::string& path : *paths) joined = joinWindowsPath(joined, path);
    return Json(collapseWindowsPath(joined));
  }

  // A root is its own parent, as "C:\" has no name to drop, and a lone "file.txt" gives ".". A
  // ".." is dropped like any other name, not resolved.
  Result<Json> dirname(const Arguments& args) const {
    auto path = args.text("path");
    if (!path) return fail(path.error());
    WindowsPath parsed = WindowsPath::parse(*path);
    if (!parsed.names.empty()) parsed.names.pop_back();
    std::string parent = parsed.text();
    return Json(parent.empty() ? "." : parent);
  }

  Result<Json> extname(const Arguments& args) const {
    auto path = args.text("path");
    if (!path) return fail(path.error());
    std::string name = lastName(*path);
    auto dot = name.find_last_of('.');
    // A dot in front marks a hidden-style name, not an extension: ".config" gives "", while
    // "a.tar.gz" gives ".gz".
    if (dot == std::string::npos || dot == 0) return Json("");
    return Json(name.substr(dot));
  }

  Result<Json> basename(const Arguments& args) const {
    auto path = args.text("path");
    if (!path) return fail(path.error());
    auto ext = args.optionalText("ext");
    if (!ext) return fail(ext.error());
    std::string name = lastName(*path);
    // The name must be longer than the ending, so ".txt" without ".txt" stays whole instead of
    // becoming empty. Case counts: "A.TXT" keeps its ending when ".txt" is asked for.
    if (*ext && name.size() > (*ext)->size() && name.ends_with(**ext)) name.resize(name.size() - (*ext)->size());
    return Json(name);
  }

  Result<Json> isAbsolute(const Arguments& args) const {
    auto path = args.text("path");
    if (!path) return fail(path.error());
    return Json(WindowsPath::parse(*path).isAbsolute());
  }

  BaseFolders folders_;
};

}  // namespace

std::unique_ptr<Module> makePathModule(BaseFolders folders) {
  return std::make_unique<PathModule>(std::move(folders));
}

}  // namespace tarnwick::services::fs
