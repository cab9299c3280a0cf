#include "services/shell/line_reader.h"

#include <algorithm>

namespace tarnwick::services::shell {

Result<std::optional<std::string>> LineReader::next() {
  std::string line;
  bool taken = false;  // an empty line ending in LF is still a line
  while (!ended_) {
    if (begin_ == end_) {
      auto count = read_(std::span<char>(buffer_.data(), buffer_.size()));
      if (!count) return fail(count.error());
      if (*count == 0) {
        ended_ = true;
        break;
      }
      begin_ = 0;
      end_ = *count;
    }
    auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
    auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
    // LF is looked for first: a CR before it is part of the line.
    auto stop = std::find(first, last, '\n');
    if (stop == last) stop = std::find(first, last, '\r');
    const bool complete = stop != last;
    auto through = complete ? stop + 1 : last;
    line.append(first, through);
    begin_ += static_cast<std::size_t>(through - first);
    taken = true;
    if (complete) break;
  }
  if (!taken) return std::optional<std::string>{};
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return std::optional<std::string>{std::move(line)};
}

}  // namespace tarnwick::services::shell
