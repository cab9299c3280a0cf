// Routes each page call: a document outside the page origin is refused, a
// call that names a module goes to that module (on a worker thread), any
// other goes to the custom-command handler (at once, on the calling thread).
#pragma once

#include <string>
#include <string_view>

#include "bridge/page_link.h"
#include "host_configuration.h"
#include "page_command_handler.h"
#include "services/module.h"
#include "threads/task_runner.h"

namespace tarnwick::bridge {

class Router {
 public:
  struct Parts {
    const HostConfiguration& config;
    std::string pageOrigin;  // scheme and host, such as "tarnwick://localhost"
    const PageCommandHandler& commands;
    services::ModuleTable modules;
    TaskRunner& workers;
    PageLink& page;  // for calls routed without a document's own link
  };
  explicit Router(Parts parts) : parts_(std::move(parts)) {}

  // Handles one message text sent by the document at `documentUrl`.
  void route(std::string_view documentUrl, std::string_view text, Answer answer);
  // The same for a message already decoded (or that failed to decode).
  void route(std::string_view documentUrl, Result<HostCall> call, Answer answer);
  // The same, with the calling document's own way to its page callbacks, so
  // that a streaming call's events never reach a later document.
  void route(std::string_view documentUrl, Result<HostCall> call, Answer answer, PageLink& page);

  bool isPageDocument(std::string_view url) const;

 private:
  Parts parts_;
};

}  // namespace tarnwick::bridge
