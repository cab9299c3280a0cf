#include "services/dialog/dialog_module.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarnwick::services::dialog {
namespace {

// The boxes that are open. Shared with each box's thread, which may still be
// leaving when the module's end has seen its box close.
class OpenBoxes {
 public:
  void opened() {
    std::lock_guard lock(mutex_);
    ++open_;
  }
  void closed() {
    std::lock_guard lock(mutex_);
    --open_;
    allClosed_.notify_all();
  }
  void awaitNone() {
    std::unique_lock lock(mutex_);
    allClosed_.wait(lock, [this] { return open_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable allClosed_;
  int open_ = 0;
};

// A box that cannot be shown answers false, never an error.
DialogOutcome showOrNot(DialogPresenter& presenter, const DialogRequest& request) {
  try {
    return presenter.show(request);
  } catch (const std::exception&) {
    return DialogOutcome::notShown();
  }
}

// The thread of one box: shows it, answers, and only then counts it closed,
// when nothing of the call and nothing of the module is used any more.
void waitOnBox(DialogPresenter& presenter, DialogRequest request, bridge::Answer answer,
               std::shared_ptr<OpenBoxes> boxes) {
  {
    bridge::Answer reply = std::move(answer);
    reply(Json(answerOf(request, showOrNot(presenter, request))));
  }
  boxes->closed();
}

class DialogModule final : public Module {
 public:
  DialogModule(DialogPresenter& presenter, std::string defaultTitle)
      : presenter_(presenter), defaultTitle_(std::move(defaultTitle)) {}

  // Each open box uses the presenter.
  ~DialogModule() override { boxes_->awaitNone(); }

  Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink&) override {
    auto request = decode(cmd, message);
    if (!request) return fail(request.error());
    return Json(answerOf(*request, showOrNot(presenter_, *request)));
  }

  // A box stays open until the user closes it, and the pool has only a few
  // workers: the wait goes to a thread of the box's own, and the worker is
  // free at once for the next call.
  void serve(const std::string& cmd, const Json& message, bridge::PageLink&, bridge::Answer answer) override {
    auto request = decode(cmd, message);
    if (!request) {
      answer(fail(request.error()));
      return;
    }
    boxes_->opened();
    try {
      std::thread(waitOnBox, std::ref(presenter_), std::move(*request), answer, boxes_).detach();
    } catch (const std::system_error&) {
      boxes_->closed();
      answer(Json(false));  // the box cannot be shown
    }
  }

 private:
  Result<DialogRequest> decode(const std::string& cmd, const Json& message) const {
    // Admitted by the allow-list for completeness, but the page never asks
    // for a file and this host shows no picker.
    if (cmd == "openDialog" || cmd == "saveDialog") return fail("file dialogs are not available in this host");
    auto kind = dialogKindOf(cmd);
    if (!kind) return fail("the Dialog module has no call `" + cmd + "`");
    return decodeDialogRequest(*kind, message, defaultTitle_);
  }

  DialogPresenter& presenter_;
  std::string defaultTitle_;
  std::shared_ptr<OpenBoxes> boxes_ = std::make_shared<OpenBoxes>();
};

}  // namespace

std::unique_ptr<Module> makeDialogModule(DialogPresenter& presenter, std::string defaultTitle) {
  return std::make_unique<DialogModule>(presenter, std::move(defaultTitle));
}

}  // namespace tarnwick::services::dialog
