/*
 * Checks how a page URL becomes a stored file, its bytes and its content type. The table test
 * sends whole URLs through PageRequestHandler and compares the answer with the embedded store,
 * while smaller tests pin the steps on their own: requestPath for decoding, assetKey for
 * normalising and contentType for choosing a type. The last test builds a store from altered
 * copies of an embedded file to see which streams the lookup turns down. The embedded assets must
 * therefore include the files named here, hashes in their names included.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/asset_store.h"
#include "assets/page_request_handler.h"

namespace tarnwick::assets {
namespace {

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct RequestCase {
  const char* url;
  const char* servedKey;  // the stored file whose bytes must come back
  const char* contentType;
};

class PageRequests : public testing::TestWithParam<RequestCase> {};

TEST_P(PageRequests, MapToTheExpectedAssetAndType) {
  const auto& store = AssetStore::embedded();
  PageRequestHandler handler(store);
  auto response = handler.handle(GetParam().url);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->contentType, GetParam().contentType);
  // The body is compared with the store's own copy, so the table needs no file contents. The
  // ASSERT stops a row whose key is not stored before the result is dereferenced.
  auto expected = store.lookup(GetParam().servedKey);
  ASSERT_TRUE(expected) << GetParam().servedKey;
  EXPECT_TRUE(response->body == *expected);
}

// The hash is part of the key, so a rebuilt logo with a new name needs a change here and in the
// URLs below.
constexpr const char* kLogo = "/assets/logo-530c534d.png";

// A path with no stored file is answered with the index page and status 200, not with an error:
// `/missing.txt` comes back as text/html despite its extension. Lookup minds case, so the
// upper-case logo URL gets the index page too. `%2F`, a backslash, a doubled slash and `/./` all
// lead to the logo. The `..` row would pass whether `..` is resolved or falls back; the AssetKey
// test settles that it is kept.
INSTANTIATE_TEST_SUITE_P(
    Mapping, PageRequests,
    testing::Values(
        RequestCase{"tarnwick://localhost", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/index.html", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/index", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/assets/", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/missing.txt", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/assets/logo-530c534d.png?v=1#top", kLogo, "image/png"},
        RequestCase{"tarnwick://localhost/ASSETS/LOGO-530C534D.PNG", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/assets%2Flogo-530c534d.png", kLogo, "image/png"},
        RequestCase{"tarnwick://localhost/assets\\logo-530c534d.png", kLogo, "image/png"},
        RequestCase{"tarnwick://localhost//assets/./logo-530c534d.png", kLogo, "image/png"},
        RequestCase{"tarnwick://localhost/assets/../index.html", "/index.html", "text/html"},
        RequestCase{"tarnwick://localhost/assets/BebasNeue-Regular-e6fc7d7f.svg",
                    "/assets/BebasNeue-Regular-e6fc7d7f.svg", "image/svg+xml"},
        RequestCase{"tarnwick://localhost/assets/BebasNeue-Regular-0e43f1f4.woff2",
                    "/assets/BebasNeue-Regular-0e43f1f4.woff2", "application/font-woff"},
        RequestCase{"tarnwick://localhost/assets/index-ed99069e.js", "/assets/index-ed99069e.js", "text/javascript"},
        RequestCase{"tarnwick://localhost/assets/index-3e2bbf29.css", "/assets/index-3e2bbf29.css", "text/css"},
        RequestCase{"tarnwick://localhost/sound/start.mp3", "/sound/start.mp3", "audio/mpeg"},
        RequestCase{"tarnwick://localhost/sound/start.mp%33", "/sound/start.mp3", "audio/mpeg"},
        RequestCase{"tarnwick://localhost/src/scripts/x.txt", "/src/scripts/x.txt", "text/plain"},
        RequestCase{"tarnwick://localhost/plume.svg", "/plume.svg", "image/svg+xml"}));

// `+` stays a plus sign, as this is a path and not form data. The byte 0xFF cannot occur in UTF-8,
// so `%FF` becomes U+FFFD, the bytes EF BF BD. Malformed escapes such as `%zz` and a cut-off `%4`
// stay as written.
TEST(RequestPath, DecodesPercentEscapesAndReplacesBadUtf8) {
  EXPECT_EQ(requestPath("tarnwick://localhost/a%20b+c"), "a b+c");
  EXPECT_EQ(requestPath("tarnwick://localhost/a%20"), "a ");  // an escape at the very end
  EXPECT_EQ(requestPath("tarnwick://localhost/%FFx"), "\xEF\xBF\xBDx");
  EXPECT_EQ(requestPath("tarnwick://localhost/%zz%4"), "%zz%4");
  EXPECT_EQ(requestPath("tarnwick://localhost/a//"), "a/");  // one trailing slash only
}

// The key gets one leading slash whether or not the input had one. In `a\.\b//c` the backslashes
// count as separators, then the `.` and the empty part drop out, leaving `/a/b/c`.
TEST(AssetKey, KeepsDotDotAndDropsEmptyAndDotParts) {
  EXPECT_EQ(assetKey("a/../b"), "/a/../b");
  EXPECT_EQ(assetKey("a\\.\\b//c"), "/a/b/c");
  EXPECT_EQ(assetKey("index.html"), "/index.html");
}

// The body's first bytes outrank the extension: `x.js` holding a div is text/html and `x.css`
// starting with ID3 is audio/mpeg. An svg extension wins over an html body. Without a signature
// the extension decides, and an unknown one, such as `b/c` from `a.b/c`, gives text/html.
TEST(ContentType, SignatureDecidesUnlessSvgOrPlain) {
  auto bytes = [](std::string s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    const char* path;
    std::string body;
    const char* type;
  } cases[] = {
      {"x.txt", "  <!DOCTYPE html><p>", "text/html"},
      {"x.txt", "<P>hello", "text/html"},
      {"x.txt", "<Paragraph", "text/plain"},  // "<p" must be followed by a blank or ">"
      {"x.txt", "plain words", "text/plain"},
      {"x.js", "<div class=a>", "text/html"},
      {"x.svg", "<html >", "image/svg+xml"},
      {"x", "\xFF\xFB\x90\x00", "audio/mpeg"},
      {"x.css", "ID3\x04", "audio/mpeg"},
      {"x.bin", "wOFF", "application/font-woff"},
      {"noextension", "just text", "text/html"},
      {"a.b/c", "data", "text/html"},  // the extension is what follows the last "."
  };
  for (const auto& c : cases) EXPECT_EQ(contentType(c.path, bytes(c.body)), c.type) << c.path << " " << c.body;
}

TEST(AssetStore, DamagedOrTruncatedStreamsCountAsMissing) {
  const auto& embedded = AssetStore::embedded();
  const StoredAsset* index = nullptr;
  for (const auto& entry : embedded.entries())
    if (entry.key == "/index.html") index = &entry;
  ASSERT_NE(index, nullptr);

  // One copy lacks the last byte and the other has one byte too many, so the lookup must find the
  // stream's end exactly where the data ends.
  std::vector<std::uint8_t> cut(index->compressed.begin(), index->compressed.end() - 1);
  std::vector<std::uint8_t> trailing(index->compressed.begin(), index->compressed.end());
  trailing.push_back(0);
  std::vector<std::uint8_t> garbage(40, 0x5A);
  // `/cut` and `/trailing` keep the true size, so their failure comes from the stream itself and
  // not from a wrong size.
  const StoredAsset entries[] = {{"/cut", cut, index->size}, {"/trailing", trailing, index->size},
                                 {"/garbage", garbage, 10}, {"/whole", index->compressed, 1}};
  AssetStore store(entries);
  EXPECT_FALSE(store.lookup("/cut"));
  EXPECT_FALSE(store.lookup("/trailing"));
  EXPECT_FALSE(store.lookup("/garbage"));
  auto whole = store.lookup("/whole");  // a small size hint only costs a regrowth
  ASSERT_TRUE(whole);
  EXPECT_NE(text(*whole).find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_FALSE(store.lookup("/absent"));
}

}  // namespace
}  // namespace tarnwick::assets
