#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "case_name.h"
#include "services/dialog/dialog_module.h"
#include "silent_page.h"

namespace tarnwick::services::dialog {
namespace {

using tarnwick::testing::SilentPage;

// Answers every box with one scripted outcome and keeps what it was asked.
class ScriptedPresenter final : public DialogPresenter {
 public:
  DialogOutcome show(const DialogRequest& request) override {
    shown.push_back(request);
    return outcome;
  }

  // A test that sets no outcome gets a box that could not be shown.
  DialogOutcome outcome = DialogOutcome::notShown();
  std::vector<DialogRequest> shown;
};

// Keeps every box open until let go; each then answers with its first button.
class HeldPresenter final : public DialogPresenter {
 public:
  DialogOutcome show(const DialogRequest&) override {
    std::unique_lock lock(mutex_);
    // The count goes up before the wait, so awaitShown can see a box that is still open. Both
    // waits use the same condition variable for different conditions, hence notify_all and a
    // predicate on each.
    ++shown_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
    return DialogOutcome::pressed(0);
  }
  bool awaitShown(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Gives up after 20 seconds and returns false, so a box that does not appear fails the test
    // instead of hanging it.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return shown_ >= count; });
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    // Not set back, so boxes shown after this return at once.
    holding_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t shown_ = 0;
  bool holding_ = true;
};

// The way back of one call, kept for the test.
class KeptReply final : public bridge::CallReply {
 public:
  explicit KeptReply(std::promise<Result<Json>>& answer) : answer_(answer) {}
  // A promise takes one value: a second answer to the same call would make set_value throw. The
  // promise is held by reference and must outlive the reply.
  void deliver(Result<Json> answer) override { answer_.set_value(std::move(answer)); }

 private:
  std::promise<Result<Json>>& answer_;
};

// One row: the call to make, the outcome the presenter is to report, and the boolean the page must
// get for it.
struct Answered {
  const char* name;
  const char* cmd;
  Json message;
  DialogOutcome outcome;
  bool answer;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const Answered& c, std::ostream* out) { *out << c.name; }

class AnswersABox : public ::testing::TestWithParam<Answered> {};

TEST_P(AnswersABox, WithOneBoolean) {
  const Answered& c = GetParam();
  ScriptedPresenter presenter;
  presenter.outcome = c.outcome;
  SilentPage page;
  auto module = makeDialogModule(presenter, "Tarnwick");

  auto answer = module->call(c.cmd, c.message, page);

  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, Json(c.answer));
  ASSERT_EQ(presenter.shown.size(), 1u);
  // The row's message is const, so `[]` cannot add a missing key: each row of this table has to
  // carry `message`.
  EXPECT_EQ(presenter.shown[0].message, c.message["message"].get<std::string>());
}

const Json kLabelled = {{"message", "Sure?"}, {"buttonLabels", {"Go", "Stop"}}};
const Json kBare = {{"message", "Sure?"}};
const Json kOneLabel = {{"message", "Hi"}, {"buttonLabel", "Fine"}};

using O = DialogOutcome;

// Just the first button, index 0, answers true, whether its label is custom or the system's. A
// dismissed box or one that could not be shown is a plain false, not an error. In the last row
// messageDialog has a single button, so index 1 matches none and gives false too. Row names become
// test names with other characters turned into underscores, so they must stay different after
// that: `ask system No` becomes `ask_system_No`.
INSTANTIATE_TEST_SUITE_P(
    Dialog, AnswersABox,
    ::testing::Values(
        Answered{"ask first custom button", "askDialog", kLabelled, O::pressed(0), true},
        Answered{"ask second custom button", "askDialog", kLabelled, O::pressed(1), false},
        Answered{"ask system Yes", "askDialog", kBare, O::pressed(0), true},
        Answered{"ask system No", "askDialog", kBare, O::pressed(1), false},
        Answered{"ask dismissed", "askDialog", kLabelled, O::dismissed(), false},
        Answered{"ask not shown", "askDialog", kLabelled, O::notShown(), false},
        Answered{"confirm system OK", "confirmDialog", kBare, O::pressed(0), true},
        Answered{"confirm system Cancel", "confirmDialog", kBare, O::pressed(1), false},
        Answered{"confirm first custom button", "confirmDialog", kLabelled, O::pressed(0), true},
        Answered{"confirm second custom button", "confirmDialog", kLabelled, O::pressed(1), false},
        Answered{"confirm dismissed", "confirmDialog", kBare, O::dismissed(), false},
        Answered{"message system OK", "messageDialog", kBare, O::pressed(0), true},
        Answered{"message custom button", "messageDialog", kOneLabel, O::pressed(0), true},
        Answered{"message dismissed", "messageDialog", kOneLabel, O::dismissed(), false},
        Answered{"message not shown", "messageDialog", kBare, O::notShown(), false},
        Answered{"a button the box does not have", "messageDialog", kBare, O::pressed(1), false}),
    [](const auto& info) { return testing_support::caseName(info.param.name); });

struct Failed {
  const char* name;
  const char* cmd;
  Json message;
  std::string error;
};

void PrintTo(const Failed& c, std::ostream* out) { *out << c.name; }

class FailsACall : public ::testing::TestWithParam<Failed> {};

TEST_P(FailsACall, WithoutShowingABox) {
  const Failed& c = GetParam();
  ScriptedPresenter presenter;
  SilentPage page;
  auto module = makeDialogModule(presenter, "Tarnwick");

  auto answer = module->call(c.cmd, c.message, page);

  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), c.error);
  // The presenter would have recorded a request, so an empty list proves that the call was turned
  // down before any box was asked for.
  EXPECT_TRUE(presenter.shown.empty());
}

