// Starting a child and reading what it writes, for the process tests of
// either platform.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"

namespace tarnwick::testing {

inline platform::SpawnedChild spawnOrDie(const platform::SpawnRequest& request) {
  auto spawned = platform::spawn(request);
  if (!spawned) ADD_FAILURE() << spawned.error();
  return std::move(*spawned);
}

// Everything the child writes until it closes the stream.
inline std::string readAll(platform::ReadEnd& end) {
  std::string all;
  char buffer[4096];
  for (;;) {
    auto count = end.read(buffer);
    if (!count || *count == 0) return all;
    all.append(buffer, *count);
  }
}

// The child's first whole line with its newline, or what it wrote before
// the stream ended.
inline std::string firstLine(platform::ReadEnd& end) {
  std::string read;
  char c;
  while (read.find('\n') == std::string::npos) {
    auto count = end.read({&c, 1});
    if (!count || *count == 0) break;
    read += c;
  }
  return read;
}

}  // namespace tarnwick::testing
