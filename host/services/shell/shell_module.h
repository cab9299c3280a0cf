// The "Shell" module: runs the programs of the program scope for the page
// (`execute`), ends a running child with all it started (`killChild`), answers
// that a child's input is closed (`stdinWrite`: every child's input is at its
// end from the start) and opens web or mail addresses (`open`).
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "host_configuration.h"
#include "platform/default_handler.h"
#include "platform/drive.h"
#include "services/module.h"
#include "services/shell/address_opener.h"
#include "services/shell/child_table.h"

namespace tarnwick::services {

struct ShellSetup {
  // The program scope, "$RESOURCE" already resolved (shell::resolveResourceFolder).
  std::vector<ProgramEntry> programs;
  // The compiled open pattern.
  std::regex openPattern;
  // The folder of the host's executable, as platform::executableFolder()
  // reports it (Windows form, or native outside the drive).
  std::string executableFolder;
  platform::Drive drive;
  // Shared with the host's main, which calls terminateAll() when the event
  // loop ends.
  std::shared_ptr<shell::ChildTable> children;
  // Where `open` hands an admitted address: the desktop's default handler.
  shell::AddressHandOff defaultHandler = platform::openWithDefaultHandler;
};

std::unique_ptr<Module> makeShellModule(ShellSetup setup);

}  // namespace tarnwick::services
