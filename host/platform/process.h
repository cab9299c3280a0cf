// Child processes with piped output streams. This header holds no OS
// types; platform/posix/process_posix.cpp and platform/win32/ implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

// How a child ended. On Windows only `code` is set (the 32-bit exit value);
// on POSIX systems a child killed by a signal has `signal` and no `code`.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;
};

// A started child and the tree of programs it starts: the child heads a
// process group of its own on POSIX systems and runs in a job object on
// Windows, so that ending it ends everything it started (unless the request
// lets what it starts stay). The child is reaped only when the ChildProcess
// ends: until then its process id (and so its group's) cannot name another
// process, and terminate() can end what the child left running after it has
// ended. wait(), hasEnded() and terminate() may run on different threads at
// the same time.
class ChildProcess {
 public:
  struct State;  // defined by the platform file
  explicit ChildProcess(std::unique_ptr<State> state);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // Ends the tree (the child too, if it still runs) and reaps the child, so
  // nothing is left behind.
  ~ChildProcess();

  ProcessId id() const;
  // Blocks until the child itself has ended; call once. What it started may
  // still run.
  Result<ExitStatus> wait();
  // Whether the child itself has ended (or can no longer be waited for).
  bool hasEnded();
  // Ends the child, if it still runs, and everything of its tree at once:
  // exit code 1 on Windows, SIGKILL on POSIX.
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
  // Connect the child's output and error to the null device instead of pipes
  // (for a program whose output nobody reads).
  bool discardStreams = false;
  // For a program that hands its work to one that must stay (an opener that
  // starts a browser): the child heads no tree, and what it starts is never
  // ended with it.
  bool letsWhatItStartsStay = false;
};

// The child's standard input is the null device, at its end from the start:
// Windows PowerShell, given its commands with -Command, still reads its input
// to the end before it exits, and a host that kept that input open would
// wait for it forever.
struct SpawnedChild {
  ChildProcess process;
  ReadEnd output;  // its standard output
  ReadEnd errors;  // its standard error
};

// Starts the program without a console window. Fails with the system's
// error text; nothing is left open or running on failure.
Result<SpawnedChild> spawn(const SpawnRequest& request);

}  // namespace tarnwick::platform
