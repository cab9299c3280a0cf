// The host side of the service calls, without the page: what one call costs
// inside the modules, to set against the same measure through the bridge.
//   service_calls <scratch folder> [files] [executes]
// prints
//   removeFile us <per call>       the Fs module removing one file
//   readDir ms <ms> for <n> entries
//   execute ms <per run>           Shell execute of /bin/true to its end event
//   route us <per call>            a custom command from its message text to its reply text
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "bridge/router.h"
#include "host_configuration.h"
#include "page_command_handler.h"
#include "platform/filesystem.h"
#include "services/fs/fs_module.h"
#include "services/fs/path_scope.h"
#include "services/shell/program_scope.h"
#include "services/shell/shell_module.h"

namespace {

using namespace tarnwick;
using bridge::Json;
using Clock = std::chrono::steady_clock;

// Counts the "Terminated" events of the runs.
class EndCounter final : public bridge::PageLink {
 public:
  void emit(bridge::CallbackId, Json payload, std::function<void()> handedOver) override {
    bool ended = payload["event"] == "Terminated";
    handedOver();
    if (!ended) return;
    std::lock_guard lock(mutex_);
    ++ended_;
    changed_.notify_all();
  }
  void awaitEnds(long count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long ended_ = 0;
};

// Writes the reply text that the window layer hands back to the page.
class TextReply final : public bridge::CallReply {
 public:
  explicit TextReply(std::string& text) : text_(text) {}
  void deliver(Result<Json> answer) override {
    Json reply = answer ? Json{{"ok", true}, {"value", std::move(answer.value())}}
                        : Json{{"ok", false}, {"error", answer.error()}};
    text_ = reply.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

 private:
  std::string& text_;
};

double millisecondsSince(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

[[noreturn]] void stop(const std::string& what) {
  std::fprintf(stderr, "service_calls: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path drive = argv[1];
  const long files = argc > 2 ? std::atol(argv[2]) : 20000;
  const long executes = argc > 3 ? std::atol(argv[3]) : 200;
  const std::filesystem::path temp = drive / "Users" / "bench" / "AppData" / "Local" / "Temp";

  auto config = buildHostConfiguration();
  if (!config) stop(config.error());
  auto fileSystem = std::make_shared<platform::FileSystem>(platform::Drive(drive.string()));
  services::fs::BaseFolders folders{"C:\\Users\\bench\\AppData\\Local", "C:\\Tools\\Tarnwick",
                                    config->identity.identifier};
  auto scope = std::make_shared<services::fs::PathScope>(fileSystem, folders.resource, config->scopes.pathPatterns);
  auto fsModule = services::fs::makeFsModule({scope, fileSystem, folders});
  EndCounter page;

  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(temp);
  for (long i = 0; i < files; ++i) std::ofstream(temp / ("file-" + std::to_string(i) + ".tmp")) << 'x';

  auto started = Clock::now();
  auto listed = fsModule->call("readDir", Json{{"path", "C:\\Users\\bench\\AppData\\Local\\Temp"}}, page);
  if (!listed) stop(listed.error());
  std::printf("readDir ms %f for %zu entries\n", millisecondsSince(started), listed->size());

  started = Clock::now();
  for (const Json& entry : *listed) {
    auto removed = fsModule->call("removeFile", Json{{"path", entry["path"]}}, page);
    if (!removed) stop(removed.error());
  }
  std::printf("removeFile us %f\n", millisecondsSince(started) * 1000 / static_cast<double>(listed->size()));

  auto children = std::make_shared<services::shell::ChildTable>();
  std::vector<ProgramEntry> programs{{"true", "/bin/true", false}};
  auto openPattern = compileOpenPattern(config->scopes.openPattern);
  if (!openPattern) stop(openPattern.error());
  auto shell = services::makeShellModule(
      {programs, *openPattern, folders.resource, platform::Drive(drive.string()), children});
  const Json execute{{"program", "true"}, {"args", Json::array()}, {"options", Json::object()}, {"onEventFn", 1u}};
  started = Clock::now();
  for (long i = 0; i < executes; ++i) {
    auto pid = shell->call("execute", execute, page);
    if (!pid) stop(pid.error());
    page.awaitEnds(i + 1);
  }
  if (executes > 0) std::printf("execute ms %f\n", millisecondsSince(started) / static_cast<double>(executes));
  children->terminateAll();

  // The host's share of one bridge round trip, as the bridge benchmark makes
  // it: decoding, routing, the command, and the reply's text.
  PageCommandHandler commands([] { return Result<std::string>(std::string("C:\\Tools\\Tarnwick\\tarnwick.exe")); });
  WorkerPool workers(1);
  bridge::Router router({*config, "tarnwick://localhost", commands, {}, workers, page});
  const std::string message = R"({"cmd":"get_executable_name","callback":1,"error":2})";
  std::string reply;
  constexpr long kRoutedCalls = 100000;
  started = Clock::now();
  for (long i = 0; i < kRoutedCalls; ++i)
    router.route("tarnwick://localhost/", message, bridge::Answer(std::make_unique<TextReply>(reply)));
  if (reply.find("tarnwick.exe") == std::string::npos) stop("routing answered " + reply);
  std::printf("route us %f\n", millisecondsSince(started) * 1000 / kRoutedCalls);
  std::filesystem::remove_all(drive);
  return 0;
}
