// A child writes 100 MB without a line break. A line has no length limit, so
// the host holds it whole and sends it as one event; but holding it is all
// it does: its memory grows by a small multiple of the line, not more.
#include <gtest/gtest.h>

#include "load_host.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace tarnwick::testing {
namespace {

constexpr std::size_t kLine = std::size_t{100} << 20;
constexpr std::size_t kSlack = std::size_t{64} << 20;

TEST(LongLine, HundredMegabytesWithoutALineBreakArriveAsOneLineInBoundedMemory) {
#ifdef TARNWICK_SANITIZED_ALLOCATOR
  // A sanitizer's allocator keeps freed blocks in quarantine: what this
  // process holds then says little about what the host holds.
  const bool measured = false;
#else
  // Each test runs in a process of its own, so without a reset the peak so
  // far is small anyway.
  (void)resetPeakResident();
  const bool measured = true;
#endif
  LoadHost host;
  const auto before = residentBytes();
  const auto pid = host.startChild({"blob", std::to_string(kLine)}, 9);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(host.page.awaitSeen([](const RecordingPage::Seen& seen) { return seen.terminated == 1; }, 600s));
  const auto peak = peakResidentBytes();

  const RecordingPage::Seen seen = host.page.seen();
  ASSERT_EQ(seen.events.size(), 2u);
  EXPECT_EQ(seen.events[0].payload, (Json{{"event", "Stdout"}, {"length", kLine}, {"uniform", "x"}}));
  EXPECT_EQ(seen.events[1].payload, (Json{{"event", "Terminated"}, {"payload", {{"code", 0}, {"signal", nullptr}}}}));

  if (!measured) {
    RecordProperty("peak_growth_mib", "not measured under a sanitizer");
    return;
  }
  ASSERT_TRUE(before && peak) << "/proc/self/status tells no VmRSS or VmHWM";
  const std::size_t growth = *peak > *before ? *peak - *before : 0;
  RecordProperty("peak_growth_mib", std::to_string(growth >> 20));
  EXPECT_LT(growth, 3 * kLine + kSlack) << "peak " << (*peak >> 20) << " MiB, before " << (*before >> 20) << " MiB";
}

}  // namespace
}  // namespace tarnwick::testing
