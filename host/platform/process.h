// Child processes with piped standard streams. This header holds no OS
// types; platform/posix/process_posix.cpp and platform/win32/ implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace tarnwick::platform {

using ProcessId = std::int64_t;

// A file descriptor or handle, held as an integer so that no OS header leaks.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// The host's end of a child's output pipe. Move-only; closes on destruction.
class ReadEnd {
 public:
  ReadEnd() = default;
  explicit ReadEnd(NativeHandle handle) : handle_(handle) {}
  ReadEnd(ReadEnd&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  ReadEnd& operator=(ReadEnd&& other) noexcept;
  ~ReadEnd() { close(); }

  bool isOpen() const { return handle_ != kNoHandle; }
  // Some bytes, or 0 at the end of the stream. Retries interrupted reads.
  Result<std::size_t> read(std::span<char> into);
  void close();

 private:
  NativeHandle handle_ = kNoHandle;
};

// The host's end of a child's input pipe. Move-only; closes on destruction.
class WriteEnd {
 public:
  WriteEnd() = default;
  explicit WriteEnd(NativeHandle handle) : handle_(handle) {}
  WriteEnd(WriteEnd&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  WriteEnd& operator=(WriteEnd&& other) noexcept;
  ~WriteEnd() { close(); }

  bool isOpen() const { return handle_ != kNoHandle; }
  // Writes all bytes. A reader that has gone is an error, never a signal
  // that ends the host.
  Status write(std::string_view bytes);
  void close();

 private:
  NativeHandle handle_ = kNoHandle;
};

// How a child ended. On Windows only `code` is set (the 32-bit exit value);
// on POSIX systems a child killed by a signal has `signal` and no `code`.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;
};

// A started child. wait() and terminate() may run on different threads at the
// same time; terminate() never touches a process that wait() has reaped.
class ChildProcess {
 public:
  struct State;  // defined by the platform file
  explicit ChildProcess(std::unique_ptr<State> state);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // Ends and reaps a child that was never waited for, so none is left behind.
  ~ChildProcess();

  ProcessId id() const;
  // Blocks until the child has ended; call once.
  Result<ExitStatus> wait();
  // Ends the child at once (exit code 1 on Windows, SIGKILL on POSIX).
  // Does nothing once the child has been reaped.
  Status terminate();

 private:
  std::unique_ptr<State> state_;
};

// The child's environment: the host's own with `set` applied on top, or only
// `set` when `inherit` is false.
struct Environment {
  bool inherit = true;
  std::vector<std::pair<std::string, std::string>> set;
};

struct SpawnRequest {
  std::filesystem::path program;  // a file, found beforehand
  std::vector<std::string> arguments;
  std::optional<std::filesystem::path> workingFolder;  // else the host's own
  Environment environment;
  // Connect the child's standard streams to the null device instead of pipes
  // (for a program whose output nobody reads).
  bool discardStreams = false;
};

struct SpawnedChild {
  ChildProcess process;
  WriteEnd input;   // the child's standard input
  ReadEnd output;   // its standard output
  ReadEnd errors;   // its standard error
};

// Starts the program without a console window. Fails with the system's
// error text; nothing is left open or running on failure.
Result<SpawnedChild> spawn(const SpawnRequest& request);

}  // namespace tarnwick::platform
