// A child's output stream: split into lines through the reader's buffer, read
// in pieces of varying size, each line decoded (strict UTF-8, or an encoding
// label) and turned into the events the page gets.
//
// The input: a byte choosing the encoding label, a byte choosing the piece
// sizes, a byte of flags (bit 0: the last read fails instead of ending the
// stream), then the stream.
//
// Invariants: no line holds a LF; the lines joined are the stream without its
// LFs (less an unfinished line when the read fails); the lines are those of a
// plain model of the splitting rule; a strict decode fails exactly for the
// lines that are not UTF-8, with the decoder's texts; every decoded text is
// valid UTF-8, so every event can be written as JSON.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "services/shell/line_reader.h"
#include "services/shell/output_decoder.h"
#include "services/shell/output_events.h"
#include "text/utf8.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::services::shell;

const std::optional<std::string> kLabels[] = {
    std::nullopt, "utf-8",        " UTF8 ",      "utf-16le",  "utf-16be", "windows-1252", "latin1",
    "ibm866",     "x-user-defined", "replacement", "shift_jis", "gbk",     "gb18030",      "big5",
    "euc-jp",     "iso-2022-jp",  "euc-kr",      "koi8-u",    "macintosh", "iso-8859-8-i", "x-mac-cyrillic",
    "windows-874", "no-such-encoding"};
constexpr std::size_t kLabelCount = sizeof kLabels / sizeof kLabels[0];

// The sizes in which the stream arrives: pseudo-random, up to a bound.
class Pieces {
 public:
  explicit Pieces(std::uint8_t seed) : state_(seed * 2654435761u + 1) {
    static constexpr std::size_t bounds[] = {1, 2, 3, 7, 64, 1000, 8192, 100000};
    bound_ = bounds[seed % (sizeof bounds / sizeof bounds[0])];
  }
  std::size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return 1 + state_ % bound_;
  }

 private:
  std::uint32_t state_;
  std::size_t bound_;
};

// The stream as the reader sees it: the pieces' sizes, capped by what it asks.
class Stream {
 public:
  Stream(std::string_view bytes, std::uint8_t seed, bool failAtEnd)
      : bytes_(bytes), pieces_(seed), failAtEnd_(failAtEnd) {}

  Result<std::size_t> read(std::span<char> into) {
    if (at_ == bytes_.size()) {
      if (failAtEnd_) return fail("Input/output error (os error 5)");
      return std::size_t{0};
    }
    std::size_t count = std::min({pieces_.next(), into.size(), bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, count, into.data());
    at_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  Pieces pieces_;
  bool failAtEnd_;
};

// The splitting rule, plainly: the buffer holds what one read returned; a line
// ends at the buffer's first LF, else its first CR, else it takes the whole
// buffer and goes on with the next read.
std::vector<std::string> modelLines(std::string_view bytes, std::uint8_t seed, bool failAtEnd, bool& failed) {
  Stream stream(bytes, seed, failAtEnd);
  std::vector<std::string> lines;
  std::vector<char> buffer(LineReader::kBufferSize);
  std::string_view buffered;
  failed = false;
  for (;;) {
    std::string line;
    bool any = false, complete = false;
    while (!complete) {
      if (buffered.empty()) {
        auto count = stream.read(std::span<char>(buffer.data(), buffer.size()));
        if (!count) {
          failed = true;
          return lines;
        }
        if (*count == 0) break;
        buffered = std::string_view(buffer.data(), *count);
      }
      std::size_t stop = buffered.find('\n');
      if (stop == std::string_view::npos) stop = buffered.find('\r');
      complete = stop != std::string_view::npos;
      std::size_t take = complete ? stop + 1 : buffered.size();
      line.append(buffered.substr(0, take));
      buffered.remove_prefix(take);
      any = true;
    }
    if (!any) return lines;
    if (line.ends_with('\n')) line.pop_back();
    lines.push_back(std::move(line));
  }
}

bool isDecoderText(const std::string& text) {
  return text.starts_with("invalid utf-8 sequence of ") || text.starts_with("incomplete utf-8 byte sequence from index ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t labelByte = size > 0 ? data[0] : 0, seed = size > 1 ? data[1] : 0, flags = size > 2 ? data[2] : 0;
  std::string_view bytes = size > 3 ? std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3) : "";
  const bool failAtEnd = flags & 1;
  const std::optional<std::string>& label = kLabels[labelByte % kLabelCount];

  // The lines as the reader gives them.
  Stream stream(bytes, seed, failAtEnd);
  LineReader reader([&stream](std::span<char> into) { return stream.read(into); });
  std::vector<std::string> lines;
  bool failed = false;
  for (;;) {
    auto line = reader.next();
    if (!line) {
      failed = true;
      FUZZ_CHECK(!line.error().empty());
      break;
    }
    if (!line->has_value()) {
      FUZZ_CHECK(!reader.next()->has_value());  // it stays at the end
      break;
    }
    lines.push_back(std::move(**line));
  }
  FUZZ_CHECK(failed == failAtEnd);

  bool modelFailed = false;
  FUZZ_CHECK(lines == modelLines(bytes, seed, failAtEnd, modelFailed));
  FUZZ_CHECK(modelFailed == failed);

  std::string joined, withoutLf;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    joined += line;
  }
  std::remove_copy(bytes.begin(), bytes.end(), std::back_inserter(withoutLf), '\n');
  if (failed) {
    FUZZ_CHECK(withoutLf.starts_with(joined));
  } else {
    FUZZ_CHECK(joined == withoutLf);
  }

  // Decoding, line by line.
  auto decoder = OutputDecoder::forLabel(label);
  if (!decoder) {
    FUZZ_CHECK(label.has_value() && decoder.error() == "unknown encoding " + *label);
    return 0;
  }
  for (const std::string& line : lines) {
    auto text = decoder->decode(line);
    auto fault = text::findUtf8Fault(line);
    if (!label) {
      FUZZ_CHECK(text.ok() == !fault.has_value());
      if (text) FUZZ_CHECK(*text == line);
      if (fault) {
        FUZZ_CHECK(text.error() == fault->message());
        FUZZ_CHECK(isDecoderText(text.error()));
        FUZZ_CHECK(fault->index < line.size());
        if (fault->length) FUZZ_CHECK(*fault->length >= 1 && fault->index + *fault->length <= line.size());
      }
    } else {
      FUZZ_CHECK(text.ok());
      FUZZ_CHECK(!text::findUtf8Fault(*text));
    }
    const std::string lossy = text::decodeUtf8Lossy(line);
    FUZZ_CHECK(!text::findUtf8Fault(lossy));
    if (!fault) FUZZ_CHECK(lossy == line);
    if (fault) FUZZ_CHECK(lossy.find("\xEF\xBF\xBD") != std::string::npos);
  }

  // The events, as they go to the page: one per line, then an error event for
  // a failed read; each written as JSON without replacing anything.
  Stream again(bytes, seed, failAtEnd);
  LineReader eventLines([&again](std::span<char> into) { return again.read(into); });
  auto eventDecoder = OutputDecoder::forLabel(label);
  std::size_t events = 0;
  sendOutputEvents(eventLines, *eventDecoder, "Stdout", [&](bridge::Json event) {
    (void)event.dump();  // throws on text that is not UTF-8
    const std::string name = event["event"].get<std::string>();
    if (events < lines.size()) {
      FUZZ_CHECK(name == "Stdout" || (name == "Error" && !label));
    } else {
      FUZZ_CHECK(name == "Error" && failed);
    }
    ++events;
  });
  FUZZ_CHECK(events == lines.size() + (failed ? 1 : 0));
  return 0;
}
