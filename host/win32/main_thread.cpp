// Win32 side of the main-thread dispatcher. Win32 and portable C++ only.
#include "win32/main_thread.h"

#include <memory>

#include "platform/win32/system_error.h"

namespace tarnwick::win32 {
namespace {

constexpr UINT kRunTask = WM_APP + 1;  // lParam: an owned std::function<void()>*
constexpr const wchar_t* kWindowClass = L"TarnwickMainThread";

}  // namespace

Result<std::unique_ptr<MainThread>> MainThread::create() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("cannot register the main thread's window class: " + platform::win32::lastError().text);
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) return fail("cannot create the main thread's message window: " + platform::win32::lastError().text);
  return std::unique_ptr<MainThread>(new MainThread(window, GetCurrentThreadId()));
}

MainThread::~MainThread() { DestroyWindow(window_); }

void MainThread::post(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // A failed post (the window is gone, or the queue is full) drops the task
  // here rather than leaking it.
  if (PostMessageW(window_, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

LRESULT CALLBACK MainThread::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tarnwick::win32
