// Answers the web view's requests under the page origin from the AssetStore.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_store.h"

namespace tarnwick::assets {

struct PageResponse {
  int status = 200;
  std::string contentType;
  Bytes body;
};

class PageRequestHandler {
 public:
  explicit PageRequestHandler(const AssetStore& store) : store_(store) {}

  // The answer for a request URL (method, headers and body play no part), or
  // nothing when not even "/index.html" is stored.
  std::optional<PageResponse> handle(std::string_view url) const;

 private:
  const AssetStore& store_;
};

// The steps of request mapping, exposed for tests.
std::string requestPath(std::string_view url);      // the decoded path, "index.html" for the root
std::string assetKey(std::string_view path);         // "/"-joined key, ".." kept
std::string contentType(std::string_view path, const Bytes& body);
std::string contentTypeByExtension(std::string_view path);

}  // namespace tarnwick::assets
