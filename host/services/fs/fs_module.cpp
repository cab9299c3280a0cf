/*
 * Carries out the file commands of the page. call finds the command in a table of member functions
 * and runs it with a reader for its arguments. A command first decodes its arguments, then resolve
 * joins the base folder and tests the scope, and only then is the disk touched. The removals pass
 * the file system a second scope test for the entry it actually reaches. Failures travel back as
 * text, which call makes valid UTF-8 if needed.
 */
#include "services/fs/fs_module.h"

#include <functional>
#include <map>

#include "services/fs/arguments.h"
#include "services/fs/disk_entries.h"
#include "services/fs/windows_path.h"
#include "text/utf8.h"

namespace tarnwick::services::fs {
namespace {

// "path: <path>: <system text>", the form of every failed operation.
Error failedAt(const std::string& path, const std::string& systemText) {
  return fail("path: " + path + ": " + systemText);
}

// The answer of a command that succeeds but has no value to give: JSON null.
Json nothing() { return Json(nullptr); }

class FsModule final : public Module {
 public:
  explicit FsModule(FsSetup setup) : setup_(std::move(setup)) {}

  Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink&) override {
    using Command = Result<Json> (FsModule::*)(const Arguments&) const;
    // Built once, on the first call, and only read afterwards. A new command needs an entry here,
    // and names match exactly, including case.
    static const std::map<std::string, Command, std::less<>> commands = {
        {"exists", &FsModule::exists},         {"readDir", &FsModule::readDir},
        {"removeFile", &FsModule::removeFile}, {"removeDir", &FsModule::removeDir},
        {"writeFile", &FsModule::writeFile},   {"readFile", &FsModule::readFile},
        {"readTextFile", &FsModule::readTextFile}, {"createDir", &FsModule::createDir},
        {"copyFile", &FsModule::copyFile},     {"renameFile", &FsModule::renameFile},
    };
    auto command = commands.find(cmd);
    if (command == commands.end()) return fail("module Fs has no command `" + cmd + "`");
    // The outer parentheses are needed because a call binds tighter than `->*`. The temporary
    // Arguments lives until the command has returned, so passing it by reference is enough.
    auto answer = (this->*command->second)(Arguments(message, cmd));
    // Paths in texts come from the page or the disk; the bridge carries only
    // valid UTF-8.
    if (!answer && text::findUtf8Fault(answer.error())) return fail(text::decodeUtf8Lossy(answer.error()));
    // Successful answers are not repaired here: readTextFile and listDiskEntries refuse invalid
    // UTF-8 themselves.
    return answer;
  }

 private:
  // Steps 2 and 3 for one decoded path: the base folder of `dir` joined with
  // the path, then the scope test.
  Result<std::string> resolve(const std::string& path, const FsOptions& options) const {
    // Without `dir` the path is used as sent. With `dir` 20 and LocalAppData at
    // C:\Users\me\AppData\Local, the base is C:\Users\me\AppData\Local\Temp.
    std::string resolved = path;
    if (options.dir) {
      auto base = folderOf(*options.dir, setup_.folders);
      if (!base) return fail(base.error());
      resolved = joinWindowsPath(*base, path);
    }
    // The test sees the joined path, and that same string is returned. Commands must hand this
    // string to the disk, not the one the page sent, or the test would have covered a different
    // path.
    if (auto admitted = setup_.scope->check(resolved); !admitted) return fail(admitted.error());
    return resolved;
  }

  // The one path and the options of a single-path command, decoded and then
  // resolved.
  Result<std::pair<std::string, FsOptions>> pathAndOptions(const Arguments& args) const {
    auto path = args.path("path");
    if (!path) return fail(path.error());
    // Options are decoded before the path is resolved, so malformed options are reported ahead of
    // a scope refusal.
    auto options = args.options();
    if (!options) return fail(options.error());
    auto resolved = resolve(*path, *options);
    if (!resolved) return fail(resolved.error());
    return std::pair{std::move(*resolved), *options};
  }

  Result<Json> exists(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    // False means that the file system reports nothing there; a path the scope refuses has already
    // failed above, as an error.
    return Json(files().exists(target->first));
  }

  Result<Json> readDir(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    // The scope goes along because the recursive walk asks it again about links to folders.
    return listDiskEntries(files(), *setup_.scope, target->first, target->second.recursive);
  }

  Result<Json> removeFile(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    const std::string& path = target->first;
    // The lambda captures by reference, which holds because removal runs it before returning.
    return removal(path, path, [&](const auto& admitted) { return files().removeFile(path, admitted); });
  }

  Result<Json> removeDir(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    // Named, not bound: a lambda may not capture a structured binding in
    // every compiler this project builds with.
    const std::string& path = target->first;
    if (target->second.recursive)
      return removal(path, path, [&](const auto& admitted) { return files().removeTree(path, admitted); });
    // The suffix goes only into the error text; the removal itself and a scope refusal use the
    // plain path.
    return removal(path, path + " (non recursive)",
                   [&](const auto& admitted) { return files().removeEmptyFolder(path, admitted); });
  }

