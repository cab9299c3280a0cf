// The child program's text helpers, the same on every platform.
#include "test_child.h"

namespace tarnwick::testing {

std::vector<std::string> childArguments(std::vector<std::string> modeAndArguments) {
  // The binary's own path is not included: {"sleep"} becomes {"--child", "sleep"}.
  modeAndArguments.insert(modeAndArguments.begin(), "--child");
  return modeAndArguments;
}

std::string floodLine(int index, int width) {
  std::string line = "line " + std::to_string(index) + " ";
  line.resize(static_cast<std::size_t>(width), 'x');
  return line;
}

std::string hexOf(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    // Without the cast, bytes from 0x80 up could be negative and index outside the digits.
    auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string bytesOfHex(std::string_view hex) {
  std::string bytes;
  // Takes whole pairs, so an odd last digit is dropped: "4a5" gives "J".
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

}  // namespace tarnwick::testing
