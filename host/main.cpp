// Start-up: configuration, event loop, scopes and services, the main window,
// then the event loop until the window closes.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "assets/asset_store.h"
#include "assets/page_request_handler.h"
#include "bridge/router.h"
#include "gtk/gtk_dialog_presenter.h"
#include "gtk/main_thread.h"
#include "gtk/main_window.h"
#include "gtk/web_page_link.h"
#include "host_configuration.h"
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
#include "task_runner.h"

namespace tarnwick {
extern const int kWindowIconSize;
extern const std::uint8_t kWindowIconRgba[];
namespace bridge {
extern const char kInjectedScript[];
}
}  // namespace tarnwick

namespace {

using namespace tarnwick;

constexpr unsigned kWorkerThreads = 4;

int fatal(const std::string& description) {
  std::fprintf(stderr, "error while running tarnwick application: %s\n", description.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  // The host interprets no arguments; GTK gets none either.
  (void)argc;
  (void)argv;
  auto config = buildHostConfiguration();
  if (!config) return fatal(config.error());
  auto openPattern = compileOpenPattern(config->scopes.openPattern);
  if (!openPattern) return fatal(openPattern.error());

  // The event loop lives on this, the main thread.
  if (!gtk_init_check(nullptr, nullptr)) return fatal("cannot open the display");

  auto localAppData = platform::localAppDataFolder();
  if (!localAppData) return fatal(localAppData.error());
  auto resourceFolder = platform::executableFolder();
  if (!resourceFolder) return fatal(resourceFolder.error());
  const std::string dataFolder = *localAppData + "\\" + config->identity.identifier;
  if (auto created = platform::createFolderWithParents(dataFolder); !created) return fatal(created.error());
  auto nativeDataFolder = platform::nativePathOf(dataFolder);
  if (!nativeDataFolder) return fatal(nativeDataFolder.error());

  WorkerPool* workers = new WorkerPool(kWorkerThreads);  // outlives the loop: the process ends without joining it
  gtk::MainThread mainThread;
  gtk::WebPageLink link(mainThread);
  GtkWindow* dialogOwner = nullptr;  // the main window, once it exists; read on the main thread only
  gtk::GtkDialogPresenter dialogs(mainThread, [&dialogOwner] { return dialogOwner; });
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
  modules.emplace("Dialog", services::dialog::makeDialogModule(dialogs, config->identity.productName));
  bridge::Router router({*config, gtk::kPageOrigin, commands, std::move(modules), *workers, link});
  assets::PageRequestHandler pages(assets::AssetStore::embedded());

  auto window = gtk::MainWindow::create({
      .settings = config->mainWindow(),
      .iconRgba = {kWindowIconRgba, static_cast<std::size_t>(kWindowIconSize) * kWindowIconSize * 4},
      .iconSize = kWindowIconSize,
      .dataFolder = *nativeDataFolder,
      .injectedScript = bridge::kInjectedScript,
      .pages = pages,
      .router = router,
      .link = link,
      // A dropped file or folder is admitted by the path scope from then on;
      // what lies outside the drive does not exist for the host.
      .onFilesDropped =
          [&drive, pathScope](const std::vector<std::string>& paths) {
            for (const auto& path : paths) {
              std::error_code error;
              if (auto windows = drive.toWindows(path))
                pathScope->admitDropped(*windows, std::filesystem::is_directory(path, error));
            }
          },
      .onClosed = [] { gtk_main_quit(); },
  });
  if (!window) return fatal(window.error());
  dialogOwner = (*window)->window();

  gtk_main();

  // Programs the page started and that still run end with the host, and so
  // does the child of a start under way (terminateAll waits for those). A
  // call still in progress gets no answer: end without waiting for the workers.
  children->terminateAll();
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}
