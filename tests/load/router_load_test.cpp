// Ten thousand calls issued at once, from the thread that routes page calls,
// through the Router and a real pool of workers into the real modules: each
// is answered exactly once, with its own answer.
#include <gtest/gtest.h>

#include "load_host.h"

namespace tarnwick::testing {
namespace {

constexpr std::size_t kCalls = 10'000;

// Call `i` and the answer it must get: five kinds, answered on the workers or
// at once (the custom command), refused or not.
struct Expected {
  Json message;
  bool ok;
  Json value;         // when ok
  std::string error;  // otherwise
};

Expected callNumber(std::size_t i) {
  const std::string n = std::to_string(i);
  switch (i % 5) {
    case 0:
      return {{{"module", "Path"}, {"cmd", "resolvePath"}, {"path", "file-" + n + ".txt"}, {"directory", 24}},
              true,
              "C:\\Users\\bob\\AppData\\Local\\com.tarnwick.application\\file-" + n + ".txt",
              {}};
    case 1: {
      const bool present = i % 2 == 1;
      return {{{"module", "Fs"},
               {"cmd", "exists"},
               {"path", present ? "C:\\Users\\bob\\notes.txt" : "C:\\Users\\bob\\missing-" + n + ".txt"}},
              true,
              present,
              {}};
    }
    case 2:
      return {{{"cmd", "get_executable_name"}}, true, LoadHost::kExecutable, {}};
    case 3:
      return {{{"module", "Dialog"}, {"cmd", "messageDialog"}, {"message", "box " + n}}, true, true, {}};
    default:
      return {{{"module", "Fs"}, {"cmd", "exists"}, {"path", "D:\\elsewhere\\" + n}},
              false,
              nullptr,
              "path not allowed on the configured scope: D:\\elsewhere\\" + n};
  }
}

TEST(RouterLoad, TenThousandCallsAtOnceAreEachAnsweredExactlyOnce) {
  LoadHost host;
  for (std::size_t i = 0; i < kCalls; ++i) host.send(i, callNumber(i).message);

  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) { return seen.deliveries.size() == kCalls; }))
      << host.page.seen().deliveries.size() << " of " << kCalls << " calls answered";
  // Whatever the workers still hold has run once they have stopped: a second
  // answer to any call would show up now.
  host.stopWorkers();
  const RecordingPage::Seen seen = host.page.seen();
  ASSERT_EQ(seen.deliveries.size(), kCalls);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < kCalls; ++i) {
    const Expected expected = callNumber(i);
    const Result<Json>& answer = seen.answers.at(i);
    bool right = seen.deliveries.at(i) == 1 && answer.ok() == expected.ok &&
                 (answer ? answer.value() == expected.value : answer.error() == expected.error);
    if (!right && ++wrong <= 5)
      ADD_FAILURE() << "call " << i << " (" << expected.message.dump() << "): answered " << seen.deliveries.at(i)
                    << " times, first with " << (answer ? answer.value().dump() : answer.error());
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace tarnwick::testing
