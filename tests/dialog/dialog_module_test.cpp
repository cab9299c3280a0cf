#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"
#include "services/dialog/dialog_module.h"

namespace tarnwick::services::dialog {
namespace {

// Answers every box with one scripted outcome and keeps what it was asked.
class ScriptedPresenter final : public DialogPresenter {
 public:
  DialogOutcome show(const DialogRequest& request) override {
    shown.push_back(request);
    return outcome;
  }

  DialogOutcome outcome = DialogOutcome::notShown();
  std::vector<DialogRequest> shown;
};

class NoPage final : public bridge::PageLink {
 public:
  void emit(bridge::CallbackId, Json, std::function<void()> handedOver) override { handedOver(); }
};

struct Answered {
  const char* name;
  const char* cmd;
  Json message;
  DialogOutcome outcome;
  bool answer;
};

void PrintTo(const Answered& c, std::ostream* out) { *out << c.name; }

class AnswersABox : public testing::TestWithParam<Answered> {};

TEST_P(AnswersABox, WithOneBoolean) {
  const Answered& c = GetParam();
  ScriptedPresenter presenter;
  presenter.outcome = c.outcome;
  NoPage page;
  auto module = makeDialogModule(presenter, "Tarnwick");

  auto answer = module->call(c.cmd, c.message, page);

  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, Json(c.answer));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].message, c.message["message"].get<std::string>());
}

const Json kLabelled = {{"message", "Sure?"}, {"buttonLabels", {"Go", "Stop"}}};
const Json kBare = {{"message", "Sure?"}};
const Json kOneLabel = {{"message", "Hi"}, {"buttonLabel", "Fine"}};

using O = DialogOutcome;

INSTANTIATE_TEST_SUITE_P(
    Dialog, AnswersABox,
    testing::Values(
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

class FailsACall : public testing::TestWithParam<Failed> {};

TEST_P(FailsACall, WithoutShowingABox) {
  const Failed& c = GetParam();
  ScriptedPresenter presenter;
  NoPage page;
  auto module = makeDialogModule(presenter, "Tarnwick");

  auto answer = module->call(c.cmd, c.message, page);

  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), c.error);
  EXPECT_TRUE(presenter.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, FailsACall,
    testing::Values(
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
  NoPage page;
  auto module = makeDialogModule(presenter, "Product");

  ASSERT_TRUE(module->call("messageDialog", kBare, page).ok());
  ASSERT_TRUE(module->call("messageDialog", {{"message", "m"}, {"title", "Given"}}, page).ok());

  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[0].title, "Product");
  EXPECT_EQ(presenter.shown[1].title, "Given");
}

}  // namespace
}  // namespace tarnwick::services::dialog
