// A PageLink for tests: records every event it is sent, and every answer to
// the calls whose way back it made (replyFor), and plays the page as the test
// needs: one that takes its events at once, a slow one (setDelay), one that
// holds them (hold/release), or one replaced by a new document (reload,
// reloadBefore). A stream too long to keep is recorded summed up (Options).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  struct Options {
    // An event whose text payload is longer than this is recorded summed up,
    // as {"event", "length", "uniform"}: its length and, when all its bytes
    // are the same, that byte.
    std::size_t summariseAbove = std::numeric_limits<std::size_t>::max();
  };

  RecordingPage() : RecordingPage(Options{}) {}
  explicit RecordingPage(Options options);

  void emit(bridge::CallbackId callback, Json payload, std::function<void()> handedOver) override;

  // Each event is handed over only after this delay (a slow page).
  void setDelay(std::chrono::milliseconds delay);
  // Events are recorded but not handed over until release().
  void hold();
  void release();

  // From now on answers and events are dropped, as a new document that has
  // none of the old callbacks drops them; a producer is still let go on.
  void reload();
  // Event number `number` (from 1) is held in emit() until reload() has run,
  // so that the reload is sure to come while the stream is under way.
  void reloadBefore(std::size_t number);

  // The way back for call `id`.
  std::unique_ptr<bridge::CallReply> replyFor(std::size_t id);

  struct Seen {
    std::vector<RecordedEvent> events;  // handed to the page before any reload
    std::size_t droppedEvents = 0;
    std::optional<Json> lastDroppedEvent;
    std::size_t terminated = 0;                    // "Terminated" events, recorded or dropped
    std::map<std::size_t, int> deliveries;         // answers per call id (replyFor)
    std::map<std::size_t, Result<Json>> answers;   // the first answer of each call
    std::size_t droppedAnswers = 0;
    bool reloaded = false;
    bool overlap = false;  // whether two emits ever overlapped
  };
  // Waits until `condition` holds for what has been seen; false after `limit`
  // (a hang guard, not a timing requirement).
  bool awaitSeen(const std::function<bool(const Seen&)>& condition,
                 std::chrono::seconds limit = std::chrono::seconds(120));
  Seen seen() const;

  // Waits until `count` events have been recorded; false on timeout.
  bool awaitCount(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(20));
  // Waits for `runs` "Terminated" events and answers all events so far.
  std::vector<RecordedEvent> awaitTerminated(std::size_t runs = 1,
                                             std::chrono::seconds timeout = std::chrono::seconds(20));
  std::vector<RecordedEvent> events() const;
  bool sawOverlap() const;

 private:
  // Shared with the emitting threads and the replies, which may still be
  // running when a test that has seen what it waited for ends.
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    Options options;
    Seen seen;
    std::chrono::milliseconds delay{0};
    bool holding = false;
    int emitting = 0;
    std::size_t emitted = 0;
    std::size_t reloadAt = 0;
  };
  std::shared_ptr<State> state_;
};

// The payloads of the events named `event` ("Stdout", "Stderr", "Error").
std::vector<std::string> payloadsOf(const std::vector<RecordedEvent>& events, const std::string& event);

}  // namespace tarnwick::testing
