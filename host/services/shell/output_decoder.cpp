/*
 * Picks a way of decoding once, from the stream's label, and then applies it to one line at a
 * time. Nothing is carried from one line to the next. The encodings that need no system converter
 * are handled here, and the rest go through the converter opened in forLabel.
 */
#include "services/shell/output_decoder.h"

#include "services/shell/encoding_labels.h"
#include "text/utf8.h"

namespace tarnwick::services::shell {
namespace {

// U+FFFD in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Empty for an encoding without a mark, which makes decode() skip the removal.
std::string_view byteOrderMarkOf(std::string_view encoding) {
  if (encoding == "UTF-8") return "\xEF\xBB\xBF";
  if (encoding == "UTF-16LE") return "\xFF\xFE";
  if (encoding == "UTF-16BE") return "\xFE\xFF";
  return {};
}

// Writes at most three bytes, so the code point must not exceed U+FFFF; decodeUserDefined goes no
// higher than U+F7FF.
void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// x-user-defined: ASCII as is, the upper half into the private use area.
std::string decodeUserDefined(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for ASCII.
    auto byte = static_cast<unsigned char>(c);
    // 0x80 becomes U+F780, written EF 9E 80, and 0xFF becomes U+F7FF.
    appendUtf8(out, byte < 0x80 ? byte : 0xF780 + (byte - 0x80));
  }
  return out;
}

}  // namespace

Result<OutputDecoder> OutputDecoder::forLabel(const std::optional<std::string>& label,
                                              ConsoleTextDecoder consoleText) {
  if (!label) return OutputDecoder(Kind::strictUtf8, {}, std::nullopt, consoleText);
  auto encoding = encodingForLabel(*label);
  if (!encoding) return fail("unknown encoding " + *label);
  const std::string_view mark = byteOrderMarkOf(*encoding);
  if (*encoding == "UTF-8") return OutputDecoder(Kind::lossyUtf8, mark, std::nullopt);
  if (*encoding == "x-user-defined") return OutputDecoder(Kind::userDefined, mark, std::nullopt);
  if (*encoding == "replacement") return OutputDecoder(Kind::replacement, mark, std::nullopt);
  auto converter = platform::CharsetConverter::open(*encoding);
  if (!converter) return fail("unknown encoding " + *label);  // a label this system cannot decode
  // Only this kind holds a converter, and decode() relies on that when it dereferences it.
  return OutputDecoder(Kind::converted, mark, std::move(converter));
}

Result<std::string> OutputDecoder::decode(std::string_view line) {
  if (kind_ == Kind::strictUtf8) {
    auto fault = text::findUtf8Fault(line);
    if (!fault) return std::string(line);
    // The console's code page is tried only after UTF-8 has failed; if that fails too, the UTF-8
    // fault is what gets reported.
    if (auto text = consoleText_(line)) return std::move(*text);
    return fail(fault->message());
  }
  // Applies to every line, not just the stream's first.
  if (!byteOrderMark_.empty() && line.starts_with(byteOrderMark_)) line.remove_prefix(byteOrderMark_.size());
  switch (kind_) {
    case Kind::lossyUtf8:
      return text::decodeUtf8Lossy(line);
    case Kind::userDefined:
      return decodeUserDefined(line);
    case Kind::replacement:  // the whole input is one error
      return line.empty() ? std::string() : std::string(kReplacement);
    default:
      return converter_->toUtf8(line);
  }
}

}  // namespace tarnwick::services::shell
