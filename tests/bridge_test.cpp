#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bridge/answer_handoff.h"
#include "bridge/router.h"
#include "recording_reply.h"
#include "silent_page.h"

namespace tarnwick::bridge {
namespace {

using tarnwick::testing::Delivered;
using tarnwick::testing::RecordingReply;
using tarnwick::testing::SilentPage;

// Keeps posted tasks until runAll is called, on the test's own thread, so that a test can look at
// the state before any worker has run.
class QueuedRunner final : public TaskRunner {
 public:
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void runAll() {
    while (!tasks.empty()) {
      // The task leaves the queue before it runs, so it may post further tasks; the same loop then
      // runs those too.
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  std::deque<std::function<void()>> tasks;
};

// Returns the command and path it was given, which shows that both came through the router
// unchanged. The commands `throw` and `fail` choose the two ways a module can go wrong; a message
// without `path` gives an empty one.
class EchoModule final : public services::Module {
 public:
  Result<Json> call(const std::string& cmd, const Json& message, PageLink&) override {
    if (cmd == "throw") throw std::runtime_error("boom");
    if (cmd == "fail") return fail("it failed");
    return Json{{"cmd", cmd}, {"path", message.value("path", "")}};
  }
};

class RouterTest : public ::testing::Test {
 protected:
  RouterTest()
      : config_(*buildHostConfiguration()),
        commands_([]() -> Result<std::string> { return std::string("C:\\Program Files\\Tarnwick\\tarnwick.exe"); }) {
    services::ModuleTable modules;
    modules["Fs"] = std::make_unique<EchoModule>();
    router_.emplace(Router::Parts{config_, "tarnwick://localhost", commands_, std::move(modules), workers_, page_});
  }

  // Routes one message and answers what the page received, after the workers ran.
  std::vector<Result<Json>> send(std::string_view text, std::string_view from = "tarnwick://localhost/") {
    // The reply is handed over to the router inside the Answer, so the test keeps its own share of
    // the list to read afterwards.
    auto delivered = std::make_shared<Delivered>();
    router_->route(from, text, Answer(std::make_unique<RecordingReply>(delivered)));
    workers_.runAll();
    return std::move(delivered->answers);
  }

  HostConfiguration config_;
  PageCommandHandler commands_;
  QueuedRunner workers_;
  SilentPage page_;
  // Optional because it is built in the constructor's body, once the module table is filled.
  // Declared last so that it is destroyed first, while the configuration, workers and page it was
  // given still exist.
  std::optional<Router> router_;
};

TEST_F(RouterTest, CustomCommandAnswersAtOnceWithTheExecutablePath) {
  auto delivered = std::make_shared<Delivered>();
  router_->route("tarnwick://localhost/", R"({"cmd":"get_executable_name","callback":1,"error":2,"path":"ignored"})",
                 Answer(std::make_unique<RecordingReply>(delivered)));
  ASSERT_EQ(delivered->answers.size(), 1u);  // before any worker ran
  ASSERT_TRUE(delivered->answers[0]);
  EXPECT_EQ(delivered->answers[0].value(), "C:\\Program Files\\Tarnwick\\tarnwick.exe");
}

TEST_F(RouterTest, RefusesWhatItMustWithTheExactTexts) {
  struct Case {
    const char* from;
    const char* message;
    const char* error;
  } cases[] = {
      {"tarnwick://localhost/", R"({"cmd":"Get_Executable_Name","callback":1,"error":2})",
       "command Get_Executable_Name not found"},
      {"tarnwick://localhost/", R"({"cmd":"quit","callback":1,"error":2})", "command quit not found"},
      {"https://evil.example/", R"({"cmd":"get_executable_name","callback":1,"error":2})",
       "window `main` refused a call from the document at https://evil.example/: only the page origin may call the host"},
      {"tarnwick://localhost.evil/", R"({"cmd":"get_executable_name","callback":1,"error":2})",
       "window `main` refused a call from the document at tarnwick://localhost.evil/: only the page origin may call the "
       "host"},
      {"tarnwick://localhost/", R"({"module":"Fs","cmd":"format","callback":1,"error":2})",
       "Fs.format is not allowed by the host's allow-list"},
      {"tarnwick://localhost/", R"({"module":"Clipboard","cmd":"readText","callback":1,"error":2})",
       "module Clipboard is not available in this host"},
      {"tarnwick://localhost/", R"({"module":"Fs","cmd":"exists","callback":1,"error":2})" "x",
       "invalid message: not JSON"},
      // The origin is tested first: another document learns nothing of the
      // message's decoding.
      {"https://evil.example/", R"({"module":"Fs","cmd":"exists","callback":1,"error":2})" "x",
       "window `main` refused a call from the document at https://evil.example/: only the page origin may call the host"},
      {"tarnwick://localhost/", R"([1,2])", "invalid message: expected an object"},
      {"tarnwick://localhost/", R"({"callback":1,"error":2})", "invalid message: missing field `cmd` (a string)"},
      {"tarnwick://localhost/", R"({"cmd":7,"callback":1,"error":2})", "invalid message: missing field `cmd` (a string)"},
      {"tarnwick://localhost/", R"({"cmd":"x","callback":-1,"error":2})",
       "invalid message: field `callback` must be a callback handle"},
      {"tarnwick://localhost/", R"({"cmd":"x","callback":1})", "invalid message: missing field `error`"},
      {"tarnwick://localhost/", R"({"module":5,"cmd":"x","callback":1,"error":2})",
       "invalid message: field `module` must be a string"},
      {"tarnwick://localhost/", R"({"cmd":"x","callback":1,"error":2,"document":7})",
       "invalid message: field `document` must be a string"},
      {"tarnwick://localhost/", R"({"module":"Fs","cmd":"fail","callback":1,"error":2})", "Fs.fail is not allowed by the host's allow-list"},
  };
  for (const auto& c : cases) {
    // send also runs the workers, so a call that wrongly got through to a module would show up as
    // a different answer here.
    auto answers = send(c.message, c.from);
    ASSERT_EQ(answers.size(), 1u) << c.message;
    ASSERT_FALSE(answers[0]) << c.message;
    EXPECT_EQ(answers[0].error(), c.error);
  }
}

TEST_F(RouterTest, ModuleCallsRunOnTheWorkersAndAnswerOnce) {
  auto delivered = std::make_shared<Delivered>();
  router_->route("tarnwick://localhost/index.html", R"({"module":"Fs","cmd":"exists","path":"C:\\Users","callback":1,"error":2})",
                 Answer(std::make_unique<RecordingReply>(delivered)));
  // Routing has returned but the module has not run yet: an answer here would mean that the call
  // ran on the routing thread.
  EXPECT_TRUE(delivered->answers.empty());
  workers_.runAll();
  ASSERT_EQ(delivered->answers.size(), 1u);
  // In the raw message `C:\\Users` is a JSON escape, and here a C++ one; both stand for a single
  // backslash.
  EXPECT_EQ(delivered->answers[0].value(), (Json{{"cmd", "exists"}, {"path", "C:\\Users"}}));
}

TEST_F(RouterTest, AModuleThatThrowsStillAnswers) {
  // Entry 1 of the allow list must be the one for Fs, or the call is refused before the module can
  // throw. The change comes after the router was built, so the router has to read config_ itself
  // and not a copy taken earlier.
  config_.allowList[1].calls.push_back("throw");
  auto answers = send(R"({"module":"Fs","cmd":"throw","callback":1,"error":2})");
  ASSERT_EQ(answers.size(), 1u);
  // The exception's text ends up in the answer, behind the module and command, instead of leaving
  // the worker's task.
  EXPECT_EQ(answers[0].error(), "Fs.throw failed: boom");
}

TEST(HostCallMessage, CarriesTheCallingDocumentsTokenWhenItHasOne) {
  auto withToken = decodeHostCall(R"({"cmd":"x","callback":1,"error":2,"document":"00ff00ff00ff00ff00ff00ff00ff00ff"})");
  ASSERT_TRUE(withToken);
  EXPECT_EQ(withToken->document, "00ff00ff00ff00ff00ff00ff00ff00ff");
  EXPECT_EQ(withToken->callback, 1u);
  // The document token is optional: leaving it out is no decoding error, unlike a missing `cmd` or
  // `error`.
  auto without = decodeHostCall(R"({"cmd":"x","callback":1,"error":2})");
  ASSERT_TRUE(without);
  EXPECT_EQ(without->document, "");
}

TEST(Answer, DeliversExactlyOnceAndFailsWhenDropped) {
  auto delivered = std::make_shared<Delivered>();
  {
    Answer answer(std::make_unique<RecordingReply>(delivered));
    // Copies share one reply. The copy delivers 1 first, so the original's 2 is ignored, and the
    // end of the block adds nothing because an answer has already gone out.
    Answer copy = answer;
    copy(Json(1));
    answer(Json(2));
  }
  ASSERT_EQ(delivered->answers.size(), 1u);
  EXPECT_EQ(delivered->answers[0].value(), 1);

  // Here no one answers, so the end of the last Answer delivers the error itself and the page is
  // not left waiting.
  auto dropped = std::make_shared<Delivered>();
  { Answer answer(std::make_unique<RecordingReply>(dropped)); }
  ASSERT_EQ(dropped->answers.size(), 1u);
  EXPECT_EQ(dropped->answers[0].error(), "the host dropped the call without an answer");
}

TEST(AnswerHandoff, TakesAnOfferMadeBeforeOrWhileWaitingAndRefusesLaterOnes) {
  using namespace std::chrono_literals;
  AnswerHandoff<Json> early;
  Json answer = 1;
  EXPECT_TRUE(early.offer(answer));
  // An answer already offered is taken even with a wait of zero.
  EXPECT_EQ(early.await(0us), Json(1));

  AnswerHandoff<Json> late;
  // The wait running out closes the handoff for good, which is why the offer below is refused,
  // just as after an explicit close().
  EXPECT_EQ(late.await(100us), std::nullopt);
  Json kept = 2;
  EXPECT_FALSE(late.offer(kept));
  EXPECT_EQ(kept, Json(2)) << "a refused answer stays with the worker, to go back the usual way";

  AnswerHandoff<Json> closed;
  closed.close();
  EXPECT_FALSE(closed.offer(kept));
}

// Whatever the timing, each answer goes back exactly once: either the waiting
// thread takes it, or the worker keeps it.
TEST(AnswerHandoff, NeverLosesOrDuplicatesAnAnswerUnderRaces) {
  using namespace std::chrono_literals;
  int taken = 0, kept = 0;
  // The remainders by 3, 7 and 5 vary the yield, the wait (0 to 60 microseconds) and the spin (0
  // to 40) independently, so the mix repeats after 105 rounds. Round 0 has neither wait nor spin;
  // round 8 waits 10 and spins 30.
  for (int i = 0; i < 2000; ++i) {
    AnswerHandoff<Json> handoff;
    // A plain bool is enough: the worker writes it and this thread reads it after join, which
    // orders the two.
    bool offered = false;
    std::thread worker([&] {
      if (i % 3 == 0) std::this_thread::yield();
      Json answer = i;
      offered = handoff.offer(answer);
      if (!offered) {
        // A refused offer must not have moved from the answer, since the worker still has to send
        // it.
        EXPECT_EQ(answer, Json(i));
      }
    });
    // Waits with no spin, a spin through part of the wait, and one longer
    // than the wait itself.
    auto quick = handoff.await(std::chrono::microseconds(i % 7 * 10), std::chrono::microseconds(i % 5 * 10));
    worker.join();
    // Checks both directions: a taken answer was reported as accepted, and an accepted one really
    // was taken.
    EXPECT_EQ(quick.has_value(), offered) << "round " << i;
    if (quick) {
      EXPECT_EQ(*quick, Json(i));
    }
    (quick ? taken : kept) += 1;
  }
  // How the rounds split between the two depends on timing, so just their sum is checked.
  EXPECT_EQ(taken + kept, 2000);
}

}  // namespace
}  // namespace tarnwick::bridge
