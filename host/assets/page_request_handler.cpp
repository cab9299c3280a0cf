/*
 * Turns a request URL into a stored file and a content type. The URL is reduced to a decoded
 * relative path, and candidates built from it become keys that are tried in the store until one
 * yields a body. Apart from ".svg" paths, the type comes from the body's leading bytes where they
 * are recognised, otherwise from the extension of the requested path.
 */
#include "assets/page_request_handler.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "text/utf8.h"

namespace tarnwick::assets {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view raw) {
  std::string bytes;
  bytes.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An escape needs two characters after the percent sign; a cut or non-hex one stays as
    // written. "%41" gives 4 * 16 + 1 = 65, "A", while "%4" and "%zz" pass through.
    if (raw[i] == '%' && i + 2 < raw.size()) {
      int high = hexValue(raw[i + 1]), low = hexValue(raw[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += raw[i];
  }
  return bytes;
}

bool startsWith(const Bytes& body, std::string_view signature, std::size_t at = 0) {
  // The size test keeps the comparison inside the body; the cast lets bytes such as 0x89 match
  // where char is signed.
  return body.size() >= at + signature.size() &&
         std::equal(signature.begin(), signature.end(), body.begin() + at,
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

// Markup: after white space, a known opening (any letter case) followed by a
// blank or ">".
bool looksLikeMarkup(const Bytes& body) {
  std::size_t at = 0;
  while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\n' || body[at] == '\r' ||
                              body[at] == '\f'))
    ++at;
  static constexpr std::array<std::string_view, 17> openings = {
      "<!doctype html", "<html", "<head",  "<script", "<iframe", "<h1", "<div",   "<font", "<table",
      "<a",             "<style", "<title", "<b",     "<body",   "<br", "<p",     "<!--"};
  for (std::string_view opening : openings) {
    // The byte after the opening must exist, as it tells "<b" from "<br": for "<br>" the entry
    // "<b" sees "r" and fails, then "<br" sees ">".
    if (body.size() < at + opening.size() + 1) continue;
    bool same = std::equal(opening.begin(), opening.end(), body.begin() + at, [](char o, std::uint8_t b) {
      return o == std::tolower(static_cast<unsigned char>(b));
    });
    std::uint8_t after = body[at + opening.size()];
    if (same && (after == ' ' || after == '>')) return true;
  }
  return false;
}

std::optional<std::string> contentTypeBySignature(const Bytes& body) {
  if (startsWith(body, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (startsWith(body, "ID3")) return "audio/mpeg";
  // Eleven set bits start an MPEG audio frame. A JPEG's FF D8 does not match, as D8 & E0 is C0, so
  // it reaches its own test below.
  if (body.size() >= 2 && body[0] == 0xFF && (body[1] & 0xE0) == 0xE0) return "audio/mpeg";
  if (startsWith(body, "wOFF") || startsWith(body, "wOF2")) return "application/font-woff";
  if (startsWith(body, "GIF87a") || startsWith(body, "GIF89a")) return "image/gif";
  if (startsWith(body, "\xFF\xD8\xFF")) return "image/jpeg";
  if (looksLikeMarkup(body)) return "text/html";
  return std::nullopt;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string requestPath(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    auto pathStart = url.find('/', scheme + 3);
    url = pathStart == std::string_view::npos ? std::string_view{} : url.substr(pathStart);
  }
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string path = text::decodeUtf8Lossy(percentDecode(url));
  if (path.empty()) return "index.html";
  return path.substr(1);
}

// Empty and "." parts vanish, so "a//./b\c" becomes "/a/b/c"; ".." is kept as a plain name and not
// resolved.
std::string assetKey(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string contentTypeByExtension(std::string_view path) {
  auto dot = path.rfind('.');
  // Without a dot the whole path is taken as the extension. Matching is case-sensitive, and
  // whatever the table lacks is text/html.
  std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"html", "text/html"},
      {"svg", "image/svg+xml"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
      {"ico", "image/vnd.microsoft.icon"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"bin", "application/octet-stream"},
  };
  for (auto [known, type] : table)
    if (known == extension) return std::string(type);
  return "text/html";
}

std::string contentType(std::string_view path, const Bytes& body) {
  // Decided before sniffing, because an SVG that opens with "<!-- " would be taken for text/html.
  if (endsWith(path, ".svg")) return contentTypeByExtension(path);
  auto sniffed = contentTypeBySignature(body);
  if (!sniffed || *sniffed == "text/plain") return contentTypeByExtension(path);
  return *sniffed;
}

std::optional<PageResponse> PageRequestHandler::handle(std::string_view url) const {
  std::string path = requestPath(url);
  // For "about" the keys tried are "/about", "/about.html", "/about/index.html" and "/index.html".
  // A stored file that fails to decompress counts as absent, and an unknown path gets the index
  // page with status 200.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (auto body = store_.lookup(assetKey(candidate))) {
      PageResponse response;
      response.contentType = contentType(path, *body);
      response.body = std::move(*body);
      return response;
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick::assets
