// How the Win32 removals wait out an entry that is busy for a moment. Win32
// and portable C++ may live here.
#pragma once

#include <windows.h>

#include <chrono>
#include <thread>

namespace tarnwick::platform::win32 {

// How many times a removal step is tried in all.
constexpr int kRemovalAttempts = 5;

// Whether a removal step may succeed when tried again: the entry is in use,
// already waiting for deletion (which Windows reports as access denied), or a
// folder not yet empty. Another process may still be letting go of it, or a
// deletion below it may not have completed.
inline bool mayPassOnRetry(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_DELETE_PENDING || code == ERROR_DIR_NOT_EMPTY;
}

// Runs `step`, which answers a Win32 code (ERROR_SUCCESS when done), again
// while its failure may pass, kRemovalAttempts times at most, pausing a
// little longer each time; answers the last code.
template <class Step>
DWORD removeRetrying(const Step& step) {
  for (int attempt = 1;; ++attempt) {
    const DWORD code = step();
    if (code == ERROR_SUCCESS || !mayPassOnRetry(code) || attempt == kRemovalAttempts) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
}

}  // namespace tarnwick::platform::win32
