#include "services/shell/command_run.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>

#include "services/shell/line_reader.h"
#include "services/shell/output_events.h"
#include "standby_threads.h"

namespace tarnwick::services::shell {
namespace {

// How long a run waits, once its child has ended, for what the child started
// to let go of its output. A helper that is just finishing its last lines
// ends by itself within it; a program left running with the output open (a
// service started in the background, "sleep 5 &") would otherwise hold the
// run, and the tune-up behind it, for as long as it runs. It is ended with
// the rest of the tree instead, and the streams end then, after what was
// written before has been read. Short, since every command whose child has
// ended waits it out when the output is still held.
constexpr std::chrono::milliseconds kGraceAfterTheChildEnds{300};

// What the threads of one run share.
class RunEvents {
 public:
  RunEvents(bridge::PageLink& page, bridge::CallbackId onEvent) : sink_(page, onEvent) {}

  // One event at a time, even with both readers sending.
  void send(Json event) {
    std::lock_guard lock(sendMutex_);
    sink_.send(std::move(event));
  }

  void readerFinished() {
    {
      std::lock_guard lock(mutex_);
      --readersRunning_;
    }
    readersDone_.notify_all();
  }

  void awaitReaders() {
    std::unique_lock lock(mutex_);
    readersDone_.wait(lock, [this] { return readersRunning_ == 0; });
  }

  // False when a reader still runs after `limit`.
  bool awaitReadersFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return readersDone_.wait_for(lock, limit, [this] { return readersRunning_ == 0; });
  }

 private:
  std::mutex sendMutex_;
  bridge::EventSink sink_;
  std::mutex mutex_;
  std::condition_variable readersDone_;
  int readersRunning_ = 2;
};

void readStream(platform::ReadEnd stream, OutputDecoder decoder, std::string_view lineEvent,
                std::shared_ptr<RunEvents> events) {
  LineReader lines([&stream](std::span<char> into) { return stream.read(into); });
  sendOutputEvents(lines, decoder, lineEvent, [&events](Json event) { events->send(std::move(event)); });
  stream.close();
  events->readerFinished();
}

Json terminatedEvent(const platform::ExitStatus& status) {
  Json payload{{"code", nullptr}, {"signal", nullptr}};
  if (status.code) payload["code"] = *status.code;
  if (status.signal) payload["signal"] = *status.signal;
  return Json{{"event", "Terminated"}, {"payload", std::move(payload)}};
}

void awaitEnd(std::shared_ptr<RunningChild> child, std::shared_ptr<ChildTable> table,
              std::shared_ptr<RunEvents> events) {
  auto status = child->wait();
  (void)events->awaitReadersFor(kGraceAfterTheChildEnds);
  // What the child started ends with the run; the output it still held then
  // ends too.
  (void)child->terminate();
  events->awaitReaders();  // no line may come after the end
  table->remove(*child);
  child.reset();  // reaped here, before the page hears of the end, unless a call still holds it
  events->send(status ? terminatedEvent(*status) : streamEvent("Error", status.error()));
}

// A reader's stream and decoder, held where a copyable task can reach them.
struct StreamToRead {
  platform::ReadEnd stream;
  OutputDecoder decoder;
};

void startReader(platform::ReadEnd stream, OutputDecoder decoder, std::string_view lineEvent,
                 const std::shared_ptr<RunEvents>& events) {
  auto held = std::make_shared<StreamToRead>(StreamToRead{std::move(stream), std::move(decoder)});
  StandbyThreads::shared().start([held = std::move(held), lineEvent, events]() mutable {
    readStream(std::move(held->stream), std::move(held->decoder), lineEvent, std::move(events));
  });
}

}  // namespace

Status startCommandRun(CommandRun run) {
  auto events = std::make_shared<RunEvents>(run.page, run.onEvent);
  try {
    startReader(std::move(run.output), std::move(run.outputDecoder), "Stdout", events);
    startReader(std::move(run.errors), std::move(run.errorDecoder), "Stderr", events);
    // Moved into the call: the waiter lets go of the child before the end
    // is sent.
    StandbyThreads::shared().start([child = run.child, table = run.table, events]() mutable {
      awaitEnd(std::move(child), std::move(table), std::move(events));
    });
  } catch (const std::system_error& error) {
    // A reader that did start ends when the child does; the child is reaped
    // when its last holder lets go of it.
    run.table->remove(*run.child);
    (void)run.child->terminate();
    return fail("cannot start a thread for the program's output: " + std::string(error.what()));
  }
  return Done{};
}

}  // namespace tarnwick::services::shell
