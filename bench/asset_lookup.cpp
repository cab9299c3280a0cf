// AssetStore lookups (a whole Brotli stream decompressed per lookup) against
// a plain copy of the same decompressed bytes.
//   asset_lookup [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/asset_store.h"

using tarnwick::assets::AssetStore;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const auto& store = AssetStore::embedded();
  for (const char* key : {"/assets/index-ed99069e.js", "/sound/start.mp3"}) {
    // This untimed lookup proves the key exists, so the timed loop can dereference its results
    // unchecked, and it supplies the source bytes for the copy loop.
    auto bytes = store.lookup(key);
    if (!bytes) return 1;
    using clock = std::chrono::steady_clock;
    auto started = clock::now();
    std::size_t sink = 0;
    // Adding up the sizes gives each result a use, so the optimiser has less room to drop the
    // work.
    for (int i = 0; i < runs; ++i) sink += store.lookup(key)->size();
    std::chrono::duration<double, std::micro> lookup = clock::now() - started;
    started = clock::now();
    for (int i = 0; i < runs; ++i) {
      // Allocated and zero-filled anew on every pass, so the copy figure includes both costs as
      // well as the memcpy.
      std::vector<std::uint8_t> copy(bytes->size());
      std::memcpy(copy.data(), bytes->data(), bytes->size());
      sink += copy[copy.size() / 2];
    }
    std::chrono::duration<double, std::micro> copy = clock::now() - started;
    // Printing the sink's parity makes both loops' results observable.
    std::printf("%s lookup us %f copy us %f (%zu)\n", key, lookup.count() / runs, copy.count() / runs, sink % 2);
  }
  return 0;
}
