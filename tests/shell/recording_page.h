// A PageLink for tests: records every event and hands it over at once, after
// a set delay, or only once released.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/page_link.h"

namespace tarnwick::testing {

using bridge::Json;

struct RecordedEvent {
  bridge::CallbackId callback;
  Json payload;
};

class RecordingPage final : public bridge::PageLink {
 public:
  RecordingPage();

  void emit(bridge::CallbackId callback, Json payload, std::function<void()> handedOver) override;

  // Each event is handed over only after this delay (a slow page).
  void setDelay(std::chrono::milliseconds delay);
  // Events are recorded but not handed over until release().
  void hold();
  void release();

  // Waits until `count` events have arrived; false on timeout.
  bool awaitCount(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(20));
  // Waits for `runs` "Terminated" events and answers all events so far.
  std::vector<RecordedEvent> awaitTerminated(std::size_t runs = 1,
                                             std::chrono::seconds timeout = std::chrono::seconds(20));
  std::vector<RecordedEvent> events() const;
  // Whether two emits of the page ever overlapped.
  bool sawOverlap() const;

 private:
  // Shared with the emitting threads, which may still be leaving emit()
  // when a test that has seen its last event ends.
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedEvent> events;
    std::chrono::milliseconds delay{0};
    bool holding = false;
    int emitting = 0;
    bool overlap = false;
  };
  std::shared_ptr<State> state_;
};

// The payloads of the events named `event` ("Stdout", "Stderr", "Error").
std::vector<std::string> payloadsOf(const std::vector<RecordedEvent>& events, const std::string& event);

}  // namespace tarnwick::testing
