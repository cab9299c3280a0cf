#include "services/dialog/dialog_module.h"

namespace tarnwick::services::dialog {
namespace {

class DialogModule final : public Module {
 public:
  DialogModule(DialogPresenter& presenter, std::string defaultTitle)
      : presenter_(presenter), defaultTitle_(std::move(defaultTitle)) {}

  Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink&) override {
    // Admitted by the allow-list for completeness, but the page never asks
    // for a file and this host shows no picker.
    if (cmd == "openDialog" || cmd == "saveDialog") return fail("file dialogs are not available in this host");
    auto kind = dialogKindOf(cmd);
    if (!kind) return fail("the Dialog module has no call `" + cmd + "`");
    auto request = decodeDialogRequest(*kind, message, defaultTitle_);
    if (!request) return fail(request.error());
    return Json(answerOf(*request, presenter_.show(*request)));
  }

 private:
  DialogPresenter& presenter_;
  std::string defaultTitle_;
};

}  // namespace

std::unique_ptr<Module> makeDialogModule(DialogPresenter& presenter, std::string defaultTitle) {
  return std::make_unique<DialogModule>(presenter, std::move(defaultTitle));
}

}  // namespace tarnwick::services::dialog
