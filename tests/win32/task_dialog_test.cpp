// Task dialogs shown for real, answered by keys sent to the box as the user
// would press them. They need a display (Xvfb under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <future>

#include "platform/win32/task_dialog_presenter.h"
#include "platform/win32/wide_text.h"
#include "system_text.h"

namespace tarnwick::platform::win32 {
namespace {

using services::dialog::DialogButton;
using services::dialog::DialogIcon;
using services::dialog::DialogKind;
using services::dialog::DialogOutcome;
using services::dialog::DialogRequest;

DialogRequest request(const std::string& title, std::vector<DialogButton> buttons) {
  return DialogRequest{DialogKind::ask, title, "All other applications will be closed.\n\nContinue?",
                       DialogIcon::warning, std::move(buttons), 0};
}

DialogRequest customYesNo(const std::string& title) {
  return request(title, {DialogButton::custom("Yes"), DialogButton::custom("No")});
}

// The box's window once it is shown: a visible top-level window of this
// process with the title.
HWND findBox(const std::wstring& title) {
  HWND candidate = nullptr;
  while ((candidate = ::FindWindowExW(nullptr, candidate, nullptr, title.c_str())) != nullptr) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(candidate, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(candidate)) return candidate;
  }
  return nullptr;
}

// A key pressed and let go in the box, delivered to its focused control as
// the keyboard delivers it: through the box's own message loop.
void pressKey(HWND box, UINT key, bool alt) {
  DWORD thread = ::GetWindowThreadProcessId(box, nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = ::GetGUIThreadInfo(thread, &info) && info.hwndFocus ? info.hwndFocus : box;
  const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
  const LPARAM context = alt ? (1 << 29) : 0;  // the Alt key is held
  const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageW(target, down, key, 1 | scan | context);
  ::PostMessageW(target, up, key, 1 | scan | context | (1 << 30) | (1u << 31));
}

class TaskDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t display[256];
    if (testing::runsUnderWine() && ::GetEnvironmentVariableW(L"DISPLAY", display, 256) == 0)
      GTEST_SKIP() << "no display: Wine shows no window without one (run under Xvfb)";
  }

  // Shows the box on a worker, as the Dialog module does, presses `key`
  // and answers how the box ended.
  DialogOutcome showAndPress(const DialogRequest& box, UINT key, bool alt, HWND owner = nullptr) {
    TaskDialogPresenter presenter([owner] { return owner; });
    auto outcome = std::async(std::launch::async, [&] { return presenter.show(box); });
    HWND window = nullptr;
    const std::wstring title = *wideFromUtf8(box.title);
    // The owner's thread keeps its messages flowing while the box is open.
    for (int attempt = 0; attempt < 400 && window == nullptr; ++attempt) {
      pump();
      window = findBox(title);
      if (window == nullptr) ::Sleep(50);
    }
    if (window == nullptr) {
      ADD_FAILURE() << "the box did not open";
      return outcome.get();
    }
    if (owner) {
      EXPECT_FALSE(::IsWindowEnabled(owner)) << "the owner is disabled while the box is open";
    }
    pressKey(window, key, alt);
    // A key that the box ignores fails the test rather than hanging it.
    for (int waited = 0; outcome.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++waited) {
      pump();
      if (waited == 1000) {
        ADD_FAILURE() << "the box is still open after the key";
        ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    }
    return outcome.get();
  }

  static void pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
};

TEST_F(TaskDialogTest, ReturnPressesTheFirstCustomButton) {
  auto outcome = showAndPress(customYesNo("Tarnwick return"), VK_RETURN, false);
  EXPECT_EQ(outcome.ending, DialogOutcome::Ending::pressed);
  EXPECT_EQ(outcome.button, 0u);
}

TEST_F(TaskDialogTest, AltF4DismissesTheBox) {
  auto outcome = showAndPress(customYesNo("Tarnwick alt f4"), VK_F4, true);
  EXPECT_EQ(outcome.ending, DialogOutcome::Ending::dismissed);
}

TEST_F(TaskDialogTest, SystemButtonsAnswerWithTheirRole) {
  auto yesNo = request("Tarnwick yes no", {DialogButton::system(DialogButton::Role::yes),
                                           DialogButton::system(DialogButton::Role::no)});
  auto outcome = showAndPress(yesNo, VK_RETURN, false);
  EXPECT_EQ(outcome.ending, DialogOutcome::Ending::pressed);
  EXPECT_EQ(outcome.button, 0u);  // Yes, the first, is the default

  auto okCancel = request("Tarnwick ok cancel", {DialogButton::system(DialogButton::Role::ok),
                                                 DialogButton::system(DialogButton::Role::cancel)});
  outcome = showAndPress(okCancel, VK_ESCAPE, false);
  EXPECT_EQ(outcome.ending, DialogOutcome::Ending::pressed);
  EXPECT_EQ(outcome.button, 1u);  // Cancel
}

TEST_F(TaskDialogTest, EscapeDismissesABoxWithoutACancelButton) {
  if (testing::runsUnderWine())
    GTEST_SKIP() << "Wine's task dialog ignores Escape when it shows no Cancel button";
  auto outcome = showAndPress(customYesNo("Tarnwick escape"), VK_ESCAPE, false);
  EXPECT_EQ(outcome.ending, DialogOutcome::Ending::dismissed);
}

TEST_F(TaskDialogTest, TheOwnerIsDisabledWhileTheBoxIsOpen) {
  HWND owner = ::CreateWindowExW(0, L"STATIC", L"Tarnwick owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  auto outcome = showAndPress(customYesNo("Tarnwick owned"), VK_RETURN, false, owner);
  EXPECT_EQ(outcome.ending, DialogOutcome::Ending::pressed);
  EXPECT_TRUE(::IsWindowEnabled(owner)) << "enabled again once the box has closed";
  ::DestroyWindow(owner);
}

TEST_F(TaskDialogTest, ABoxWithoutButtonsIsNotShown) {
  TaskDialogPresenter presenter(nullptr);
  EXPECT_EQ(presenter.show(request("Tarnwick none", {})).ending, DialogOutcome::Ending::notShown);
}

}  // namespace
}  // namespace tarnwick::platform::win32
