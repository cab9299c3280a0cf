// Message boxes that the user leaves open hold none of the host's workers:
// with more boxes open than there are workers, file and program calls are
// still answered, and each box is answered when it closes.
#include <gtest/gtest.h>

#include "load_host.h"

namespace tarnwick::testing {
namespace {

constexpr std::size_t kBoxes = 5;  // one more than the host's workers

TEST(OpenBoxes, BoxesHeldOpenLeaveTheWorkersToOtherCalls) {
  LoadHost host;
  host.dialogs.holdOpen();
  for (std::size_t i = 0; i < kBoxes; ++i)
    host.send(i, {{"module", "Dialog"}, {"cmd", "askDialog"}, {"message", "box " + std::to_string(i)},
                  {"buttonLabels", {"Yes", "No"}}});
  ASSERT_TRUE(host.dialogs.awaitShown(kBoxes));

  host.send(kBoxes, {{"module", "Fs"}, {"cmd", "exists"}, {"path", "C:\\Users\\bob\\notes.txt"}});
  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) { return seen.answers.count(kBoxes) == 1; }));
  EXPECT_GT(host.startChild({"flood", "1", "8"}, 900), 0);

  RecordingPage::Seen seen = host.page.seen();
  EXPECT_EQ(seen.answers.at(kBoxes).value(), Json(true));
  for (std::size_t i = 0; i < kBoxes; ++i) EXPECT_EQ(seen.deliveries.count(i), 0u) << "box " << i << " is open";

  host.dialogs.letClose();
  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) {
    for (std::size_t i = 0; i < kBoxes; ++i)
      if (seen.answers.count(i) == 0) return false;
    return true;
  }));
  seen = host.page.seen();
  for (std::size_t i = 0; i < kBoxes; ++i) {
    ASSERT_TRUE(seen.answers.at(i).ok()) << seen.answers.at(i).error();
    EXPECT_EQ(seen.answers.at(i).value(), Json(true)) << "box " << i;
  }
}

}  // namespace
}  // namespace tarnwick::testing
