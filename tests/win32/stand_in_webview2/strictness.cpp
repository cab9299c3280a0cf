// Win32 and portable C++ only.
#include "strictness.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tarnwick::stand_in {
namespace {

std::mutex reporterLock;
std::function<void(const std::string&)> reporter;  // guarded by reporterLock
std::atomic<DWORD> uiThread = 0;
// The environment's thread only:
const char* runningHandler = nullptr;
bool reentryReported = false;

void report(const std::string& refusal) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(reporterLock);
    sink = reporter;
  }
  if (sink)
    sink(refusal);
  else
    std::fprintf(stderr, "stand-in WebView2 loader: %s\n", refusal.c_str());
}

// Called as GetMessage or PeekMessage hands a message over on the
// environment's thread.
LRESULT CALLBACK messageTaken(int code, WPARAM removal, LPARAM message) {
  if (code == HC_ACTION && removal == PM_REMOVE && runningHandler && !reentryReported) {
    reentryReported = true;  // once per handler: a loop would report every message
    report(std::string("re-entered ") + runningHandler);
  }
  return CallNextHookEx(nullptr, code, removal, message);
}

}  // namespace

void reportRefusalsTo(std::function<void(const std::string&)> report) {
  std::lock_guard lock(reporterLock);
  reporter = std::move(report);
}

void claimUiThread() {
  static HHOOK hook = nullptr;  // for the life of the process, as the thread's
  uiThread = GetCurrentThreadId();
  if (!hook) hook = SetWindowsHookExW(WH_GETMESSAGE, messageTaken, nullptr, GetCurrentThreadId());
}

bool onUiThread(const char* method) {
  const DWORD owner = uiThread.load();
  if (owner == 0 || owner == GetCurrentThreadId()) return true;
  report(std::string("wrong-thread ") + method);
  return false;
}

HRESULT notImplemented(const char* interfaceName, const char* method) {
  const std::string name = std::string(interfaceName) + "::" + method;
  if (!onUiThread(name.c_str())) return RPC_E_WRONG_THREAD;
  report("not-implemented " + name);
  return E_NOTIMPL;
}

InHandler::InHandler(const char* handler) : outer_(runningHandler) {
  runningHandler = handler;
  reentryReported = false;
}

InHandler::~InHandler() { runningHandler = outer_; }

}  // namespace tarnwick::stand_in
