#include "text/utf8.h"

namespace tarnwick::text {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The fault at `at`, or the length of the valid sequence starting there.
struct Step {
  std::size_t valid = 0;  // length of a valid sequence, 0 on a fault
  std::optional<Utf8Fault> fault;
};

Step step(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t offset) -> std::optional<unsigned char> {
    if (at + offset >= bytes.size()) return std::nullopt;
    return static_cast<unsigned char>(bytes[at + offset]);
  };
  auto invalid = [&](std::size_t length) { return Step{0, Utf8Fault{at, length}}; };
  const Step incomplete{0, Utf8Fault{at, std::nullopt}};

  unsigned char first = *byte(0);
  if (first < 0x80) return {1, std::nullopt};
  std::size_t width = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                                                      : first >= 0xF0 && first <= 0xF4 ? 4
                                                                                        : 0;
  if (width == 0) return invalid(1);

  auto second = byte(1);
  if (!second) return incomplete;
  // The second byte's range depends on the first, which rules out overlong
  // forms, surrogates and code points above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (first == 0xE0) low = 0xA0;
  if (first == 0xED) high = 0x9F;
  if (first == 0xF0) low = 0x90;
  if (first == 0xF4) high = 0x8F;
  if (*second < low || *second > high) return invalid(1);

  for (std::size_t offset = 2; offset < width; ++offset) {
    auto next = byte(offset);
    if (!next) return incomplete;
    if (!isContinuation(*next)) return invalid(offset);
  }
  return {width, std::nullopt};
}

}  // namespace

std::string Utf8Fault::message() const {
  if (!length) return "incomplete utf-8 byte sequence from index " + std::to_string(index);
  return "invalid utf-8 sequence of " + std::to_string(*length) + " bytes from index " + std::to_string(index);
}

std::optional<Utf8Fault> findUtf8Fault(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    Step s = step(bytes, at);
    if (s.fault) return s.fault;
    at += s.valid;
  }
  return std::nullopt;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    Step s = step(bytes, at);
    if (!s.fault) {
      out.append(bytes.substr(at, s.valid));
      at += s.valid;
      continue;
    }
    out += "\xEF\xBF\xBD";
    if (!s.fault->length) break;  // the text ends inside the sequence
    at += *s.fault->length;
  }
  return out;
}

}  // namespace tarnwick::text