// The file dialogs are known calls that this host declines, with a text of their own, while
// `alertDialog` is reported as unknown. The two argument rows name the argument, the command and
// what was found: one label where two are needed gives `a list of 1 values`, and a missing message
// gives `nothing`.
INSTANTIATE_TEST_SUITE_P(
    Dialog, FailsACall,
    ::testing::Values(
        Failed{"open a file", "openDialog", {{"multiple", true}}, "file dialogs are not available in this host"},
        Failed{"save a file", "saveDialog", Json::object(), "file dialogs are not available in this host"},
        Failed{"an unknown call", "alertDialog", kBare, "the Dialog module has no call `alertDialog`"},
        Failed{"bad labels", "askDialog", {{"message", "m"}, {"buttonLabels", {"Yes"}}},
               "invalid args `buttonLabels` for command `askDialog`: expected a list of exactly two strings, "
               "found a list of 1 values"},
        Failed{"no message", "confirmDialog", {{"title", "T"}},
               "invalid args `message` for command `confirmDialog`: expected a string, found nothing"}),
    [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(DialogModule, GivesAnUntitledBoxTheDefaultTitle) {
  ScriptedPresenter presenter;
  SilentPage page;
  // A title unlike the one in the other tests, so the check below can tell that it came from this
  // argument.
  auto module = makeDialogModule(presenter, "Product");

  ASSERT_TRUE(module->call("messageDialog", kBare, page).ok());
  ASSERT_TRUE(module->call("messageDialog", {{"message", "m"}, {"title", "Given"}}, page).ok());

  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[0].title, "Product");
  EXPECT_EQ(presenter.shown[1].title, "Given");
}

TEST(DialogModule, AnOpenBoxHoldsNotTheThreadThatServesTheCall) {
  HeldPresenter presenter;
  SilentPage page;
  // Declared outside the block below because the reply refers to it, and the box may be answered
  // as late as the module's destruction.
  std::promise<Result<Json>> answer;
  auto answered = answer.get_future();
  {
    auto module = makeDialogModule(presenter, "Tarnwick");
    std::promise<void> served;
    std::thread worker([&] {
      // Runs on its own thread so that a serve() that waited for the box would block this worker
      // and not the test, which still has to let the box go.
      module->serve("askDialog", kLabelled, page, bridge::Answer(std::make_unique<KeptReply>(answer)));
      served.set_value();
    });
    const bool servedWhileOpen = served.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const bool shown = presenter.awaitShown(1);
    // Must be sampled before letGo; afterwards the answer may arrive at any moment.
    const bool answeredWhileOpen = answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    // Comes before join: a worker stuck behind the box could not end otherwise. The results are
    // checked after the join, so a failure cannot leave the block with the thread still running.
    presenter.letGo();
    worker.join();
    EXPECT_TRUE(servedWhileOpen) << "the call's thread waited for the box";
    EXPECT_TRUE(shown);
    EXPECT_FALSE(answeredWhileOpen) << "answered before the box closed";
  }  // the module's end waits for its box
  // No waiting time is needed: the module has been destroyed, so its box has closed and its answer
  // must be in already.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto result = answered.get();
  ASSERT_TRUE(result.ok()) << result.error();
  // HeldPresenter reports button 0, which is `Go` in kLabelled, and so the answer is true.
  EXPECT_EQ(*result, Json(true));
}

TEST(DialogModule, ServingARefusedCallAnswersAtOnceWithoutABox) {
  ScriptedPresenter presenter;
  SilentPage page;
  std::promise<Result<Json>> answer;
  auto answered = answer.get_future();
  auto module = makeDialogModule(presenter, "Tarnwick");

  module->serve("askDialog", {{"message", "m"}, {"buttonLabels", {"Yes"}}}, page,
                bridge::Answer(std::make_unique<KeptReply>(answer)));

  // The module is still alive here, so the error must have been delivered within serve() itself
  // and not at the module's end.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto result = answered.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "invalid args `buttonLabels` for command `askDialog`: expected a list of exactly two strings, found a "
            "list of 1 values");
  EXPECT_TRUE(presenter.shown.empty());
}

}  // namespace
}  // namespace tarnwick::services::dialog