  // Runs a removal that asks the scope again about the entry it reached (its
  // folders opened without following links). The scope's refusal is answered
  // as such; any other failure as a failed operation at `shownPath`.
  template <class Removal>
  Result<Json> removal(const std::string& path, const std::string& shownPath, const Removal& remove) const {
    // A refusal and a system failure both come back as a failed Status, so this flag, set inside
    // the callback, is what tells them apart.
    bool refused = false;
    platform::ReachedEntryCheck admitted = [&](const std::string& reachedPath) -> Status {
      if (setup_.scope->admitsReached(reachedPath)) return Done{};
      refused = true;
      // Names the path of the call, not the one that was reached, so the page sees the path it
      // asked about.
      return scopeRefusal(path);
    };
    Status removed = remove(admitted);
    if (removed) return nothing();
    // Passed on without the "path:" prefix that failedAt would add.
    if (refused) return fail(removed.error());
    return failedAt(shownPath, removed.error());
  }

  Result<Json> writeFile(const Arguments& args) const {
    auto path = args.path("path");
    if (!path) return fail(path.error());
    // Read between path and options, which is why pathAndOptions is not used here: bad contents
    // are reported before bad options. Since decoding finishes before createFile, an invalid byte
    // value leaves no file behind.
    auto contents = args.bytes("contents");
    if (!contents) return fail(contents.error());
    auto options = args.options();
    if (!options) return fail(options.error());
    auto resolved = resolve(*path, *options);
    if (!resolved) return fail(resolved.error());

    auto file = files().createFile(*resolved);
    if (!file) return failedAt(*resolved, file.error());
    // Once the file is open, a failure is answered with the system's text alone.
    if (auto written = file->write(*contents); !written) return fail(written.error());
    return nothing();
  }

  Result<Json> readFile(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    auto content = files().readFile(target->first);
    if (!content) return failedAt(target->first, content.error());
    Json bytes = Json::array();
    // The cast matters where char is signed: byte 255 would otherwise reach the page as -1. A file
    // holding "Hi" gives [72,105].
    for (char byte : *content) bytes.push_back(static_cast<unsigned char>(byte));
    return bytes;
  }

  Result<Json> readTextFile(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    auto content = files().readFile(target->first);
    if (!content) return failedAt(target->first, content.error());
    // The whole content must be valid UTF-8; a file with a fault is refused, not repaired.
    // readFile delivers such a file as numbers.
    if (auto fault = text::findUtf8Fault(*content)) return failedAt(target->first, fault->message());
    return Json(std::move(*content));
  }

  Result<Json> createDir(const Arguments& args) const {
    auto target = pathAndOptions(args);
    if (!target) return fail(target.error());
    const auto& [path, options] = *target;
    // The page's `recursive` goes straight to the file system here, whereas removeDir uses it to
    // choose between two operations.
    if (auto created = files().createFolder(path, options.recursive); !created) return failedAt(path, created.error());
    return nothing();
  }

  // The two paths of copyFile and renameFile, decoded and then resolved.
  Result<std::pair<std::string, std::string>> twoPaths(const Arguments& args, const char* first,
                                                       const char* second) const {
    // Both paths are decoded before either is resolved, and the one `options` object applies to
    // both, so a `dir` cannot differ between source and destination. Each path must pass the scope
    // on its own; the first is tested first.
    auto from = args.path(first);
    if (!from) return fail(from.error());
    auto to = args.path(second);
    if (!to) return fail(to.error());
    auto options = args.options();
    if (!options) return fail(options.error());
    auto resolvedFrom = resolve(*from, *options);
    if (!resolvedFrom) return fail(resolvedFrom.error());
    auto resolvedTo = resolve(*to, *options);
    if (!resolvedTo) return fail(resolvedTo.error());
    return std::pair{std::move(*resolvedFrom), std::move(*resolvedTo)};
  }

  Result<Json> copyFile(const Arguments& args) const {
    auto paths = twoPaths(args, "source", "destination");
    if (!paths) return fail(paths.error());
    const auto& [source, destination] = *paths;
    // The error names both resolved paths, as the system text alone need not tell which side
    // failed.
    if (auto copied = files().copyFile(source, destination); !copied)
      return fail("source: " + source + ", dest: " + destination + ": " + copied.error());
    return nothing();
  }

  Result<Json> renameFile(const Arguments& args) const {
    // Shares the decoding of copyFile but under its own field names, which therefore also appear
    // in argument errors.
    auto paths = twoPaths(args, "oldPath", "newPath");
    if (!paths) return fail(paths.error());
    const auto& [from, to] = *paths;
    if (auto renamed = files().rename(from, to); !renamed)
      return fail("old: " + from + ", new: " + to + ": " + renamed.error());
    return nothing();
  }

  const platform::FileSystem& files() const { return *setup_.files; }

  // Must carry both a file system and a scope, since the commands dereference them without a null
  // test.
  FsSetup setup_;
};

}  // namespace

std::unique_ptr<Module> makeFsModule(FsSetup setup) { return std::make_unique<FsModule>(std::move(setup)); }

}  // namespace tarnwick::services::fs
