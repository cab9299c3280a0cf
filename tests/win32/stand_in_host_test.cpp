// The Windows host end to end, with the stand-in WebView2 loader
// (stand_in_webview2/) beside a copy of tarnwick.exe: the window, the page
// origin's requests, the bridge script, the call bridge, the navigation
// rules, the web view's settings, dropped files, a page that crashes or is
// busy, and the end of the page's programs with the window.
// The copy lives in stand_in_host/ of the working folder, with a copy of the
// test binary as its "cleaner" program (test_child.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_store.h"
#include "platform/win32/wide_text.h"
#include "test_child.h"

namespace tarnwick::win32 {
namespace {

using platform::win32::utf8FromWide;
using platform::win32::wideFromUtf8;
using testing::hexOf;

std::string fullPath(const std::string& relative) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetFullPathNameW(wideFromUtf8(relative)->c_str(), MAX_PATH, buffer, nullptr);
  return *utf8FromWide(std::wstring(buffer, length));
}

std::filesystem::path nativePath(const std::string& path) { return std::filesystem::path(*wideFromUtf8(path)); }

std::string readFile(const std::string& path) {
  std::ifstream file(nativePath(path), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Waits, with a generous limit, until the record holds a line equal to `last`.
std::vector<std::string> awaitRecord(const std::string& file, const std::string& last, HANDLE host) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < limit) {
    auto lines = linesOf(readFile(file));
    for (const auto& line : lines)
      if (line == last) return lines;
    if (WaitForSingleObject(host, 50) == WAIT_OBJECT_0) return linesOf(readFile(file));
  }
  return linesOf(readFile(file));
}

// A message box with the title `title` once it is open (within a generous
// limit): its window and its text.
struct OpenBox {
  HWND window = nullptr;
  std::string text;
};
OpenBox awaitBox(const wchar_t* title) {
  OpenBox box;
  for (int attempt = 0; attempt < 2400 && !box.window; ++attempt)
    if (!(box.window = FindWindowW(L"#32770", title))) Sleep(50);
  if (!box.window) return box;
  constexpr int kBoxText = 0xFFFF;  // the text's control in a message box
  wchar_t text[1024] = {};
  GetDlgItemTextW(box.window, kBoxText, text, 1024);
  box.text = *utf8FromWide(text);
  return box;
}

std::ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t index = 0; index < lines.size(); ++index)
    if (lines[index].rfind(prefix, 0) == 0) return static_cast<std::ptrdiff_t>(index);
  return -1;
}

