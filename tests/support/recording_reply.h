// The way back of one call, for tests that route calls on one thread: keeps
// every answer delivered, in order, where the test can read it.
#pragma once

#include <memory>
#include <vector>

#include "bridge/page_link.h"

namespace tarnwick::testing {

struct Delivered {
  std::vector<Result<bridge::Json>> answers;
};

class RecordingReply final : public bridge::CallReply {
 public:
  explicit RecordingReply(std::shared_ptr<Delivered> into) : into_(std::move(into)) {}
  void deliver(Result<bridge::Json> answer) override { into_->answers.push_back(std::move(answer)); }

 private:
  std::shared_ptr<Delivered> into_;
};

}  // namespace tarnwick::testing
