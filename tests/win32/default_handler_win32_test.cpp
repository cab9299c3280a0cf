// The shell's "open" verb, seen through a stand-in for ShellExecuteW: no
// program is started.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/default_handler_win32.h"
#include "platform/win32/system_error.h"

namespace tarnwick::platform::win32 {
namespace {

// What the stand-in was called with, and what it answers.
struct ShellCall {
  bool ownerIsNull = false;
  std::wstring verb, file;
  bool parametersAreNull = false, folderIsNull = false;
  INT show = -1;
};
std::optional<ShellCall> lastCall;
// ShellExecuteW answers with a number carried in an HINSTANCE: above 32 is success, anything else
// an error code.
INT_PTR answer = 42;

// Keeps ShellExecuteW's signature and calling convention so that it can be passed in its place.
// The texts are copied, so that the tests can read them after the call, and a null text becomes
// "(null)", as a std::wstring cannot be built from a null pointer.
HINSTANCE WINAPI recordingShellExecute(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                                       INT show) {
  lastCall = ShellCall{window == nullptr, verb ? verb : L"(null)", file ? file : L"(null)", parameters == nullptr,
                       folder == nullptr, show};
  return reinterpret_cast<HINSTANCE>(answer);
}

class ShellOpenTest : public ::testing::Test {
 protected:
  // Both globals outlive a test; without this, the answers set in one test would reach the next.
  void SetUp() override {
    lastCall.reset();
    answer = 42;
  }
};

// The two bytes C3 A9 must arrive as the one UTF-16 unit 00E9, while the space and the question
// mark stay unescaped.
TEST_F(ShellOpenTest, TheAddressGoesToTheOpenVerbAsItIs) {
  auto opened = shellOpen("https://example.com/caf\xC3\xA9?q=a b", recordingShellExecute);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(lastCall);
  EXPECT_TRUE(lastCall->ownerIsNull);
  EXPECT_EQ(lastCall->verb, L"open");
  EXPECT_EQ(lastCall->file, L"https://example.com/caf\u00E9?q=a b");
  EXPECT_TRUE(lastCall->parametersAreNull);
  EXPECT_TRUE(lastCall->folderIsNull);
  EXPECT_EQ(lastCall->show, SW_SHOWNORMAL);
}

TEST_F(ShellOpenTest, RefusalsCarryTheSystemsText) {
  struct Case {
    INT_PTR answer;
    DWORD code;
  };
  // Two shell codes share ERROR_NO_ASSOCIATION, so the mapping is not one to one.
  const Case cases[] = {
      {0, ERROR_NOT_ENOUGH_MEMORY},
      {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
      {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
      {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
      {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
      {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    auto opened = shellOpen("mailto:someone@example.com", recordingShellExecute);
    ASSERT_FALSE(opened) << c.answer;
    EXPECT_EQ(opened.error(), "the shell did not open it: " + systemText(c.code)) << c.answer;
  }
  answer = 33;  // the first value that means success
  EXPECT_TRUE(shellOpen("mailto:someone@example.com", recordingShellExecute));
}

// The byte FF occurs in no UTF-8 text. The empty lastCall shows that the conversion fails before
// the shell is called.
TEST_F(ShellOpenTest, TextThatIsNotUtf8IsNotHandedOn) {
  auto opened = shellOpen("https://example.com/\xFF", recordingShellExecute);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("the address is not UTF-8: ")) << opened.error();
  EXPECT_FALSE(lastCall);
}

}  // namespace
}  // namespace tarnwick::platform::win32
