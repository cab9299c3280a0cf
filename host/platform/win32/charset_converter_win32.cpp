// The system converter on Windows: MultiByteToWideChar over the code page
// that matches each WHATWG encoding; UTF-16 is decoded here, since the system
// offers it only to managed code. Win32 and portable C++ may live here.
#include "platform/charset_converter.h"

#include <windows.h>

#include <array>
#include <climits>

#include "platform/win32/wide_text.h"

namespace tarnwick::platform {
namespace {

struct Mapping {
  std::string_view encoding;  // WHATWG name
  UINT codePage;              // 1200 and 1201: UTF-16, decoded here
};

// The WHATWG decoders and the code pages that match them. ISO-8859-10, -14
// and -16 have no Windows code page; they are not offered.
constexpr std::array kMappings{
    Mapping{"IBM866", 866},          Mapping{"ISO-8859-2", 28592},    Mapping{"ISO-8859-3", 28593},
    Mapping{"ISO-8859-4", 28594},    Mapping{"ISO-8859-5", 28595},    Mapping{"ISO-8859-6", 28596},
    Mapping{"ISO-8859-7", 28597},    Mapping{"ISO-8859-8", 28598},    Mapping{"ISO-8859-8-I", 38598},
    Mapping{"ISO-8859-13", 28603},   Mapping{"ISO-8859-15", 28605},   Mapping{"KOI8-R", 20866},
    Mapping{"KOI8-U", 21866},        Mapping{"macintosh", 10000},     Mapping{"windows-874", 874},
    Mapping{"windows-1250", 1250},   Mapping{"windows-1251", 1251},   Mapping{"windows-1252", 1252},
    Mapping{"windows-1253", 1253},   Mapping{"windows-1254", 1254},   Mapping{"windows-1255", 1255},
    Mapping{"windows-1256", 1256},   Mapping{"windows-1257", 1257},   Mapping{"windows-1258", 1258},
    Mapping{"x-mac-cyrillic", 10017},
    Mapping{"GBK", 54936},  // the WHATWG GBK decoder is the gb18030 one
    Mapping{"gb18030", 54936},       Mapping{"Big5", 950},            Mapping{"EUC-JP", 20932},
    Mapping{"ISO-2022-JP", 50222},   Mapping{"Shift_JIS", 932},       Mapping{"EUC-KR", 949},
    Mapping{"UTF-16BE", 1201},       Mapping{"UTF-16LE", 1200},
};

constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 in either byte order; a surrogate without its partner and an odd
// last byte each become U+FFFD.
std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
  auto unitAt = [&](std::size_t i) -> char16_t {
    auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
  };
  std::string out;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char16_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      char16_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF)
      out += kReplacement;
    else
      appendUtf8(out, unit);
  }
  if (i < bytes.size()) out += kReplacement;
  return out;
}

}  // namespace

struct CharsetConverter::State {
  UINT codePage;
};

std::optional<CharsetConverter> CharsetConverter::open(std::string_view encodingName) {
  for (const Mapping& mapping : kMappings) {
    if (mapping.encoding != encodingName) continue;
    if (mapping.codePage != kUtf16Le && mapping.codePage != kUtf16Be && !::IsValidCodePage(mapping.codePage))
      return std::nullopt;
    return CharsetConverter(std::make_unique<State>(State{mapping.codePage}));
  }
  return std::nullopt;
}

CharsetConverter::CharsetConverter(std::unique_ptr<State> state) : state_(std::move(state)) {}
CharsetConverter::CharsetConverter(CharsetConverter&&) noexcept = default;
CharsetConverter& CharsetConverter::operator=(CharsetConverter&&) noexcept = default;
CharsetConverter::~CharsetConverter() = default;

std::string CharsetConverter::toUtf8(std::string_view bytes) {
  if (state_->codePage == kUtf16Le || state_->codePage == kUtf16Be)
    return decodeUtf16(bytes, state_->codePage == kUtf16Be);
  if (bytes.empty()) return {};
  // Without MB_ERR_INVALID_CHARS the system puts its replacement in place of
  // what it cannot decode, so this never fails; a line too long for one call
  // is decoded in pieces (a piece may then cut a multi-byte character).
  std::string out;
  while (!bytes.empty()) {
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX / 2));
    int needed = ::MultiByteToWideChar(state_->codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(needed, 0)), L'\0');
    if (needed > 0) ::MultiByteToWideChar(state_->codePage, 0, bytes.data(), size, wide.data(), needed);
    if (needed <= 0) {
      out += kReplacement;
    } else if (auto utf8 = win32::utf8FromWide(wide)) {
      out += *utf8;
    } else {
      // A lone surrogate from the table: replaced, unit by unit.
      for (wchar_t unit : wide) {
        if (unit >= 0xD800 && unit <= 0xDFFF)
          out += kReplacement;
        else
          appendUtf8(out, unit);
      }
    }
    bytes.remove_prefix(static_cast<std::size_t>(size));
  }
  return out;
}

std::optional<std::string> decodeFromCodePage(std::string_view bytes, unsigned codePage) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), needed) != needed)
    return std::nullopt;
  auto utf8 = win32::utf8FromWide(wide);
  if (!utf8) return std::nullopt;
  return std::move(*utf8);
}

std::optional<std::string> decodeFromConsoleCodePage(std::string_view bytes) {
  return decodeFromCodePage(bytes, ::GetOEMCP());
}

}  // namespace tarnwick::platform
