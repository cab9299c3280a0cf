// What the bare start baselines need to serve the page's files from the asset
// table compiled in, as the host serves them: the key an address names and
// the content type of a key. Portable C++ only.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

// Only the types the page's files need: a module script is refused without a
// script type, a style sheet without text/css.
inline std::string_view contentTypeOf(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},  {".js", "text/javascript"}, {".css", "text/css"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},    {".woff2", "font/woff2"},
      {".woff", "font/woff"},  {".mp3", "audio/mpeg"},     {".txt", "text/plain"},
  };
  for (auto [suffix, type] : types)
    if (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix) return type;
  return "application/octet-stream";
}

// The key is the address's path below `origin`; the origin's root is the markup.
inline std::string keyOf(std::string_view uri, std::string_view origin) {
  std::string_view path = uri.substr(std::min(origin.size(), uri.size()));
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() || path == "/" ? "/index.html" : std::string(path);
}
