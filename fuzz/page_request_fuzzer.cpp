// Request URLs against the real embedded store. Every request under the page
// origin is answered with status 200 from the store: the body of the first
// stored candidate (the path, the path with ".html", the path's
// "/index.html", then "/index.html"), with one of the known content types.
// Keys made from any text are well formed: a leading "/", no empty, "." or
// backslash parts, and making a key of a key changes nothing.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "assets/asset_store.h"
#include "assets/page_request_handler.h"
#include "fuzz_check.h"
#include "text/utf8.h"

namespace {

using namespace tarnwick::assets;

bool wellFormedKey(std::string_view key) {
  if (key.empty() || key.front() != '/') return false;
  if (key == "/") return true;
  if (key.back() == '/' || key.find('\\') != std::string_view::npos) return false;
  for (std::size_t start = 1; start <= key.size();) {
    std::size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view part = key.substr(start, end - start);
    if (part.empty() || part == ".") return false;
    start = end + 1;
  }
  return true;
}

bool stored(const AssetStore& store, std::string_view key) {
  for (const StoredAsset& entry : store.entries())
    if (entry.key == key) return true;
  return false;
}

const std::set<std::string> kContentTypes = {
    "text/javascript", "text/css",      "text/html",        "image/svg+xml",         "application/json",
    "application/ld+json", "text/csv",  "text/plain",       "image/vnd.microsoft.icon", "video/mp4",
    "application/rtf", "application/octet-stream", "image/png", "audio/mpeg",         "application/font-woff",
    "image/gif",       "image/jpeg"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every stored file can be asked for by its own path.
  for (const StoredAsset& entry : AssetStore::embedded().entries()) {
    FUZZ_CHECK(wellFormedKey(entry.key));
    FUZZ_CHECK(assetKey(entry.key.substr(1)) == entry.key);
  }
  FUZZ_CHECK(stored(AssetStore::embedded(), "/index.html"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  (void)requestPath(raw);  // any text at all is safe
  // What the web view hands over: an address with a scheme, or at least a
  // path from the root; other text is taken as a path under the origin.
  const std::string_view head = raw.substr(0, raw.find_first_of("?#"));
  const std::string input = head.find("://") != std::string_view::npos || head.starts_with("/")
                                ? std::string(raw)
                                : "tarnwick://localhost/" + std::string(raw);

  const std::string key = assetKey(raw);
  FUZZ_CHECK(wellFormedKey(key));
  FUZZ_CHECK(assetKey(key) == key);

  const std::string path = requestPath(input);
  FUZZ_CHECK(!tarnwick::text::findUtf8Fault(path));
  FUZZ_CHECK(kContentTypes.count(contentTypeByExtension(path)) == 1);

  static const AssetStore& store = AssetStore::embedded();
  static const PageRequestHandler handler(store);
  auto response = handler.handle(input);
  FUZZ_CHECK(response.has_value());
  FUZZ_CHECK(response->status == 200);
  FUZZ_CHECK(kContentTypes.count(response->contentType) == 1);
  FUZZ_CHECK(response->contentType == contentType(path, response->body));

  std::string served;
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (stored(store, assetKey(candidate))) {
      served = assetKey(candidate);
      break;
    }
  }
  FUZZ_CHECK(!served.empty());
  auto expected = store.lookup(served);
  FUZZ_CHECK(expected.has_value());
  FUZZ_CHECK(*expected == response->body);
  return 0;
}
