// Win32 error codes as the host's error texts, and the owning handle type of
// the Win32 platform files. Win32 and portable C++ may live here.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "result.h"

namespace tarnwick::platform::win32 {

// The system's message for the code, in the user's language and without its
// line break, then " (os error N)": "Access is denied. (os error 5)".
std::string systemText(DWORD code);

// systemText of GetLastError(), as an Error.
Error lastError();
Error systemError(DWORD code);

// A kernel handle that is closed when it goes out of scope.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  // Both "no handle" values of the API: null and INVALID_HANDLE_VALUE.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle = nullptr) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace tarnwick::platform::win32
