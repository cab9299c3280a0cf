// The page goes away (a reload) while message boxes and a streaming child are
// in flight: from then on the page link drops every answer and every event.
// The host must not mind: each box still ends with exactly one (unheard)
// answer, the child is read to its end, reaped, and leaves the child table.
// The file and path calls sent with the boxes are answered while the boxes
// are open, and heard.
#include <filesystem>

#include <gtest/gtest.h>

#include "test_child.h"
#include "load_host.h"

namespace tarnwick::testing {
namespace {

constexpr std::size_t kCalls = 100;
constexpr int kLines = 20'000;
constexpr int kWidth = 100;
constexpr std::size_t kReloadAtEvent = 100;

bool isBox(std::size_t i) { return i % 3 == 0; }

Json callNumber(std::size_t i) {
  if (isBox(i)) return {{"module", "Dialog"}, {"cmd", "askDialog"}, {"message", "Close all?"}};
  if (i % 3 == 1) return {{"module", "Fs"}, {"cmd", "readDir"}, {"path", "C:\\Users"}};
  return {{"module", "Path"}, {"cmd", "resolvePath"}, {"path", "x.reg"}, {"directory", 24}};
}

TEST(PageReload, CallsAndAStreamingChildInFlightRunToTheirEndUnheard) {
  LoadHost host;
  const std::filesystem::path done = host.disk.outside() / "child-done";
  host.page.reloadBefore(kReloadAtEvent);
  const auto pid = host.startChild({"flood", std::to_string(kLines), std::to_string(kWidth), done.string()}, 7);
  ASSERT_GT(pid, 0);

  host.dialogs.holdOpen();
  std::size_t boxes = 0;
  for (std::size_t i = 0; i < kCalls; ++i) {
    host.send(i, callNumber(i));
    if (isBox(i)) ++boxes;
  }
  ASSERT_TRUE(host.dialogs.awaitShown(boxes));
  ASSERT_TRUE(host.page.awaitSeen([boxes](const RecordingPage::Seen& seen) {
    std::size_t answered = 0;
    for (std::size_t i = 0; i < kCalls; ++i) answered += isBox(i) ? 0 : seen.deliveries.count(i);
    return answered == kCalls - boxes && seen.events.size() == kReloadAtEvent - 1;
  }));
  {
    const RecordingPage::Seen seen = host.page.seen();
    for (std::size_t i = 0; i < kCalls; ++i)
      if (isBox(i)) ASSERT_EQ(seen.deliveries.count(i), 0u) << "box " << i << " is open";
    EXPECT_EQ(host.children->size(), 1u);
  }

  // The reload, then the boxes close: everything goes on into a page that
  // no longer listens.
  host.page.reload();
  host.dialogs.letClose();
  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) {
    std::size_t answered = 0;
    for (std::size_t i = 0; i < kCalls; ++i) answered += seen.deliveries.count(i);
    return answered == kCalls && seen.terminated == 1;
  }));

  const RecordingPage::Seen seen = host.page.seen();
  for (std::size_t i = 0; i < kCalls; ++i) {
    EXPECT_EQ(seen.deliveries.at(i), 1) << "call " << i;
    EXPECT_TRUE(seen.answers.at(i).ok()) << "call " << i << ": " << seen.answers.at(i).error();
  }
  EXPECT_EQ(seen.droppedAnswers, boxes);

  // Every line was read, once: heard before the reload, dropped after it,
  // and the end came last.
  ASSERT_EQ(seen.events.size(), kReloadAtEvent - 1);
  for (std::size_t i = 0; i < seen.events.size(); ++i)
    ASSERT_EQ(seen.events[i].payload, (Json{{"event", "Stdout"}, {"payload", floodLine(static_cast<int>(i), kWidth)}}));
  EXPECT_EQ(seen.events.size() + seen.droppedEvents, static_cast<std::size_t>(kLines) + 1);
  ASSERT_TRUE(seen.lastDroppedEvent.has_value());
  EXPECT_EQ(*seen.lastDroppedEvent, (Json{{"event", "Terminated"}, {"payload", {{"code", 0}, {"signal", nullptr}}}}));

  // The child wrote its last line and ended by itself; it is reaped and out
  // of the table.
  EXPECT_TRUE(std::filesystem::exists(done));
  EXPECT_EQ(host.children->size(), 0u);
  EXPECT_FALSE(processExists(pid));
  EXPECT_TRUE(childProcesses().empty());
}

}  // namespace
}  // namespace tarnwick::testing
