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
};

using ModuleTable = std::map<std::string, std::unique_ptr<Module>, std::less<>>;

}  // namespace tarnwick::services
