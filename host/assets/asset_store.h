// The page's files, compiled into the executable as Brotli streams and keyed
// by root-relative path ("/index.html"). Read-only; every lookup decompresses
// afresh into a buffer the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarnwick::assets {

struct StoredAsset {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
  std::size_t size;  // decompressed size, a hint for the buffer
};

using Bytes = std::vector<std::uint8_t>;

class AssetStore {
 public:
  explicit AssetStore(std::span<const StoredAsset> entries) : entries_(entries) {}

  // The store generated from the page's distribution folder at build time.
  static const AssetStore& embedded();

  // The file's bytes, or nothing when the key is absent or its stream does not
  // decompress cleanly. Keys compare exactly.
  std::optional<Bytes> lookup(std::string_view key) const;

  std::span<const StoredAsset> entries() const { return entries_; }

 private:
  std::span<const StoredAsset> entries_;
};

// Decompresses one whole Brotli stream; nothing when it is damaged or has
// bytes after its end.
std::optional<Bytes> decompressBrotli(std::span<const std::uint8_t> compressed, std::size_t sizeHint);

}  // namespace tarnwick::assets
