// A host put together as the real one is (configuration, Router, a pool of
// worker threads, the real "Shell", "Fs", "Path" and "Dialog" modules over a
// drive folder of its own) around a page that the tests control.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_link.h"
#include "bridge/router.h"
#include "host_configuration.h"
#include "page_command_handler.h"
#include "platform/filesystem.h"
#include "recording_page.h"
#include "services/dialog/dialog_presenter.h"
#include "services/shell/child_table.h"
#include "temporary_drive.h"
#include "threads/task_runner.h"

namespace tarnwick::testing {

using bridge::Json;
using namespace std::chrono_literals;

// Boxes that close at once, or, after holdOpen(), stay open until letClose();
// each answers with its first (affirmative) button.
class GatedPresenter final : public services::dialog::DialogPresenter {
 public:
  services::dialog::DialogOutcome show(const services::dialog::DialogRequest& request) override;
  void holdOpen();
  void letClose();  // every box, open or to come, closes at once
  // Waits until `count` boxes have been shown; false after `limit`.
  bool awaitShown(std::size_t count, std::chrono::seconds limit = 120s);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  std::size_t shown_ = 0;
};

class LoadHost {
 public:
  static constexpr const char* kDocument = "tarnwick://localhost/index.html";
  static constexpr const char* kExecutable = "C:\\Tools\\Tarnwick\\tarnwick.exe";

  LoadHost();
  // Ends every child, waits until each run has reported its end, and lets
  // the workers finish before anything they use goes away.
  ~LoadHost();

  // Sends one message as the page does, answered through page.replyFor(id).
  void send(std::size_t id, Json message);
  // Starts the test binary in a child mode through the "Shell" module and
  // answers its process id, or -1.
  platform::ProcessId startChild(std::vector<std::string> modeAndArguments, bridge::CallbackId onEvent);
  // Lets the workers finish every call they hold and stops them; send() must
  // not be used afterwards.
  void stopWorkers() { workers_.reset(); }

  TemporaryDrive disk;
  // Summing up long lines keeps an endless one from filling the memory that
  // the tests measure.
  RecordingPage page{RecordingPage::Options{.summariseAbove = 4096}};
  GatedPresenter dialogs;
  std::shared_ptr<services::shell::ChildTable> children = std::make_shared<services::shell::ChildTable>();

 private:
  HostConfiguration config_;
  PageCommandHandler commands_;
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<bridge::Router> router_;
  std::size_t started_ = 0;
};

// The process's peak resident size so far, and its resident size now, in
// bytes (VmHWM and VmRSS of /proc/self/status); nothing when unreadable.
std::optional<std::size_t> peakResidentBytes();
std::optional<std::size_t> residentBytes();
// Starts the peak afresh from the present size; false when the system does
// not offer that.
bool resetPeakResident();

// Whether a process with this id is still there (a zombie counts).
bool processExists(platform::ProcessId pid);

// The processes whose parent is this one.
std::vector<platform::ProcessId> childProcesses();

}  // namespace tarnwick::testing
