// The portable start-up: no window system here, only the composition of the
// host around the window layer it is given.
#include "startup/host_startup.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "page_command_handler.h"
#include "platform/drive.h"
#include "platform/filesystem.h"
#include "platform/system.h"
#include "services/dialog/dialog_module.h"
#include "services/fs/fs_module.h"
#include "services/fs/path_module.h"
#include "services/fs/path_scope.h"
#include "services/shell/child_table.h"
#include "services/shell/program_scope.h"
#include "services/shell/shell_module.h"
#include "threads/task_runner.h"

namespace tarnwick::startup {
namespace {

constexpr unsigned kWorkerThreads = 4;

[[noreturn]] void endWith(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

// The fatal start-up error on standard error, then before the user.
[[noreturn]] void endWithError(const std::string& description, const FatalErrorNotice& notice) {
  const int status = fatalStartupError(description);
  if (notice) {
    std::fflush(nullptr);
    notice(description);
  }
  endWith(status);
}

}  // namespace

int fatalStartupError(const std::string& description) {
  std::fprintf(stderr, "error while running tarnwick application: %s\n", description.c_str());
  return EXIT_FAILURE;
}

void runHost(const Page& page, const WindowLayerFactory& startWindowSystem, const FatalErrorNotice& notice) {
  auto config = buildHostConfiguration();
  if (!config) endWithError(config.error(), notice);
  auto openPattern = compileOpenPattern(config->scopes.openPattern);
  if (!openPattern) endWithError(openPattern.error(), notice);

  // The event loop lives on this, the main thread.
  auto windows = startWindowSystem();
  if (!windows) endWithError(windows.error(), notice);
  WindowLayer& layer = **windows;

  auto localAppData = platform::localAppDataFolder();
  if (!localAppData) endWithError(localAppData.error(), notice);
  auto resourceFolder = platform::executableFolder();
  if (!resourceFolder) endWithError(resourceFolder.error(), notice);
  const std::string dataFolder = *localAppData + "\\" + config->identity.identifier;
  if (auto created = platform::createFolderWithParents(dataFolder); !created)
    endWithError(created.error(), notice);
  auto nativeDataFolder = platform::nativePathOf(dataFolder);
  if (!nativeDataFolder) endWithError(nativeDataFolder.error(), notice);

  WorkerPool* workers = new WorkerPool(kWorkerThreads);  // outlives the loop: the process ends without joining it
  // The executable's path does not change while the process runs.
  PageCommandHandler commands([path = platform::executablePath()] { return path; });
  // The scopes and the services behind them.
  const platform::Drive& drive = platform::Drive::system();
  auto files = std::make_shared<const platform::FileSystem>(drive);
  services::fs::BaseFolders folders{*localAppData, *resourceFolder, config->identity.identifier};
  auto pathScope = std::make_shared<services::fs::PathScope>(files, folders.resource, config->scopes.pathPatterns);
  auto children = std::make_shared<services::shell::ChildTable>();
  services::ModuleTable modules;
  modules.emplace("Shell", services::makeShellModule({
                               services::shell::resolveResourceFolder(config->scopes.programs, *resourceFolder),
                               *openPattern,
                               *resourceFolder,
                               drive,
                               children,
                           }));
  modules.emplace("Fs", services::fs::makeFsModule({pathScope, files, folders}));
  modules.emplace("Path", services::fs::makePathModule(folders));
  modules.emplace("Dialog", services::dialog::makeDialogModule(layer.dialogs(), config->identity.productName));
  bridge::Router router({*config, layer.pageOrigin(), commands, std::move(modules), *workers, layer.page()});
  assets::PageRequestHandler pages(page.store);

  auto opened = layer.openMainWindow({
      .settings = config->mainWindow(),
      .dataFolder = *nativeDataFolder,
      .injectedScript = page.injectedScript,
      .pages = pages,
      .router = router,
      // A dropped file or folder is admitted by the path scope from then on;
      // what lies outside the drive does not exist for the host.
      .onFilesDropped =
          [&drive, pathScope](const std::vector<std::filesystem::path>& paths) {
            for (const auto& path : paths) {
              std::error_code error;
              if (auto windowsPath = drive.toWindows(path))
                pathScope->admitDropped(*windowsPath, std::filesystem::is_directory(path, error));
            }
          },
  });
  if (!opened) endWithError(opened.error(), notice);

  layer.runUntilClosed();

  // Programs the page started and that still run end with the host, and so
  // does the child of a start under way (terminateAll waits for those). A
  // call still in progress gets no answer: end without waiting for the workers.
  children->terminateAll();
  endWith(EXIT_SUCCESS);
}

}  // namespace tarnwick::startup
