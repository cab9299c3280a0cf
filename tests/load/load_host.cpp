/*
 * Builds a host over a temporary drive and drives it as a page would: a message goes through the
 * Router, and its answer is awaited on the recording page. Child processes are started by the same
 * route, and the host counts them so that its destructor knows how many ends to wait for. The
 * presenter stands in for the user and can keep message boxes open under one mutex and condition
 * variable. The remaining functions read /proc to tell memory use and which processes exist.
 */
#include "load_host.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_child.h"
#include "services/dialog/dialog_module.h"
#include "services/fs/fs_module.h"
#include "services/fs/path_module.h"
#include "services/fs/path_scope.h"
#include "services/shell/program_scope.h"
#include "services/shell/shell_module.h"

namespace tarnwick::testing {

// ------------------------------------------------------------ GatedPresenter

services::dialog::DialogOutcome GatedPresenter::show(const services::dialog::DialogRequest&) {
  std::unique_lock lock(mutex_);
  ++shown_;
  // Counted and announced before the wait, so awaitShown() sees boxes that are still open. The
  // wait gives up the mutex, which lets further boxes come in meanwhile.
  changed_.notify_all();
  changed_.wait(lock, [this] { return !holding_; });
  return services::dialog::DialogOutcome::pressed(0);
}

void GatedPresenter::holdOpen() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void GatedPresenter::letClose() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  // Open boxes and awaitShown() share this condition variable, so waking a single waiter could
  // pick the wrong one.
  changed_.notify_all();
}

bool GatedPresenter::awaitShown(std::size_t count, std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  // Counts boxes shown since construction, closed ones included; if enough have been shown
  // already, it returns at once.
  return changed_.wait_for(lock, limit, [&] { return shown_ >= count; });
}

// ------------------------------------------------------------------ LoadHost

LoadHost::LoadHost()
    : config_(*buildHostConfiguration()),
      commands_([]() -> Result<std::string> { return std::string(kExecutable); }) {
  disk.folder("Users/bob/AppData/Local/com.tarnwick.application");
  disk.file("Users/bob/notes.txt", "hello");
  disk.folder("Windows/TEMP");
  disk.file("Tools/Tarnwick/tarnwick.exe");

  auto files = std::make_shared<platform::FileSystem>(platform::Drive(disk.root()));
  services::fs::BaseFolders folders{"C:\\Users\\bob\\AppData\\Local", "C:\\Tools\\Tarnwick",
                                    config_.identity.identifier};
  auto scope = std::make_shared<services::fs::PathScope>(files, folders.resource, config_.scopes.pathPatterns);
  auto openPattern = compileOpenPattern(config_.scopes.openPattern);

  services::ModuleTable modules;
  // startChild() asks for the program by this name, "self".
  std::vector<ProgramEntry> programs{{"self", testBinary(), false}};
  modules.emplace("Shell", services::makeShellModule({services::shell::resolveResourceFolder(programs, folders.resource),
                                                       *openPattern, folders.resource, platform::Drive(disk.root()),
                                                       children}));
  modules.emplace("Fs", services::fs::makeFsModule({scope, files, folders}));
  modules.emplace("Path", services::fs::makePathModule(folders));
  modules.emplace("Dialog", services::dialog::makeDialogModule(dialogs, config_.identity.productName));
  // Must exist before the Router, whose parts dereference it.
  workers_ = std::make_unique<WorkerPool>(4);
  router_ = std::make_unique<bridge::Router>(
      bridge::Router::Parts{config_, "tarnwick://localhost", commands_, std::move(modules), *workers_, page});
}

LoadHost::~LoadHost() {
  // Children are ended and boxes released first; otherwise the waits below could last as long as a
  // sleeping child or a held box.
  children->terminateAll();
  dialogs.letClose();
  // The runs' threads use the page until their end is reported.
  page.awaitSeen([this](const RecordingPage::Seen& seen) { return seen.terminated >= started_; });
  // Does nothing if stopWorkers() has already emptied the pointer.
  workers_.reset();
  router_.reset();
}

void LoadHost::send(std::size_t id, Json message) {
  // Gives each id its own pair of numbers: id 0 gets 1 and 2, id 1 gets 3 and 4.
  message["callback"] = 2 * id + 1;
  message["error"] = 2 * id + 2;
  router_->route(kDocument, message.dump(), bridge::Answer(page.replyFor(id)));
}

platform::ProcessId LoadHost::startChild(std::vector<std::string> modeAndArguments, bridge::CallbackId onEvent) {
  // Starts far above the ids that the tests pass to send(), so the answers do not mix. The counter
  // is shared by all hosts in the process and has no lock: call this from one thread.
  static std::size_t nextId = 1'000'000;
  const std::size_t id = nextId++;
  send(id, Json{{"module", "Shell"},
                {"cmd", "execute"},
                {"program", "self"},
                {"args", childArguments(std::move(modeAndArguments))},
                {"options", Json::object()},
                {"onEventFn", onEvent}});
  if (!page.awaitSeen([id](const RecordingPage::Seen& seen) { return seen.answers.count(id) == 1; })) return -1;
  const RecordingPage::Seen seen = page.seen();
  const Result<Json>& answer = seen.answers.at(id);
  if (!answer || !answer->is_number_integer()) return -1;
  // Counted only after a process id has come back; a refused start reports no end, and the
  // destructor would wait for it.
  ++started_;
  return answer->get<platform::ProcessId>();
}

// ------------------------------------------------------------------- helpers

namespace {

std::optional<std::size_t> statusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon makes the whole name match. "VmRSS:   1234 kB" then yields 1234 * 1024 = 1263616
    // bytes.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::size_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> peakResidentBytes() { return statusField("VmHWM"); }
std::optional<std::size_t> residentBytes() { return statusField("VmRSS"); }

bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // Forces the write now, so that a refusal shows in the stream's state before it is returned.
  clear.flush();
  return static_cast<bool>(clear);
}

bool processExists(platform::ProcessId pid) {
  // Signal 0 delivers nothing and just checks the id. A failure other than ESRCH, such as EPERM,
  // still means that the process exists.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::vector<platform::ProcessId> childProcesses() {
  std::vector<platform::ProcessId> children;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  // With the error code, an unreadable /proc gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone meanwhile
    // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    std::string state, parent;
    // After "42 (my prog)" the text " S 7 ..." gives state "S" and parent "7", compared as text
    // with this process's id.
    if (fields >> state >> parent && parent == self) children.push_back(std::stoll(name));
  }
  return children;
}

}  // namespace tarnwick::testing
