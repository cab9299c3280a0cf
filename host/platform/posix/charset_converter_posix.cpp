// The system converter on POSIX systems: iconv. Only POSIX iconv and
// portable C++ may live here.
#include "platform/charset_converter.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace tarnwick::platform {
namespace {

struct Mapping {
  std::string_view encoding;  // WHATWG name
  const char* iconvName;
  std::size_t unit;  // bytes skipped past an undecodable sequence
};

// The WHATWG decoders and the iconv converters that match them.
constexpr std::array kMappings{
    Mapping{"IBM866", "IBM866", 1},
    Mapping{"ISO-8859-2", "ISO-8859-2", 1},
    Mapping{"ISO-8859-3", "ISO-8859-3", 1},
    Mapping{"ISO-8859-4", "ISO-8859-4", 1},
    Mapping{"ISO-8859-5", "ISO-8859-5", 1},
    Mapping{"ISO-8859-6", "ISO-8859-6", 1},
    Mapping{"ISO-8859-7", "ISO-8859-7", 1},
    Mapping{"ISO-8859-8", "ISO-8859-8", 1},
    Mapping{"ISO-8859-8-I", "ISO-8859-8", 1},
    Mapping{"ISO-8859-10", "ISO-8859-10", 1},
    Mapping{"ISO-8859-13", "ISO-8859-13", 1},
    Mapping{"ISO-8859-14", "ISO-8859-14", 1},
    Mapping{"ISO-8859-15", "ISO-8859-15", 1},
    Mapping{"ISO-8859-16", "ISO-8859-16", 1},
    Mapping{"KOI8-R", "KOI8-R", 1},
    Mapping{"KOI8-U", "KOI8-U", 1},
    Mapping{"macintosh", "MACINTOSH", 1},
    Mapping{"windows-874", "CP874", 1},
    Mapping{"windows-1250", "CP1250", 1},
    Mapping{"windows-1251", "CP1251", 1},
    Mapping{"windows-1252", "CP1252", 1},
    Mapping{"windows-1253", "CP1253", 1},
    Mapping{"windows-1254", "CP1254", 1},
    Mapping{"windows-1255", "CP1255", 1},
    Mapping{"windows-1256", "CP1256", 1},
    Mapping{"windows-1257", "CP1257", 1},
    Mapping{"windows-1258", "CP1258", 1},
    Mapping{"x-mac-cyrillic", "MAC-CYRILLIC", 1},
    Mapping{"GBK", "GB18030", 1},  // the WHATWG GBK decoder is the gb18030 one
    Mapping{"gb18030", "GB18030", 1},
    Mapping{"Big5", "BIG5-HKSCS", 1},
    Mapping{"EUC-JP", "EUC-JP", 1},
    Mapping{"ISO-2022-JP", "ISO-2022-JP", 1},
    Mapping{"Shift_JIS", "CP932", 1},
    Mapping{"EUC-KR", "CP949", 1},
    Mapping{"UTF-16BE", "UTF-16BE", 2},
    Mapping{"UTF-16LE", "UTF-16LE", 2},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// windows-1252 leaves five bytes undefined that WHATWG decodes to the C1
// controls of the same number; iconv calls them invalid.
bool isUndefinedIn1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

void appendC1Control(std::string& out, unsigned char byte) {
  out += static_cast<char>(0xC2);
  out += static_cast<char>(byte);
}

}  // namespace

struct CharsetConverter::State {
  State(iconv_t handle, const Mapping& mapping) : handle(handle), mapping(mapping) {}
  ~State() { iconv_close(handle); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  iconv_t handle;
  const Mapping& mapping;
};

std::optional<CharsetConverter> CharsetConverter::open(std::string_view encodingName) {
  for (const Mapping& mapping : kMappings) {
    if (mapping.encoding != encodingName) continue;
    iconv_t handle = iconv_open("UTF-8", mapping.iconvName);
    if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    return CharsetConverter(std::make_unique<State>(handle, mapping));
  }
  return std::nullopt;
}

CharsetConverter::CharsetConverter(std::unique_ptr<State> state) : state_(std::move(state)) {}
CharsetConverter::CharsetConverter(CharsetConverter&&) noexcept = default;
CharsetConverter& CharsetConverter::operator=(CharsetConverter&&) noexcept = default;
CharsetConverter::~CharsetConverter() = default;

std::string CharsetConverter::toUtf8(std::string_view bytes) {
  iconv(state_->handle, nullptr, nullptr, nullptr, nullptr);  // initial state
  std::string out;
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write
  std::size_t inLeft = bytes.size();
  char chunk[4096];
  while (inLeft > 0) {
    char* target = chunk;
    std::size_t targetLeft = sizeof chunk;
    std::size_t result = iconv(state_->handle, &in, &inLeft, &target, &targetLeft);
    int code = errno;
    out.append(chunk, static_cast<std::size_t>(target - chunk));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (code == E2BIG) continue;  // the chunk is full: go on with a new one
    if (code == EINVAL) {         // the bytes end inside a sequence
      out += kReplacement;
      break;
    }
    // EILSEQ: an undecodable sequence.
    auto byte = static_cast<unsigned char>(*in);
    if (state_->mapping.encoding == "windows-1252" && isUndefinedIn1252(byte))
      appendC1Control(out, byte);
    else
      out += kReplacement;
    std::size_t skip = std::min(state_->mapping.unit, inLeft);
    in += skip;
    inLeft -= skip;
  }
  // Flush a stateful encoding's pending output (ISO-2022-JP).
  char* target = chunk;
  std::size_t targetLeft = sizeof chunk;
  iconv(state_->handle, nullptr, nullptr, &target, &targetLeft);
  out.append(chunk, static_cast<std::size_t>(target - chunk));
  return out;
}

std::optional<std::string> decodeFromConsoleCodePage(std::string_view) { return std::nullopt; }

}  // namespace tarnwick::platform
