// The stand-in loader's connection to the Chromium driver (a Linux program
// listening on 127.0.0.1): JSON lines both ways over Winsock. Everything it
// hands over (events, replies, posted work) runs on the thread that connected
// it, in arrival order, through a message-only window of that thread, as
// WebView2 raises its events on the thread that created its environment.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnwick::stand_in {

class DriverLink {
 public:
  using Json = nlohmann::json;

  // Connects to the driver at "127.0.0.1:<port>"; null, with `error` set,
  // when it cannot be reached.
  static DriverLink* connect(const std::string& address, std::string& error);

  // Sends one operation, whole, whichever thread sends it.
  void send(const Json& operation);
  // Sends one operation and runs `onReply` with its result once it comes
  // (creating thread only).
  void call(Json operation, std::function<void(const Json&)> onReply);
  // Runs `work` later on the creating thread, after what has already arrived.
  void later(std::function<void()> work);
  // Receives each event of the driver from now on; the end of the
  // connection arrives as the event {"event": "closed"}.
  void onEvent(std::function<void(const Json&)> handler) { onEvent_ = std::move(handler); }

 private:
  DriverLink(SOCKET socket, HWND window) : socket_(socket), window_(window) {}
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void readUntilClosed();
  void take(const Json& message);
  void runNext();

  SOCKET socket_;
  std::mutex sendLock_;  // one line at a time on the socket
  HWND window_;  // message-only, of the creating thread
  std::mutex queueLock_;
  std::deque<std::function<void()>> queue_;  // guarded by queueLock_
  // Creating thread only:
  long long nextCall_ = 1;
  std::map<long long, std::function<void(const Json&)>> replies_;
  std::function<void(const Json&)> onEvent_;
};

}  // namespace tarnwick::stand_in
