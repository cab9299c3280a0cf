/*
 * Records emitted events and controls when each emit may finish, so a test can imitate a slow or
 * stalled page. The emitting threads and the waiting test share one mutex-guarded state and one
 * condition variable. After hold(), emits stay blocked until release().
 */
#include "recording_page.h"

#include <algorithm>
#include <thread>

namespace tarnwick::testing {

RecordingPage::RecordingPage() : state_(std::make_shared<State>()) {}

void RecordingPage::emit(bridge::CallbackId callback, Json payload, std::function<void()> handedOver) {
  // This copy keeps the state alive if the page is destroyed while emit is still returning.
  std::shared_ptr<State> state = state_;
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(state->mutex);
    if (++state->emitting > 1) state->overlap = true;
    delay = state->delay;
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  {
    std::unique_lock lock(state->mutex);
    // Recorded before the wait, so awaitCount sees an event that is still held.
    state->events.push_back({callback, std::move(payload)});
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return !state->holding; });
    // Counted down before the callback, which may let the next emit begin without it being taken
    // for an overlap.
    --state->emitting;
  }
  // Runs without the lock, so the callback may use the page again.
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

bool RecordingPage::awaitCount(std::size_t count, std::chrono::seconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] { return state_->events.size() >= count; });
}

std::vector<RecordedEvent> RecordingPage::awaitTerminated(std::size_t runs, std::chrono::seconds timeout) {
  auto isEnd = [](const RecordedEvent& event) { return event.payload.value("event", "") == "Terminated"; };
  std::unique_lock lock(state_->mutex);
  // A timeout is not reported: the caller gets whatever has arrived.
  state_->changed.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(state_->events.begin(), state_->events.end(), isEnd)) >= runs;
  });
  return state_->events;
}

std::vector<RecordedEvent> RecordingPage::events() const {
  std::lock_guard lock(state_->mutex);
  return state_->events;
}

bool RecordingPage::sawOverlap() const {
  std::lock_guard lock(state_->mutex);
  return state_->overlap;
}

// Fits text payloads only; the object in "Terminated" would make get throw.
std::vector<std::string> payloadsOf(const std::vector<RecordedEvent>& events, const std::string& event) {
  std::vector<std::string> payloads;
  for (const auto& recorded : events)
    if (recorded.payload.value("event", "") == event) payloads.push_back(recorded.payload["payload"].get<std::string>());
  return payloads;
}

}  // namespace tarnwick::testing