std::string jsonText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// One start of the host copy with a scenario; its standard error goes to a
// file. A host still running when the run goes away is ended.
class HostRun {
 public:
  explicit HostRun(const std::string& scenario)
      : folder(fullPath("stand_in_host")),
        host(folder + "\\tarnwick.exe"),
        recordFile(folder + "\\record.txt"),
        errorFile(folder + "\\stderr.txt") {
    const std::string scenarioFile = folder + "\\scenario.txt";
    std::ofstream(nativePath(scenarioFile)) << scenario;
    DeleteFileW(wideFromUtf8(recordFile)->c_str());
    SetEnvironmentVariableW(L"TARNWICK_STAND_IN_RECORD", wideFromUtf8(recordFile)->c_str());
    SetEnvironmentVariableW(L"TARNWICK_STAND_IN_SCENARIO", wideFromUtf8(scenarioFile)->c_str());
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE errors = CreateFileW(wideFromUtf8(errorFile)->c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                CREATE_ALWAYS, 0, nullptr);
    std::wstring commandLine = L"\"" + *wideFromUtf8(host) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errors;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, wideFromUtf8(folder)->c_str(),
                       &startup, &started)) {
      CloseHandle(started.hThread);
      process = started.hProcess;
    }
    CloseHandle(errors);
  }
  ~HostRun() {
    if (!process) return;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    CloseHandle(process);
  }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  std::vector<std::string> awaitRecord(const std::string& last) const {
    return tarnwick::win32::awaitRecord(recordFile, last, process);
  }
  // The exit status, once the host has ended (within a generous limit).
  std::optional<DWORD> awaitEnd() const {
    if (WaitForSingleObject(process, 60'000) != WAIT_OBJECT_0) return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return status;
  }

  const std::string folder, host, recordFile, errorFile;
  HANDLE process = nullptr;
};

TEST(StandInHost, ServesThePageCarriesCallsAndEndsItsProgramsWithTheWindow) {
  // Files outside every scope pattern, admitted only once dropped on the
  // page: a file, and a folder with its direct entries. What another
  // document posts as a drop admits nothing.
  CreateDirectoryW(L"C:\\tarnwick-drop", nullptr);
  CreateDirectoryW(L"C:\\tarnwick-drop\\folder", nullptr);
  const std::string dropped = "C:\\tarnwick-drop\\dropped.txt";
  const std::string inFolder = "C:\\tarnwick-drop\\folder\\inner.txt";
  const std::string foreign = "C:\\tarnwick-drop\\foreign.txt";
  for (const auto& file : {dropped, inFolder, foreign}) std::ofstream(nativePath(file)) << "dropped";

  const std::string page = "https://tarnwick.localhost/";
  // Every call names its document's token, and every answer and event the
  // host posts for it names the same.
  const std::string token = "0123456789abcdef0123456789abcdef";
  const std::string elsewhere = "fedcba9876543210fedcba9876543210";
  const auto existsCall = [&token](const std::string& path) {
    return R"( {"module":"Fs","cmd":"exists","path":)" + jsonText(path) + R"(,"options":{},"document":")" + token +
           R"(",)";
  };
  const std::string exists = existsCall(dropped);
  std::ostringstream scenario;
  scenario
      << "window\n"
      << "window-background\n"
      << "request " << page << "\n"
      << "message " << page << R"( {"cmd":"get_executable_name","callback":1,"error":2,"document":")" << token
      << R"("})" << "\n"
      << "message https://elsewhere.example/ " << R"({"cmd":"get_executable_name","callback":3,"error":4,"document":")"
      << elsewhere << R"("})" << "\n"
      << "navigate https://elsewhere.example/\n"
      // Addresses that begin with the origin's text but name another host.
      << "navigate https://tarnwick.localhost.example/\n"
      << "navigate https://tarnwick.localhostx/\n"
      << "navigate " << page << "index.html\n"
      << "new-window https://elsewhere.example/\n"
      << "message " << page << exists << R"("callback":5,"error":6})" << "\n"
      << "await-posts 3\n"
      << "drop-files https://elsewhere.example/ " << foreign << "\n"
      << "drop-files https://tarnwick.localhost.example/ " << foreign << "\n"
      << "drop-files https://tarnwick.localhostx/ " << foreign << "\n"
      << "drop-files " << page << " " << dropped << "|C:\\tarnwick-drop\\folder\n"
      << "message " << page << exists << R"("callback":7,"error":8})" << "\n"
      << "message " << page << existsCall(inFolder) << R"("callback":20,"error":21})" << "\n"
      << "message " << page << existsCall(foreign) << R"("callback":22,"error":23})" << "\n"
      << "message " << page
      << R"( {"module":"Shell","cmd":"execute","program":"cleaner","args":["--child","ready-then-sleep","600000"],)"
      << R"("options":{},"onEventFn":9,"callback":10,"error":11,"document":")" << token << R"("})"
      << "\n"
      << "await-posts 8\n"
      << "done calls\n"
      // A box that the user closes only after the page has been replaced.
      << "message " << page
      << R"( {"module":"Dialog","cmd":"askDialog","message":"Go on?","title":"Stale box","callback":12,"error":13,)"
      << R"("document":")" << token << R"("})"
      << "\n"
      << "new-document\n"
      << "done replaced\n"
      << "await-posts 9\n"
      << "done answered\n";

  const HostRun run(scenario.str());
  ASSERT_NE(run.process, nullptr);
  const std::string& host = run.host;

  auto lines = run.awaitRecord("done calls");
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  ASSERT_NE(indexOf(lines, "done calls"), -1) << all;

  // The window, as the web view's parent.
  EXPECT_NE(indexOf(lines, "window client=575x350 centred=1 topmost=1 sizable=0 maximizable=0 visible=1 title=Tarnwick ~ 2023"), -1)
      << all;
  // The runtime installed on the system, the data folder of the platform layer.
  EXPECT_NE(indexOf(lines, "environment browser-folder=(none) data="), -1) << all;
  EXPECT_NE(all.find("\\AppData\\Local\\com.tarnwick.application\n"), std::string::npos) << all;
  // The filter and the bridge script come before the navigation to the root.
  const auto filter = indexOf(lines, "filter https://tarnwick.localhost/* all");
  const auto script = indexOf(lines, "script-added ");
  const auto navigate = indexOf(lines, "navigate https://tarnwick.localhost/");
  ASSERT_NE(navigate, -1) << all;
  EXPECT_NE(filter, -1) << all;
  EXPECT_NE(script, -1) << all;
  EXPECT_LT(filter, navigate);
  EXPECT_LT(script, navigate);
  EXPECT_EQ(lines[navigate], "navigate https://tarnwick.localhost/");

  // The root is the stored markup, as text/html.
  auto markup = assets::AssetStore::embedded().lookup("/index.html");
  ASSERT_TRUE(markup);
  const std::string markupText(markup->begin(), markup->end());
  EXPECT_NE(indexOf(lines, "response 200 OK Content-Type: text/html " + hexOf(markupText)), -1) << all;

  // The custom command answers with the executable's path; another origin is
  // refused with the window label.
  EXPECT_NE(indexOf(lines, R"(posted {"call":1,"document":")" + token + R"(","ok":true,"value":)" + jsonText(host) + "}"),
            -1)
      << all;
  EXPECT_NE(indexOf(lines, R"(posted {"call":3,"document":")" + elsewhere +
                               R"(","error":"window `main` refused a call from the document at )"
                               R"(https://elsewhere.example/: only the page origin may call the host","ok":false})"),
            -1)
      << all;
  // Navigation stays on the page origin; no window opens.
  EXPECT_NE(indexOf(lines, "navigation https://elsewhere.example/ cancelled=1"), -1) << all;
  EXPECT_NE(indexOf(lines, "navigation https://tarnwick.localhost.example/ cancelled=1"), -1) << all;
  EXPECT_NE(indexOf(lines, "navigation https://tarnwick.localhostx/ cancelled=1"), -1) << all;
  EXPECT_NE(indexOf(lines, "navigation https://tarnwick.localhost/index.html cancelled=0"), -1) << all;
  EXPECT_NE(indexOf(lines, "new-window https://elsewhere.example/ handled=1"), -1) << all;
  // A tool, not a browser: no browser keys or menu; the page's colour, not
  // white, until it paints; drops from Explorer reach the page.
  for (const char* line : {"setting AreDefaultContextMenusEnabled 0", "setting AreBrowserAcceleratorKeysEnabled 0",
                           "setting AreDevToolsEnabled 0", "setting IsStatusBarEnabled 0", "setting IsZoomControlEnabled 0",
                           "setting IsPinchZoomEnabled 0", "setting IsSwipeNavigationEnabled 0",
                           "background-color #292933 255", "allow-external-drop 1", "window-background #292933"})
    EXPECT_NE(indexOf(lines, line), -1) << line << "\n" << all;
  // The files dropped on the page are admitted from then on, a folder with
  // its entries; a drop posted by another document is not.
  const auto answered = [&token](int call, const std::string& rest) {
    return R"(posted {"call":)" + std::to_string(call) + R"(,"document":")" + token + R"(",)" + rest;
  };
  EXPECT_NE(indexOf(lines, answered(5, R"("error":"path not allowed on the configured scope: )")), -1) << all;
  EXPECT_NE(indexOf(lines, answered(7, R"("ok":true,"value":true})")), -1) << all;
  EXPECT_NE(indexOf(lines, answered(20, R"("ok":true,"value":true})")), -1) << all;
  EXPECT_NE(indexOf(lines, answered(22, R"("error":"path not allowed on the configured scope: )")), -1) << all;

  // The program the page started, its event, and its end with the window.
  const std::string startedPrefix = R"(posted {"call":10,"document":")" + token + R"(","ok":true,"value":)";
  const auto started = indexOf(lines, startedPrefix);
  ASSERT_NE(started, -1) << all;
  const DWORD childId = std::stoul(lines[started].substr(startedPrefix.size()));
  EXPECT_NE(indexOf(lines, R"(posted {"callback":9,"document":")" + token +
                               R"(","payload":{"event":"Stdout","payload":"ready"}})"),
            -1)
      << all;
  HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, childId);
  ASSERT_NE(child, nullptr) << "the child " << childId << " is not running";
  EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // The answer for a replaced page is dropped, with a warning on the
  // current page's console.
  ASSERT_NE(indexOf(run.awaitRecord("done replaced"), "done replaced"), -1);
  HWND box = nullptr;
  for (int attempt = 0; attempt < 2400 && !box; ++attempt)
    if (!(box = FindWindowW(nullptr, L"Stale box"))) Sleep(50);
  ASSERT_NE(box, nullptr) << "the box did not open";
  EXPECT_EQ(GetWindow(box, GW_OWNER), FindWindowW(L"TarnwickMainWindow", L"Tarnwick ~ 2023")) << "not owned by the main window";
  PostMessageW(box, WM_CLOSE, 0, 0);
  lines = run.awaitRecord("done answered");
  EXPECT_NE(indexOf(lines, R"(posted {"warning":"answer for call 12 arrived after the page was replaced; dropped"})"),
            -1);
  EXPECT_EQ(indexOf(lines, R"(posted {"call":12,)"), -1);
  // Every call on the web view's thread, none inside a handler's pumping,
  // none that the runtime would carry out and the stand-in does not.
  EXPECT_EQ(indexOf(lines, "refused "), -1) << all;

  HWND window = FindWindowW(L"TarnwickMainWindow", L"Tarnwick ~ 2023");
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.awaitEnd(), std::optional<DWORD>(0));
  EXPECT_EQ(WaitForSingleObject(child, 30'000), WAIT_OBJECT_0) << "the page's program outlived the host";
  CloseHandle(child);
}

// A page that keeps crashing is loaded afresh three times, then the host
// ends saying so in a box; loads that fail between the crashes do not start
// the count afresh. Fatal events that come twice show one box and write one
// line.
TEST(StandInHost, AWebViewThatCannotGoOnEndsTheHostWithOneBoxAndOneLine) {
  struct Case {
    const char* name;
    std::string scenario;
    std::string description;
    std::size_t loads;
  };
  const Case cases[] = {
      {"APageThatKeepsCrashing", "page-crash\npage-crash\npage-crash\npage-crash\ndone\n",
       "the web view keeps failing", 4},  // the first load and three after crashes
      {"ItsLoadsFailingBetweenTheCrashes",
       "page-crash\nnavigation-completed 0\npage-crash\nnavigation-completed 0\npage-crash\n"
       "navigation-completed 0\npage-crash\ndone\n",
       "the web view keeps failing", 4},
      {"TheBrowserProcessEndingTwice", "page-crash browser\npage-crash browser\ndone\n",
       "the web view's browser process ended", 1},
  };
  for (const Case& c : cases) {
    const HostRun run(c.scenario);
    ASSERT_NE(run.process, nullptr) << c.name;
    // The user sees why, in a box over the window, and closes it.
    const OpenBox box = awaitBox(L"Tarnwick ~ 2023");
    ASSERT_NE(box.window, nullptr) << c.name << ": no box";
    EXPECT_EQ(box.text, "An error occurred while running Tarnwick:\n\n" + c.description) << c.name;
    EXPECT_EQ(GetWindow(box.window, GW_OWNER), FindWindowW(L"TarnwickMainWindow", L"Tarnwick ~ 2023")) << c.name;
    // Every event has been raised while the box waits.
    const auto lines = run.awaitRecord("done");
    EXPECT_NE(indexOf(lines, "done"), -1) << c.name;
    PostMessageW(box.window, WM_COMMAND, IDOK, 0);
    const auto status = run.awaitEnd();
    EXPECT_TRUE(status) << c.name << ": the host did not end";
    if (status) {
      EXPECT_NE(*status, 0u) << c.name;
    } else {
      TerminateProcess(run.process, 1);  // so that its standard error can be read
      WaitForSingleObject(run.process, 30'000);
    }
    std::size_t loads = 0;
    for (const auto& line : linesOf(readFile(run.recordFile))) loads += line == "navigate https://tarnwick.localhost/";
    EXPECT_EQ(loads, c.loads) << c.name;
    EXPECT_EQ(indexOf(linesOf(readFile(run.recordFile)), "refused "), -1) << c.name;
    // Standard error is a text stream: its line ends in CR LF on Windows.
    EXPECT_EQ(readFile(run.errorFile), "error while running tarnwick application: " + c.description + "\r\n") << c.name;
  }
}

// A busy renderer is left to finish its work, however often the runtime
// says so; a crashed one is loaded afresh, and the crashes are counted
// anew after every complete load.
TEST(StandInHost, ABusyPageIsLeftAloneAndCrashesAreCountedPerLoad) {
  std::ostringstream scenario;
  for (int report = 0; report < 5; ++report) scenario << "page-crash unresponsive\n";
  scenario << "done busy\n";
  for (int load = 0; load < 4; ++load) scenario << "page-crash\nnavigation-completed 1\n";
  // A load that fails does not start the count afresh.
  scenario << "page-crash\nnavigation-completed 0\npage-crash\ndone survived\n";
  const HostRun run(scenario.str());
  ASSERT_NE(run.process, nullptr);

  auto loads = [](const std::vector<std::string>& lines, const std::string& until) {
    std::size_t count = 0;
    for (const auto& line : lines) {
      if (line == until) break;
      count += line == "navigate https://tarnwick.localhost/";
    }
    return count;
  };
  auto lines = run.awaitRecord("done survived");
  ASSERT_NE(indexOf(lines, "done survived"), -1) << "the host ended: " << readFile(run.errorFile);
  EXPECT_EQ(loads(lines, "done busy"), 1u);      // the first load only
  EXPECT_EQ(loads(lines, "done survived"), 7u);  // and one after each crash
  EXPECT_EQ(WaitForSingleObject(run.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(readFile(run.errorFile), "");
  EXPECT_EQ(indexOf(lines, "refused "), -1);

  HWND window = FindWindowW(L"TarnwickMainWindow", L"Tarnwick ~ 2023");
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.awaitEnd(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace tarnwick::win32
