/*
 * Gives each call one reply, however many copies of its Answer exist, and holds an event's sender
 * until the page link reports the payload handed over.
 */
#include "bridge/page_link.h"

#include <future>

namespace tarnwick::bridge {

Answer::Answer(std::unique_ptr<CallReply> reply) : state_(std::make_shared<State>()) {
  state_->reply = std::move(reply);
}

Answer::State::~State() {
  if (!answered) reply->deliver(fail("the host dropped the call without an answer"));
}

void Answer::operator()(Result<Json> answer) const {
  // The atomic exchange lets only the first of several racing answers through.
  if (!state_ || state_->answered.exchange(true)) return;
  state_->reply->deliver(std::move(answer));
}

std::string staleAnswerWarning(CallbackId call) {
  return "answer for call " + std::to_string(call) + " arrived after the page was replaced; dropped";
}

void EventSink::send(Json payload) {
  std::promise<void> handedOver;
  auto done = handedOver.get_future();
  // Capturing the local promise by reference relies on the wait below.
  page_.emit(callback_, std::move(payload), [&handedOver] { handedOver.set_value(); });
  done.wait();
}

}  // namespace tarnwick::bridge
