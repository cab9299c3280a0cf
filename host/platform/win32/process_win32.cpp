// Child processes through CreateProcessW. Win32 and portable C++ may live
// here.
//
// The child gets exactly its standard handles: the null device as its input
// and the ends of its two output pipes (or the null device), listed in
// PROC_THREAD_ATTRIBUTE_HANDLE_LIST, so that no other inheritable handle of
// the host, such as a pipe end that another thread is just handing to another
// child, leaks into it. The host's own ends are never inheritable.
// CREATE_NO_WINDOW keeps console programs from opening a console window.
//
// The child runs in a job object of its own that it joins before it runs
// (started suspended), so that everything it starts is in the job too and
// ends with it: powercfg, reg or shutdown started by PowerShell. The job ends
// its processes when its last handle closes (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE),
// so even a host that ends abruptly leaves none of them behind. Jobs nest
// (Windows 8 and later), so a host that itself runs in a job can do this.
#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>

#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_command_line.h"

namespace tarnwick::platform {
namespace {

using win32::lastError;
using win32::systemError;
using win32::UniqueHandle;

HANDLE asHandle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Hands a handle over to a pipe end; no handle becomes kNoHandle.
NativeHandle releaseToEnd(UniqueHandle& handle) {
  HANDLE released = handle.release();
  return released == nullptr ? kNoHandle : reinterpret_cast<NativeHandle>(released);
}

struct Pipe {
  UniqueHandle read, write;
};

// A pipe whose ends are not inheritable; the child's end is made so later.
Result<Pipe> makePipe() {
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return lastError();
  return Pipe{UniqueHandle(read), UniqueHandle(write)};
}

Status makeInheritable(const UniqueHandle& handle) {
  if (!::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return lastError();
  return Done{};
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The host's own environment as UTF-8 "NAME=value" entries.
Result<std::vector<std::string>> hostEnvironment() {
  std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> block(::GetEnvironmentStringsW(),
                                                                        &::FreeEnvironmentStringsW);
  if (!block) return lastError();
  std::vector<std::string> entries;
  for (const wchar_t* entry = block.get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    auto utf8 = win32::utf8FromWide(entry);
    if (!utf8) return fail("cannot start the program: the host's environment is not valid Unicode");
    entries.push_back(std::move(*utf8));
  }
  return entries;
}

// The environment block of the child, or an empty string to inherit the
// host's unchanged. Names are compared without letter case, as Windows does;
// the block is sorted the same way, as CreateProcess expects.
Result<std::wstring> environmentBlock(const Environment& environment) {
  for (const auto& [name, value] : environment.set)
    if (name.empty() || name.find('=') != std::string::npos || holdsNul(name) || holdsNul(value))
      return fail("cannot start the program: invalid environment variable `" + name + "`");
  if (environment.inherit && environment.set.empty()) return std::wstring();

  std::vector<std::string> entries;
  if (environment.inherit) {
    auto inherited = hostEnvironment();
    if (!inherited) return fail(inherited.error());
    entries = std::move(*inherited);
  }
  auto nameOf = [](std::string_view entry) {
    // Entries such as "=C:=C:\x" keep their leading "=" in the name.
    std::size_t equals = entry.find('=', 1);
    return entry.substr(0, equals);
  };
  for (const auto& [name, value] : environment.set) {
    std::erase_if(entries, [&](const std::string& entry) { return sameName(nameOf(entry), name); });
    entries.push_back(name + "=" + value);
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
    std::string_view x = nameOf(a), y = nameOf(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char p, char q) { return upperAscii(p) < upperAscii(q); });
  });

  std::wstring block;
  for (const std::string& entry : entries) {
    auto wide = win32::wideFromUtf8(entry);
    if (!wide) return fail("cannot start the program: invalid environment variable `" + std::string(nameOf(entry)) + "`");
    block += *wide;
    block += L'\0';
  }
  if (block.empty()) block += L'\0';  // an empty block still ends with two NULs
  block += L'\0';
  return block;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && sameName(text.substr(text.size() - end.size()), end);
}

// The attribute list that names the handles the child may inherit.
class InheritedHandles {
 public:
  Status init(std::vector<HANDLE> handles) {
    handles_ = std::move(handles);
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return lastError();
    }
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      return lastError();
    return Done{};
  }
  ~InheritedHandles() {
    if (list_) ::DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // must outlive the list
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job whose processes all end when its last handle closes.
Result<UniqueHandle> makeJob() {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return lastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return lastError();
  return job;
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
  if (handle_ != kNoHandle) ::CloseHandle(asHandle(std::exchange(handle_, kNoHandle)));
}

Result<std::size_t> ReadEnd::read(std::span<char> into) {
  if (!isOpen()) return systemError(ERROR_INVALID_HANDLE);
  DWORD got = 0;
  const DWORD size = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
  if (::ReadFile(asHandle(handle_), into.data(), size, &got, nullptr)) return std::size_t{got};
  const DWORD code = ::GetLastError();
  if (code == ERROR_BROKEN_PIPE) return std::size_t{0};  // every writer has gone: the end
  return systemError(code);
}

// ---------------------------------------------------------------- the child

struct ChildProcess::State {
  State(UniqueHandle process, UniqueHandle job, DWORD id)
      : process(std::move(process)), job(std::move(job)), pid(id) {}
  // Kept open for the ChildProcess's whole life: while it is, the process id
  // cannot name another process, so terminate() never hits a stranger.
  const UniqueHandle process;
  const UniqueHandle job;  // none when what the child starts may stay
  const DWORD pid;
  std::mutex mutex;
  bool gone = false;  // waiting failed: never end it
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
  if (!state_) return;
  (void)terminate();
  {
    std::lock_guard lock(state_->mutex);
    if (state_->gone) return;
  }
  ::WaitForSingleObject(state_->process.get(), INFINITE);
}

ProcessId ChildProcess::id() const { return state_->pid; }

Result<ExitStatus> ChildProcess::wait() {
  if (::WaitForSingleObject(state_->process.get(), INFINITE) != WAIT_OBJECT_0) {
    Error error = lastError();
    std::lock_guard lock(state_->mutex);
    state_->gone = true;
    return error;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(state_->process.get(), &code)) return lastError();
  // The 32-bit exit value as a signed integer (0xC0000005 is negative).
  return ExitStatus{static_cast<int>(code), std::nullopt};
}

bool ChildProcess::hasEnded() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->gone) return true;
  }
  return ::WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0;
}

