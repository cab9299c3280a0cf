/*
 * Answers the page's shell calls: call() picks a handler by command name, and each handler decodes
 * its message, checks it and returns either JSON or an error text. execute resolves an allowed
 * program to a file, spawns it, enters it in the child table and hands its output to a command
 * run. The process id it returns is what later killChild and stdinWrite calls look up in the same
 * table. That table is shared with the host's shutdown, so a start can be turned down because the
 * host is closing.
 */
#include "services/shell/shell_module.h"

#include "platform/system.h"
#include "services/shell/address_opener.h"
#include "services/shell/command_run.h"
#include "services/shell/output_decoder.h"
#include "services/shell/program_scope.h"
#include "services/shell/program_search.h"
#include "services/shell/shell_requests.h"

namespace tarnwick::services {
namespace {

using namespace shell;

constexpr const char* kHostClosing = "cannot start the program: the host is closing";

// UTF-8 on every platform (getenv answers in the ANSI code page on Windows).
std::string hostPath() { return platform::environmentVariable("PATH").value_or(""); }

class ShellModule final : public Module {
 public:
  explicit ShellModule(ShellSetup setup) : setup_(std::move(setup)) {}

  Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink& page) override {
    if (cmd == "execute") return execute(message, page);
    if (cmd == "stdinWrite") return stdinWrite(message);
    if (cmd == "killChild") return killChild(message);
    if (cmd == "open") return open(message);
    return fail("the Shell module has no call `" + cmd + "`");
  }

 private:
  // Scope, encoding, program file and working folder are all settled before beginStart, so a
  // request refused for one of them has started no process.
  Result<Json> execute(const Json& message, bridge::PageLink& page) {
    auto request = decodeExecuteRequest(message);
    if (!request) return fail(request.error());
    if (request->sidecar)
      return fail("sidecar programs are not allowed on the configured shell scope: " + request->program);
    const ProgramEntry* entry = findProgramEntry(setup_.programs, request->program);
    if (!entry) return fail("program not allowed on the configured shell scope: " + request->program);
    // Standard output and standard error each get a decoder of their own; both are moved into the
    // run below.
    auto outputDecoder = OutputDecoder::forLabel(request->encoding);
    if (!outputDecoder) return fail(outputDecoder.error());
    auto errorDecoder = OutputDecoder::forLabel(request->encoding);
    if (!errorDecoder) return fail(errorDecoder.error());

    auto folders = programSearchFolders(request->environment, nativeHostPath(setup_.executableFolder, setup_.drive),
                                        setup_.drive, hostPath());
    // The search uses the scope entry's program text, not the name the page sent; that name only
    // selects the entry.
    auto program = findProgramFile(entry->program, folders, setup_.drive);
    if (!program) return fail(program.error());

    platform::SpawnRequest spawnRequest{*program, request->arguments, std::nullopt, request->environment};
    if (request->workingFolder) {
      spawnRequest.workingFolder = setup_.drive.toNative(*request->workingFolder);
      // toNative gives nothing for a path the drive cannot map. Without this check the program
      // would be started with no working folder set, as if the page had named none.
      if (!spawnRequest.workingFolder)
        return fail("working folder " + *request->workingFolder + " lies on no drive of this machine");
    }
    // From here until the child is in the table the end of the host waits
    // for this start: a child it did not see would outlive it.
    auto start = setup_.children->beginStart();
    if (!start) return fail(kHostClosing);
    auto spawned = platform::spawn(spawnRequest);
    if (!spawned) return fail(spawned.error());

    auto child = std::make_shared<RunningChild>(std::move(spawned->process));
    // When insert reports false, no command run is set up and the page gets an error instead of a
    // process id.
    if (!setup_.children->insert(std::move(*start), child)) return fail(kHostClosing);
    const platform::ProcessId pid = child->id();
    // The child is passed on as a shared pointer, so killChild can reach it through the table
    // while the run holds it too.
    auto started = startCommandRun(CommandRun{child, setup_.children, std::move(spawned->output),
                                              std::move(spawned->errors), std::move(*outputDecoder),
                                              std::move(*errorDecoder), page, request->onEvent});
    if (!started) return fail(started.error());
    return Json(pid);
  }

  Result<Json> stdinWrite(const Json& message) {
    auto request = decodeStdinWriteRequest(message);
    if (!request) return fail(request.error());
    // The decoded bytes are not used; the lookup only chooses which of the two errors the page
    // gets.
    if (!setup_.children->find(request->pid)) return fail(noChild(request->pid));
    // A child's input is at its end from the start (see platform::spawn).
    return fail("the child's standard input is closed: process id " + std::to_string(request->pid) +
                " started with its input at its end");
  }

  Result<Json> killChild(const Json& message) {
    auto pid = decodeKillChildRequest(message);
    if (!pid) return fail(pid.error());
    auto child = setup_.children->find(*pid);
    // A child that has ended stays in the table until its output has been
    // read; it no longer runs, and there is nothing to end.
    if (!child || !child->isRunning()) return fail(noChild(*pid));
    auto terminated = child->terminate();
    if (!terminated) return fail(terminated.error());
    return Json(nullptr);
  }

  Result<Json> open(const Json& message) {
    auto request = decodeOpenRequest(message);
    if (!request) return fail(request.error());
    auto opened = openAddress(*request, setup_.openPattern, setup_.defaultHandler);
    if (!opened) return fail(opened.error());
    return Json(nullptr);
  }

  static std::string noChild(platform::ProcessId pid) {
    return "no running child with process id " + std::to_string(pid);
  }

  ShellSetup setup_;
};

}  // namespace

std::unique_ptr<Module> makeShellModule(ShellSetup setup) { return std::make_unique<ShellModule>(std::move(setup)); }

}  // namespace tarnwick::services
