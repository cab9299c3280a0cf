// Messages of the call bridge. The text is decoded as the window layer does,
// routed through the Router (custom commands, the real "Path" and "Dialog"
// modules, and the "Shell" and "Fs" argument decoders), and decoded once more
// by every module's argument decoder whatever its command.
//
// Invariants: every routed message is answered exactly once, and every answer
// can be written as JSON; a decoded message has the handles and the command
// it was sent with; a decoded path never climbs to a parent; decoded lists
// keep their length; a dialog has its buttons with the affirmative one first;
// the "Path" module answers valid UTF-8 only. A first line beginning with "@"
// names the calling document (the page's own otherwise).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>

#include "bridge/host_call.h"
#include "bridge/router.h"
#include "fuzz_check.h"
#include "host_configuration.h"
#include "page_command_handler.h"
#include "services/dialog/dialog_module.h"
#include "services/dialog/dialog_request.h"
#include "services/fs/arguments.h"
#include "services/fs/path_module.h"
#include "services/fs/windows_path.h"
#include "services/shell/output_decoder.h"
#include "services/shell/shell_requests.h"
#include "text/utf8.h"

namespace {

using namespace tarnwick;
using bridge::Json;

constexpr std::uint64_t kLargestHandle = (std::uint64_t{1} << 53) - 1;
constexpr const char* kPageOrigin = "tarnwick://localhost";

const Json* field(const Json& message, const char* name) {
  if (!message.is_object()) return nullptr;
  auto it = message.find(name);
  return it == message.end() || it->is_null() ? nullptr : &*it;
}

const std::regex& openPattern() {
  static const std::regex pattern = *compileOpenPattern(buildHostConfiguration()->scopes.openPattern);
  return pattern;
}

void checkShellDecoders(const Json& message) {
  using namespace services::shell;
  if (auto request = decodeExecuteRequest(message)) {
    const Json* args = field(message, "args");
    std::size_t expected = args == nullptr ? 0 : args->is_string() ? 1 : args->size();
    FUZZ_CHECK(request->arguments.size() == expected);
    FUZZ_CHECK(request->onEvent <= kLargestHandle);
    if (request->encoding) (void)OutputDecoder::forLabel(request->encoding);
  }
  if (auto request = decodeStdinWriteRequest(message)) FUZZ_CHECK(request->pid > 0);
  if (auto pid = decodeKillChildRequest(message)) FUZZ_CHECK(*pid > 0);
  if (auto request = decodeOpenRequest(message)) {
    // The opener refuses longer addresses; shorter ones must be safe to match.
    if (!request->openWith && request->address.size() <= 4096)
      (void)std::regex_search(request->address, openPattern());
  }
}

void checkFsDecoders(const Json& message, const std::string& cmd) {
  using namespace services::fs;
  Arguments arguments(message, cmd);
  for (const char* name : {"path", "source", "destination", "oldPath", "newPath"}) {
    auto text = arguments.text(name);
    auto path = arguments.path(name);
    if (path) {
      FUZZ_CHECK(!climbsToParent(*path));
      FUZZ_CHECK(text && *text == *path);
    } else if (text) {
      FUZZ_CHECK(climbsToParent(*text));
      FUZZ_CHECK(path.error() == kTraversalRefusal);
    }
  }
  if (auto options = arguments.options(); options && options->dir) {
    auto number = static_cast<int>(*options->dir);
    FUZZ_CHECK(number >= 1 && number <= 25);
  }
  if (auto bytes = arguments.bytes("contents")) FUZZ_CHECK(bytes->size() == field(message, "contents")->size());
  if (auto texts = arguments.texts("paths")) FUZZ_CHECK(texts->size() == field(message, "paths")->size());
  (void)arguments.optionalText("ext");
  (void)arguments.baseDirectory("directory");
}

void checkDialogDecoder(const Json& message) {
  using namespace services::dialog;
  for (DialogKind kind : {DialogKind::ask, DialogKind::message, DialogKind::confirm}) {
    auto request = decodeDialogRequest(kind, message, "Tarnwick");
    if (!request) continue;
    FUZZ_CHECK(request->buttons.size() == (kind == DialogKind::message ? 1u : 2u));
    FUZZ_CHECK(request->affirmative == 0);
    FUZZ_CHECK(answerOf(*request, DialogOutcome::pressed(0)));
    FUZZ_CHECK(!answerOf(*request, DialogOutcome::pressed(1)));
    FUZZ_CHECK(!answerOf(*request, DialogOutcome::dismissed()));
    FUZZ_CHECK(!answerOf(*request, DialogOutcome::notShown()));
  }
}

// The "Shell" and "Fs" modules as far as they go without starting programs or
// touching files: their arguments decoded.
class DecodingModule final : public services::Module {
 public:
  explicit DecodingModule(bool shell) : shell_(shell) {}
  Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink&) override {
    if (shell_) {
      checkShellDecoders(message);
    } else {
      checkFsDecoders(message, cmd);
    }
    return Json(nullptr);
  }

