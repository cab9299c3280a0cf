// The WebView2 SDK as the Windows build uses it: its headers compile with
// MinGW-w64, its interface identifiers have one definition however many
// files include them, and the x64 loader beside the program loads and
// answers. No WebView2 runtime is needed (none is installed under Wine).
#include <windows.h>

#include <WebView2.h>
#include <gtest/gtest.h>

namespace tarnwick::win32 {

// Defined in webview2_second_unit.cpp, which includes WebView2.h as well.
const IID* environmentIidOfSecondUnit();

namespace {

TEST(WebView2Sdk, InterfaceIdentifiersHaveOneDefinition) {
  EXPECT_EQ(&IID_ICoreWebView2Environment, environmentIidOfSecondUnit());
  EXPECT_FALSE(IsEqualIID(IID_ICoreWebView2Environment, IID_ICoreWebView2Controller));
}

TEST(WebView2Sdk, TheLoaderComparesVersionsPartByPart) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
    int sign;
  };
  const Case cases[] = {
      {L"1.0.9.0", L"1.0.10.0", -1},  // numbers, not texts
      {L"120.0.1.0", L"99.0.0.0", 1},
      {L"120.0.2210.91", L"120.0.2210.91", 0},
  };
  for (const Case& c : cases) {
    int result = 7;
    ASSERT_EQ(CompareBrowserVersions(c.first, c.second, &result), S_OK);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
  int result = 0;
  EXPECT_EQ(CompareBrowserVersions(L"not a version", L"1.0.0.0", &result), E_INVALIDARG);
}

TEST(WebView2Sdk, AFolderWithoutARuntimeYieldsNoVersion) {
  LPWSTR version = nullptr;
  const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(L"C:\\tarnwick-no-runtime-here", &version);
  EXPECT_EQ(found, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(version, nullptr);
}

}  // namespace
}  // namespace tarnwick::win32
