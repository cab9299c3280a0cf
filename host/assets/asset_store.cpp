/*
 * Unpacks stored Brotli streams on request: a lookup finds the entry by its key and passes its
 * stream and recorded size to the decompressor, which returns the complete content or nothing.
 */
#include "assets/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace tarnwick::assets {

std::optional<Bytes> decompressBrotli(std::span<const std::uint8_t> compressed, std::size_t sizeHint) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  // The hint is only a first guess that doubles when full: hint 0 and 200 bytes of output go 64,
  // 128, 256, then trim to 200. The floor of 64 matters, since doubling zero would never make
  // room.
  Bytes out(std::max<std::size_t>(sizeHint, 64));
  std::size_t availableIn = compressed.size();
  const std::uint8_t* nextIn = compressed.data();
  std::size_t produced = 0;
  for (;;) {
    // Worked out afresh each round, because the resize below may move the buffer.
    std::size_t availableOut = out.size() - produced;
    std::uint8_t* nextOut = out.data() + produced;
    auto state = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    produced = out.size() - availableOut;
    switch (state) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (availableIn != 0) return std::nullopt;  // bytes after the stream's end
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      default:  // an error, or a stream cut short
        return std::nullopt;
    }
  }
}

std::optional<Bytes> AssetStore::lookup(std::string_view key) const {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const StoredAsset& e) { return e.key == key; });
  if (found == entries_.end()) return std::nullopt;
  return decompressBrotli(found->compressed, found->size);
}

}  // namespace tarnwick::assets