 private:
  bool shell_;
};

// Presses the first button of every box, at once.
class PressingPresenter final : public services::dialog::DialogPresenter {
 public:
  services::dialog::DialogOutcome show(const services::dialog::DialogRequest&) override {
    return services::dialog::DialogOutcome::pressed(0);
  }
};

class InlineRunner final : public TaskRunner {
 public:
  void post(std::function<void()> task) override { task(); }
};

class SilentPage final : public bridge::PageLink {
 public:
  void emit(bridge::CallbackId, Json payload, std::function<void()> handedOver) override {
    (void)payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    handedOver();
  }
};

// What one call's way back saw. A box of the "Dialog" module is answered
// from a thread of its own, so the fuzzer waits until the way back has been
// let go: no answer can come after that.
struct Delivery {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int count = 0;
  bool lastOk = false;
  std::string lastText;  // the answer as JSON, or the error text

  void awaitRelease() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return released; });
  }
};

class CountingReply final : public bridge::CallReply {
 public:
  explicit CountingReply(std::shared_ptr<Delivery> into) : into_(std::move(into)) {}
  ~CountingReply() override {
    std::lock_guard lock(into_->mutex);
    into_->released = true;
    into_->changed.notify_all();
  }
  void deliver(Result<Json> answer) override {
    std::lock_guard lock(into_->mutex);
    ++into_->count;
    into_->lastOk = answer.ok();
    // The raw text: a string answer, another answer as JSON, or the error.
    if (!answer) {
      into_->lastText = answer.error();
    } else if (answer->is_string()) {
      into_->lastText = answer->get<std::string>();
    } else {
      into_->lastText = answer->dump();
    }
    // As the window layer writes it into the page.
    Json reply = answer ? Json{{"ok", true}, {"value", std::move(answer.value())}}
                        : Json{{"ok", false}, {"error", answer.error()}};
    (void)reply.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

 private:
  std::shared_ptr<Delivery> into_;
};

struct Host {
  Host()
      : config(*buildHostConfiguration()),
        commands([]() -> Result<std::string> { return std::string("C:\\Tools\\Tarnwick\\tarnwick.exe"); }) {
    services::ModuleTable modules;
    modules.emplace("Shell", std::make_unique<DecodingModule>(true));
    modules.emplace("Fs", std::make_unique<DecodingModule>(false));
    modules.emplace("Path", services::fs::makePathModule(
                                {"C:\\Users\\bob\\AppData\\Local", "C:\\Tools\\Tarnwick", "com.tarnwick.application"}));
    modules.emplace("Dialog", services::dialog::makeDialogModule(presenter, config.identity.productName));
    router = std::make_unique<bridge::Router>(
        bridge::Router::Parts{config, kPageOrigin, commands, std::move(modules), workers, page});
  }

  HostConfiguration config;
  PageCommandHandler commands;
  PressingPresenter presenter;
  InlineRunner workers;
  SilentPage page;
  std::unique_ptr<bridge::Router> router;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string document = std::string(kPageOrigin) + "/";
  if (text.starts_with("@")) {
    auto end = text.find('\n');
    document = std::string(text.substr(1, end == std::string_view::npos ? text.size() - 1 : end - 1));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }

  auto call = bridge::decodeHostCall(text);
  if (call) {
    FUZZ_CHECK(call->message.is_object());
    FUZZ_CHECK(call->callback <= kLargestHandle && call->error <= kLargestHandle);
    FUZZ_CHECK(call->message["callback"] == call->callback && call->message["error"] == call->error);
    FUZZ_CHECK(call->message["cmd"] == call->cmd);
    FUZZ_CHECK(call->module.has_value() == (field(call->message, "module") != nullptr));
    checkShellDecoders(call->message);
    checkFsDecoders(call->message, call->cmd);
    checkDialogDecoder(call->message);
  } else {
    FUZZ_CHECK(call.error().starts_with("invalid message: "));
  }

  static Host host;
  auto delivery = std::make_shared<Delivery>();
  host.router->route(document, std::move(call), bridge::Answer(std::make_unique<CountingReply>(delivery)));
  delivery->awaitRelease();
  FUZZ_CHECK(delivery->count == 1);

  // The "Path" module answers only valid UTF-8, in its values and its errors.
  auto decoded = bridge::decodeHostCall(text);
  if (decoded && decoded->module == "Path" && host.router->isPageDocument(document) &&
      host.config.admits("Path", decoded->cmd))
    FUZZ_CHECK(!text::findUtf8Fault(delivery->lastText));
  return 0;
}