Status ChildProcess::terminate() {
  std::lock_guard lock(state_->mutex);
  if (state_->gone) return Done{};
  if (state_->job.valid()) {
    if (::TerminateJobObject(state_->job.get(), 1)) return Done{};
    return lastError();
  }
  if (::TerminateProcess(state_->process.get(), 1)) return Done{};
  const DWORD code = ::GetLastError();
  // A child that has already ended refuses to be terminated: nothing to do.
  if (::WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0) return Done{};
  return systemError(code);
}

// ---------------------------------------------------------------- spawning

Result<SpawnedChild> spawn(const SpawnRequest& request) {
  const std::wstring& program = request.program.native();
  auto programText = win32::utf8FromPath(request.program);
  if (!programText) return fail("cannot start the program: " + programText.error());
  if (holdsNul(*programText)) return fail("cannot start the program: an argument holds a NUL character");
  for (const auto& argument : request.arguments)
    if (holdsNul(argument)) return fail("cannot start the program: an argument holds a NUL character");
  // CreateProcess hands a batch file to cmd.exe, whose parsing rules are not
  // the ones the command line is quoted for: an argument could run commands.
  if (endsWithIgnoringCase(*programText, ".bat") || endsWithIgnoringCase(*programText, ".cmd"))
    return fail("cannot start the program: batch files are not started");

  auto commandLine = win32::wideFromUtf8(buildWindowsCommandLine(*programText, request.arguments));
  if (!commandLine) return fail("cannot start the program: an argument is not valid Unicode");
  // Windows' limit, its NUL included. Refused here so that no system can
  // start the program with its arguments cut short.
  if (commandLine->size() >= 32767)
    return fail("cannot start the program: the command line is longer than 32766 characters");
  auto environment = environmentBlock(request.environment);
  if (!environment) return fail(environment.error());
  std::wstring workingFolder;
  if (request.workingFolder) workingFolder = request.workingFolder->native();

  // The child's ends (inheritable, listed) and the host's ends (never). Its
  // input is the null device, at its end from the start.
  UniqueHandle nullDevice(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  if (!nullDevice.valid()) return lastError();
  if (auto made = makeInheritable(nullDevice); !made) return fail(made.error());
  Pipe output, errors;
  HANDLE childEnds[3] = {nullDevice.get(), nullDevice.get(), nullDevice.get()};
  if (!request.discardStreams) {
    for (Pipe* pipe : {&output, &errors}) {
      auto made = makePipe();
      if (!made) return fail(made.error());
      *pipe = std::move(*made);
    }
    for (const UniqueHandle* end : {&output.write, &errors.write})
      if (auto made = makeInheritable(*end); !made) return fail(made.error());
    childEnds[1] = output.write.get();
    childEnds[2] = errors.write.get();
  }

  std::vector<HANDLE> inherited(std::begin(childEnds), std::end(childEnds));
  std::sort(inherited.begin(), inherited.end());
  inherited.erase(std::unique(inherited.begin(), inherited.end()), inherited.end());  // listed once each
  InheritedHandles handleList;
  if (auto listed = handleList.init(std::move(inherited)); !listed) return fail(listed.error());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = childEnds[0];
  startup.StartupInfo.hStdOutput = childEnds[1];
  startup.StartupInfo.hStdError = childEnds[2];
  startup.lpAttributeList = handleList.get();

  UniqueHandle job;
  if (!request.letsWhatItStartsStay) {
    auto made = makeJob();
    if (!made) return fail(made.error());
    job = std::move(*made);
  }

  PROCESS_INFORMATION started{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
  if (!::CreateProcessW(program.c_str(), commandLine->data(), nullptr, nullptr, TRUE, flags,
                        environment->empty() ? nullptr : environment->data(),
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup.StartupInfo, &started))
    return lastError();
  UniqueHandle thread(started.hThread);
  UniqueHandle process(started.hProcess);
  // Into the job before its first instruction, so that nothing it starts is
  // outside it.
  if (job.valid() && !::AssignProcessToJobObject(job.get(), process.get())) {
    Error error = lastError();
    ::TerminateProcess(process.get(), 1);
    return error;
  }
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    Error error = lastError();
    ::TerminateProcess(process.get(), 1);
    return error;
  }

  // The child's ends close here, as the pipes go out of scope.
  return SpawnedChild{
      ChildProcess(std::make_unique<ChildProcess::State>(std::move(process), std::move(job), started.dwProcessId)),
      ReadEnd(releaseToEnd(output.read)), ReadEnd(releaseToEnd(errors.read))};
}

}  // namespace tarnwick::platform
