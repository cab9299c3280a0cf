// What the WebView2 runtime refuses, refused the same way by the stand-in
// and reported, so that a test fails on it where a user would meet a fault:
//   wrong-thread <method>     a call from another thread than the one that
//                             created the environment (RPC_E_WRONG_THREAD)
//   re-entered <handler>      a message pumped while one of the host's
//                             handlers runs, which the runtime does not support
//   not-implemented <method>  a call of a method that the stand-in does not
//                             carry out (E_NOTIMPL, where the runtime acts)
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tarnwick::stand_in {

// Where refusals go from now on: the record or the driver. Any thread.
void reportRefusalsTo(std::function<void(const std::string&)> report);

// The environment is being created on the calling thread: every object of
// the stand-in belongs to that thread from now on, and messages pumped
// there while a handler runs are reported.
void claimUiThread();

// True on the environment's thread; otherwise reports "wrong-thread
// <method>", and the method answers RPC_E_WRONG_THREAD.
bool onUiThread(const char* method);

// Refuses a method that the stand-in does not carry out.
HRESULT notImplemented(const char* interfaceName, const char* method);

// While one lives, one of the host's handlers runs on the environment's
// thread (an event's or a completion's).
class InHandler {
 public:
  explicit InHandler(const char* handler);
  ~InHandler();
  InHandler(const InHandler&) = delete;
  InHandler& operator=(const InHandler&) = delete;

 private:
  const char* outer_;
};

}  // namespace tarnwick::stand_in

// The first line of every method of the stand-in's objects.
#define STAND_IN_UI_THREAD_ONLY() \
  if (!::tarnwick::stand_in::onUiThread(__func__)) return RPC_E_WRONG_THREAD
