// POSIX child processes through posix_spawn. Only POSIX (and the glibc
// extensions guarded below) and portable C++ may live here.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

extern char** environ;

namespace tarnwick::platform {
namespace {

std::string systemText(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

// A descriptor of the spawn's own bookkeeping (the child's pipe ends).
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Keeps a descriptor off 0, 1 and 2: dup2 onto its own number would leave
// FD_CLOEXEC set, and the child would start without that stream.
Status moveAboveStandardStreams(Descriptor& fd) {
  if (fd.get() > 2) return Done{};
  int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return fail(systemText(errno));
  fd = Descriptor(moved);
  return Done{};
}

struct Pipe {
  Descriptor read, write;
};

Result<Pipe> makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(systemText(errno));
  Pipe pipe{Descriptor(fds[0]), Descriptor(fds[1])};
  for (Descriptor* end : {&pipe.read, &pipe.write}) {
    auto moved = moveAboveStandardStreams(*end);
    if (!moved) return fail(moved.error());
  }
  return pipe;
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The child starts with no blocked signals and default dispositions: an
// ignored SIGPIPE (common in GUI hosts) would otherwise pass to it. A caught
// signal is reset by the system anyway; an ignored one passes on, so the
// standard signals are reset. The real-time ones are left alone: the C
// library keeps some for itself, and each reset is one more system call while
// the host's thread waits for the child to start.
int resetSignals(SpawnAttributes& attributes, short& flags) {
  sigset_t none, standard;
  sigemptyset(&none);
  sigemptyset(&standard);
  for (int signal = 1; signal < SIGRTMIN && signal < 32; ++signal)
    if (signal != SIGKILL && signal != SIGSTOP) sigaddset(&standard, signal);
  if (int code = ::posix_spawnattr_setsigmask(attributes.get(), &none)) return code;
  if (int code = ::posix_spawnattr_setsigdefault(attributes.get(), &standard)) return code;
  flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  return 0;
}

// The child heads a process group of its own, made before it runs, so that
// what it starts can be ended with it.
int headOwnGroup(SpawnAttributes& attributes, short& flags) {
  if (int code = ::posix_spawnattr_setpgroup(attributes.get(), 0)) return code;
  flags |= POSIX_SPAWN_SETPGROUP;
  return 0;
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Result<std::vector<std::string>> environmentOf(const Environment& environment) {
  std::vector<std::string> entries;
  if (environment.inherit)
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& pair : environment.set) {
    const std::string& name = pair.first;  // a plain reference: clang 14 cannot capture a binding
    const std::string& value = pair.second;
    if (name.empty() || name.find('=') != std::string::npos || holdsNul(name) || holdsNul(value))
      return fail("cannot start the program: invalid environment variable `" + name + "`");
    std::erase_if(entries, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// NULL-terminated pointer array over strings that outlive it.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

Status connectStreams(FileActions& actions, const int (&childEnds)[3]) {
  for (int stream = 0; stream < 3; ++stream)
    if (int code = ::posix_spawn_file_actions_adddup2(actions.get(), childEnds[stream], stream))
      return fail(systemText(code));
  return Done{};
}

}  // namespace

// ---------------------------------------------------------------- pipe ends

ReadEnd& ReadEnd::operator=(ReadEnd&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

void ReadEnd::close() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

Result<std::size_t> ReadEnd::read(std::span<char> into) {
  if (!isOpen()) return fail(systemText(EBADF));
  for (;;) {
    ssize_t count = ::read(static_cast<int>(handle_), into.data(), into.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return fail(systemText(errno));
  }
}

// ---------------------------------------------------------------- the child

struct ChildProcess::State {
  State(pid_t id, bool headsGroup) : pid(id), headsGroup(headsGroup) {}
  const pid_t pid;
  const bool headsGroup;  // the child's process id is its group's too
  std::mutex mutex;
  bool ended = false;  // a zombie now: its id, and its group's, stay reserved
  bool gone = false;   // reaped, or never ours to wait for: never signal it
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
  if (!state_) return;
  (void)terminate();
  std::lock_guard lock(state_->mutex);
  if (state_->gone) return;
  while (::waitpid(state_->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  state_->gone = true;
}

ProcessId ChildProcess::id() const { return state_->pid; }

Result<ExitStatus> ChildProcess::wait() {
  // Waits without reaping: while the child is a zombie its id stays
  // reserved, so terminate() cannot hit another process or group.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    std::lock_guard lock(state_->mutex);
    state_->gone = true;  // not ours to wait for (any more)
    return fail(systemText(code));
  }
  std::lock_guard lock(state_->mutex);
  state_->ended = true;
  if (info.si_code == CLD_EXITED) return ExitStatus{info.si_status, std::nullopt};
  return ExitStatus{std::nullopt, info.si_status};  // killed, or dumped core
}

bool ChildProcess::hasEnded() {
  std::lock_guard lock(state_->mutex);
  if (state_->ended || state_->gone) return true;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid != 0;
}

Status ChildProcess::terminate() {
  std::lock_guard lock(state_->mutex);
  if (state_->gone) return Done{};
  const pid_t target = state_->headsGroup ? -state_->pid : state_->pid;
  if (::kill(target, SIGKILL) != 0 && errno != ESRCH) return fail(systemText(errno));
  return Done{};
}

// ---------------------------------------------------------------- spawning

Result<SpawnedChild> spawn(const SpawnRequest& request) {
  std::vector<std::string> argv{request.program.string()};
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  for (const auto& text : argv)
    if (holdsNul(text)) return fail("cannot start the program: an argument holds a NUL character");
  auto environment = environmentOf(request.environment);
  if (!environment) return fail(environment.error());

  FileActions actions;
  // Standard input is at its end from the start; output and error go to
  // pipes, or to the null device too.
  Descriptor nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (nullDevice.get() < 0) return fail(systemText(errno));
  if (auto moved = moveAboveStandardStreams(nullDevice); !moved) return fail(moved.error());
  Pipe output, errors;
  if (!request.discardStreams) {
    for (Pipe* pipe : {&output, &errors}) {
      auto made = makePipe();
      if (!made) return fail(made.error());
      *pipe = std::move(*made);
    }
  }
  const int childEnds[3] = {nullDevice.get(), request.discardStreams ? nullDevice.get() : output.write.get(),
                            request.discardStreams ? nullDevice.get() : errors.write.get()};
  if (auto connected = connectStreams(actions, childEnds); !connected) return fail(connected.error());
  if (request.workingFolder)
    if (int code = ::posix_spawn_file_actions_addchdir_np(actions.get(), request.workingFolder->c_str()))
      return fail(systemText(code));
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Our own descriptors are all close-on-exec; this also keeps out those
  // that a library opened without the flag.
  if (int code = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3)) return fail(systemText(code));
#endif

  SpawnAttributes attributes;
  short flags = 0;
  if (int code = resetSignals(attributes, flags)) return fail(systemText(code));
  const bool headsGroup = !request.letsWhatItStartsStay;
  if (headsGroup)
    if (int code = headOwnGroup(attributes, flags)) return fail(systemText(code));
  if (int code = ::posix_spawnattr_setflags(attributes.get(), flags)) return fail(systemText(code));

  auto argumentPointers = pointersTo(argv);
  auto environmentPointers = pointersTo(*environment);
  pid_t pid = 0;
  if (int code = ::posix_spawn(&pid, request.program.c_str(), actions.get(), attributes.get(),
                               argumentPointers.data(), environmentPointers.data()))
    return fail(systemText(code));

  // The child's ends close here, as the Descriptors go out of scope.
  return SpawnedChild{ChildProcess(std::make_unique<ChildProcess::State>(pid, headsGroup)),
                      ReadEnd(output.read.release()), ReadEnd(errors.read.release())};
}

}  // namespace tarnwick::platform
