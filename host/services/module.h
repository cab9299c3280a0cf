// A built-in service module ("Shell", "Fs", "Path", "Dialog") behind the
// call bridge.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "bridge/page_link.h"

namespace tarnwick::services {

using bridge::Json;

class Module {
 public:
  virtual ~Module() = default;
  // Answers one call of the module. Runs on a worker thread and may block;
  // a streaming call sends its events through `page` (see bridge::EventSink).
  virtual Result<Json> call(const std::string& cmd, const Json& message, bridge::PageLink& page) = 0;
  // Answers one call through `answer`; the Router's entry, on a worker
  // thread. By default the call runs there to its end. A module whose calls
  // wait on the user overrides it and waits elsewhere, so that it never holds
  // one of the few workers that every other call needs.
  virtual void serve(const std::string& cmd, const Json& message, bridge::PageLink& page, bridge::Answer answer) {
    answer(call(cmd, message, page));
  }
};

using ModuleTable = std::map<std::string, std::unique_ptr<Module>, std::less<>>;

}  // namespace tarnwick::services
