/*
 * Takes a page call down three overloads: the first decodes the text, the second fills in the
 * default page link, the third checks and dispatches. The checks run in a fixed order: origin,
 * decode error, custom command, allow-list, module lookup. The first that applies answers and ends
 * the call. A module call that passes is queued on the workers, so its answer comes later.
 */
#include "bridge/router.h"

#include <exception>

namespace tarnwick::bridge {

bool Router::isPageDocument(std::string_view url) const {
  const std::string& origin = parts_.pageOrigin;
  if (url.substr(0, origin.size()) != origin) return false;
  return url.size() == origin.size() || url[origin.size()] == '/';
}

void Router::route(std::string_view documentUrl, std::string_view text, Answer answer) {
  route(documentUrl, decodeHostCall(text), std::move(answer));
}

void Router::route(std::string_view documentUrl, Result<HostCall> call, Answer answer) {
  route(documentUrl, std::move(call), std::move(answer), parts_.page);
}

void Router::route(std::string_view documentUrl, Result<HostCall> call, Answer answer, PageLink& page) {
  const std::string& label = parts_.config.mainWindow().label;
  if (!isPageDocument(documentUrl)) {
    answer(fail("window `" + label + "` refused a call from the document at " + std::string(documentUrl) +
                ": only the page origin may call the host"));
    return;
  }
  if (!call) {
    answer(fail(call.error()));
    return;
  }
  if (!call->module) {
    answer(parts_.commands.handle(call->cmd));
    return;
  }

  const std::string& module = *call->module;
  if (!parts_.config.admits(module, call->cmd)) {
    answer(fail(module + "." + call->cmd + " is not allowed by the host's allow-list"));
    return;
  }
  auto found = parts_.modules.find(module);
  if (found == parts_.modules.end()) {
    answer(fail("module " + module + " is not available in this host"));
    return;
  }
  services::Module& target = *found->second;
  // The module and the page link are captured by reference, so both must outlive the queued task.
  parts_.workers.post([&target, &page, call = std::move(*call), answer]() {
    try {
      target.serve(call.cmd, call.message, page, answer);
    } catch (const std::exception& error) {
      answer(fail(call.module.value_or("") + "." + call.cmd + " failed: " + error.what()));
    }
  });
}

}  // namespace tarnwick::bridge
