// A PageLink for tests whose page shows nothing: each event is handed over at
// once and forgotten. Where no event may come at all (the file services send
// none), OnEvent::fail makes each one fail the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "bridge/page_link.h"

namespace tarnwick::testing {

class SilentPage final : public bridge::PageLink {
 public:
  enum class OnEvent { take, fail };

  explicit SilentPage(OnEvent onEvent = OnEvent::take) : onEvent_(onEvent) {}

  void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override {
    if (onEvent_ == OnEvent::fail)
      ADD_FAILURE() << "an event was sent to a page that expects none: callback " << callback << ", "
                    << payload.dump();
    handedOver();
  }

 private:
  OnEvent onEvent_;
};

}  // namespace tarnwick::testing
