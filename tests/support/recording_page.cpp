/*
 * Records the events and answers sent to a page and lets a test slow, hold or reload that page.
 * One mutex guards the shared State, and one condition variable serves both the test waiting for
 * something to be seen and the emitting threads waiting to be let go. emit() and the replies hold
 * their own pointer to the State, so they can finish after the page object is gone.
 */
#include "recording_page.h"

#include <thread>

namespace tarnwick::testing {
namespace {

// Events without a text payload, or with one of at most `above` bytes, pass unchanged. With
// `above` 3, "aaaa" gives length 4 and uniform "a", while "aaab" gives uniform null. Past the size
// check the text has at least one byte, so front() is valid.
Json summarised(Json event, std::size_t above) {
  auto payload = event.find("payload");
  if (payload == event.end() || !payload->is_string()) return event;
  const std::string& text = payload->get_ref<const std::string&>();
  if (text.size() <= above) return event;
  Json summary{{"event", event["event"]}, {"length", text.size()}, {"uniform", nullptr}};
  if (text.find_first_not_of(text.front()) == std::string::npos) summary["uniform"] = std::string(1, text.front());
  return summary;
}

class RecordedReply final : public bridge::CallReply {
 public:
  explicit RecordedReply(std::function<void(Result<Json>)> deliver) : deliver_(std::move(deliver)) {}
  void deliver(Result<Json> answer) override { deliver_(std::move(answer)); }

 private:
  std::function<void(Result<Json>)> deliver_;
};

}  // namespace

RecordingPage::RecordingPage(Options options) : state_(std::make_shared<State>()) { state_->options = options; }

// Blocks the calling thread for the delay and any hold, then calls handedOver() even when the
// event was dropped, so the producer can go on.
void RecordingPage::emit(bridge::CallbackId callback, Json payload, std::function<void()> handedOver) {
  std::shared_ptr<State> state = state_;  // `this` may go once handedOver() has run
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(state->mutex);
    // Counts the emits under way, including those sleeping or held; once two have met, `overlap`
    // stays set.
    if (++state->emitting > 1) state->seen.overlap = true;
    // Copied out so that the sleep runs without the lock and other threads can use the page
    // meanwhile.
    delay = state->delay;
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  {
    std::unique_lock lock(state->mutex);
    // With reloadAt 3 the third event waits here until reload() and is then recorded as dropped.
    // The count is at least 1 by now, so the default 0 never matches.
    if (++state->emitted == state->reloadAt) state->changed.wait(lock, [&] { return state->seen.reloaded; });
    // Read before the payload is moved away below, and counted whether the event is kept or
    // dropped.
    if (payload.value("event", "") == "Terminated") ++state->seen.terminated;
    Json recorded = summarised(std::move(payload), state->options.summariseAbove);
    if (state->seen.reloaded) {
      ++state->seen.droppedEvents;
      state->seen.lastDroppedEvent = std::move(recorded);
    } else {
      state->seen.events.push_back({callback, std::move(recorded)});
    }
    // Wakes the test before the hold below, so it can see an event that has not been handed over
    // yet.
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return !state->holding; });
    // Lowered before handedOver(), so an emit started from that callback does not count as an
    // overlap.
    --state->emitting;
  }
  // Called without the lock, since the callback may use the page again and the mutex is not
  // recursive.
  handedOver();
}

void RecordingPage::setDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(state_->mutex);
  state_->delay = delay;
}

void RecordingPage::hold() {
  std::lock_guard lock(state_->mutex);
  state_->holding = true;
}

void RecordingPage::release() {
  std::lock_guard lock(state_->mutex);
  state_->holding = false;
  state_->changed.notify_all();
}

void RecordingPage::reload() {
  std::lock_guard lock(state_->mutex);
  state_->seen.reloaded = true;
  state_->changed.notify_all();
}

void RecordingPage::reloadBefore(std::size_t number) {
  std::lock_guard lock(state_->mutex);
  state_->reloadAt = number;
}

std::unique_ptr<bridge::CallReply> RecordingPage::replyFor(std::size_t id) {
  std::shared_ptr<State> state = state_;
  return std::make_unique<RecordedReply>([state, id](Result<Json> answer) {
    std::lock_guard lock(state->mutex);
    // Only the first answer is kept, but each one is counted, so a test can detect a call answered
    // twice. An answer after a reload is still stored as well as counted as dropped.
    if (++state->seen.deliveries[id] == 1) state->seen.answers.emplace(id, std::move(answer));
    if (state->seen.reloaded) ++state->seen.droppedAnswers;
    state->changed.notify_all();
  });
}

// `condition` runs with the mutex locked, so it must look only at its argument; calling a method
// of the page from it would deadlock.
bool RecordingPage::awaitSeen(const std::function<bool(const Seen&)>& condition, std::chrono::seconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return condition(state_->seen); });
}

RecordingPage::Seen RecordingPage::seen() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

// Dropped events do not count, so after a reload this can time out although events still arrive.
bool RecordingPage::awaitCount(std::size_t count, std::chrono::seconds timeout) {
  return awaitSeen([count](const Seen& seen) { return seen.events.size() >= count; }, timeout);
}

// A timeout is not reported: the events so far come back either way, so the caller has to check
// them.
std::vector<RecordedEvent> RecordingPage::awaitTerminated(std::size_t runs, std::chrono::seconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [&] { return state_->seen.terminated >= runs; });
  return state_->seen.events;
}

std::vector<RecordedEvent> RecordingPage::events() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen.events;
}

bool RecordingPage::sawOverlap() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen.overlap;
}

// Events with this name must have been recorded with their text, since a summed-up one has no
// `payload` field to read.
std::vector<std::string> payloadsOf(const std::vector<RecordedEvent>& events, const std::string& event) {
  std::vector<std::string> payloads;
  for (const auto& recorded : events)
    if (recorded.payload.value("event", "") == event) payloads.push_back(recorded.payload["payload"].get<std::string>());
  return payloads;
}

}  // namespace tarnwick::testing
