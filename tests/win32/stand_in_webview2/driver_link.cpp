// Winsock, Win32 and portable C++ only.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "driver_link.h"

#include <thread>

namespace tarnwick::stand_in {
namespace {

// Carries JSON lines between the driver's socket and the thread that called connect. A detached
// reader thread cuts the received bytes into lines and queues one piece of work for each; a posted
// window message then has the creating thread take one item and run it. Outgoing lines skip the
// queue and go straight to the socket under a lock. The creating thread must pump messages, or no
// reply or event is delivered.
constexpr UINT kWorkArrived = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"TarnwickStandInDriverLink";

// Looks the module up by an address inside it, so the handle is that of the module holding this
// code, not necessarily the executable. The reference count stays as it was, so nothing is to be
// freed.
HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

// Must run before any other Winsock call, such as closesocket, can replace the last error.
std::string socketError(const char* what) { return std::string(what) + " (Winsock error " + std::to_string(WSAGetLastError()) + ")"; }

}  // namespace

DriverLink* DriverLink::connect(const std::string& address, std::string& error) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) {
    error = "the driver's address is not <host>:<port>: " + address;
    return nullptr;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    error = "cannot start Winsock";
    return nullptr;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(std::stoi(address.substr(colon + 1))));
  if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr) != 1) {
    error = "the driver's host is not an IPv4 address: " + address;
    return nullptr;
  }
  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    error = socketError("cannot make a socket");
    return nullptr;
  }
  if (::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    error = socketError(("cannot reach the Chromium driver at " + address).c_str());
    closesocket(socket);
    return nullptr;
  }
  // Short lines go out at once instead of waiting to be merged with later ones.
  BOOL noDelay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = thisModule();
  windowClass.lpszClassName = kWindowClass;
  // A second connect finds the class already registered; a real failure shows when the window is
  // made.
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), nullptr);
  if (!window) {
    error = "cannot make the driver link's window (error " + std::to_string(GetLastError()) + ")";
    closesocket(socket);
    return nullptr;
  }
  // The link lives until the process exits: its reader thread and the
  // window's messages may use it to the last moment.
  auto* link = new DriverLink(socket, window);
  // Without this pointer the window procedure would swallow the message and leave its item queued.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link));
  std::thread([link] { link->readUntilClosed(); }).detach();  // ends with the connection
  return link;
}

void DriverLink::send(const Json& operation) {
  // Invalid UTF-8 is replaced instead of throwing, and newlines within strings are escaped, so the
  // one added here ends the line.
  const std::string line = operation.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::lock_guard lock(sendLock_);
  // One send may take only part of the line; the lock spans the loop so that lines do not mix.
  for (std::size_t sent = 0; sent < line.size();) {
    const int written = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (written <= 0) return;  // the driver is gone; its end arrives as "closed"
    sent += static_cast<std::size_t>(written);
  }
}

void DriverLink::call(Json operation, std::function<void(const Json&)> onReply) {
  const long long id = nextCall_++;
  replies_[id] = std::move(onReply);
  operation["id"] = id;
  send(operation);
}

void DriverLink::later(std::function<void()> work) {
  {
    std::lock_guard lock(queueLock_);
    queue_.push_back(std::move(work));
  }
  // Posted after the push, so the message finds its item.
  PostMessageW(window_, kWorkArrived, 0, 0);
}

void DriverLink::readUntilClosed() {
  std::string pending;
  char buffer[64 * 1024];
  for (;;) {
    const int read = recv(socket_, buffer, sizeof buffer, 0);
    if (read <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(read));
    // A read can end mid-line: after "{}\n{" the first object is queued and "{" waits for more
    // bytes.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      Json message = Json::parse(pending.substr(0, end), nullptr, false);
      pending.erase(0, end + 1);
      later([this, message = std::move(message)] { take(message); });
    }
  }
  later([this] { take(Json{{"event", "closed"}}); });
}

void DriverLink::take(const Json& message) {
  if (message.contains("reply")) {
    auto waiting = replies_.find(message["reply"].get<long long>());
    if (waiting == replies_.end()) return;
    // Taken out of the map first, so the callback may itself make calls or pump messages.
    auto onReply = std::move(waiting->second);
    replies_.erase(waiting);
    onReply(message.value("result", Json::object()));
  } else if (onEvent_) {
    onEvent_(message);
  }
}

void DriverLink::runNext() {
  std::function<void()> work;
  {
    std::lock_guard lock(queueLock_);
    if (queue_.empty()) return;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  // Runs with the lock released, because the work may call later().
  work();
}

LRESULT CALLBACK DriverLink::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWorkArrived) {
    // One item per message, taken before it runs: a handler that pumps
    // messages meanwhile takes the next ones in order.
    if (auto* link = reinterpret_cast<DriverLink*>(GetWindowLongPtrW(window, GWLP_USERDATA))) link->runNext();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tarnwick::stand_in
