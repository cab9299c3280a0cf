/*
 * Turns constants into the one HostConfiguration that start-up builds before the event loop and
 * the window exist. buildHostConfiguration parses the version, then fills in the window, page,
 * allow list and scopes from the helpers above it; a version that does not parse ends the build
 * with an error. Start-up then passes the open pattern to compileOpenPattern, while admits answers
 * from the finished allow list without changing it.
 */
#include "host_configuration.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Accepts exactly three dot-separated runs of digits: "1.0.0" gives 1, 0, 0.
Result<SemanticVersion> parseVersion(std::string_view text) {
  SemanticVersion version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  size_t at = 0;
  for (size_t i = 0; i < 3; ++i) {
    size_t start = at;
    unsigned value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
    // No digit was consumed, so an empty part such as the middle of "1..2" is refused instead of
    // read as 0.
    if (at == start) return fail("invalid version " + std::string(text));
    *parts[i] = value;
    // The test itself steps past the dot, so the next part starts on its first digit; "1.2" fails
    // here because the text ends after the second part.
    if (i < 2 && (at >= text.size() || text[at++] != '.')) return fail("invalid version " + std::string(text));
  }
  // The third part needs no dot after it, so a tail as in "1.0.0-beta" is caught only here.
  if (at != text.size()) return fail("invalid version " + std::string(text));
  return version;
}

WindowSettings mainWindowSettings() {
  WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.fileDropEnabled = true;
  w.center = true;
  w.width = 575.0;
  w.height = 350.0;
  w.resizable = false;
  w.maximizable = true;
  w.minimizable = true;
  w.closable = true;
  w.title = "Tarnwick ~ 2023";
  w.fullscreen = false;
  w.focus = true;
  w.transparent = false;
  w.maximized = false;
  w.visible = true;
  w.decorations = true;
  w.alwaysOnTop = true;
  w.contentProtected = false;
  w.skipTaskbar = false;
  w.titleBarStyle = "visible";
  w.hiddenTitle = false;
  w.acceptFirstMouse = false;
  return w;
}

std::vector<ModuleAllowance> allowList() {
  return {
      {"Shell", {"execute", "stdinWrite", "killChild", "open"}},
      {"Fs",
       {"readFile", "readTextFile", "writeFile", "readDir", "copyFile", "createDir", "removeDir",
        "removeFile", "renameFile", "exists"}},
      {"Path", {"resolvePath", "resolve", "normalize", "join", "dirname", "extname", "basename", "isAbsolute"}},
      {"Dialog", {"openDialog", "saveDialog", "messageDialog", "askDialog", "confirmDialog"}},
      // Admitted whole; the page uses none of them.
      {"App", {"*"}},
      {"Process", {"*"}},
      {"Os", {"*"}},
      {"Window", {"*"}},
      {"Event", {"*"}},
      {"Notification", {"*"}},
      {"Http", {"*"}},
      {"GlobalShortcut", {"*"}},
      {"Clipboard", {"*"}},
  };
}

Scopes scopes() {
  Scopes s;
  s.pathPatterns = {"$RESOURCE/*",         "C:/Users/**",
                    "C:/Users/",           "C:/ProgramData/**",
                    "C:/Program Files/**", "C:/Program Files (x86)/**",
                    "C:/Windows/**",       "C:/Windows/TEMP/**"};
  s.programs = {
      {"powershell", "powershell", false},
      {"tasklist", "tasklist", false},
      {"cleaner", "$RESOURCE/tarnwick-cleaner.exe", false},
  };
  s.openPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  return s;
}

}  // namespace

// Names compare exactly, case included, and a module that is not listed admits nothing. "*" admits
// whatever call name is asked for, so "Os" passes any call but "Fs" only its ten.
bool HostConfiguration::admits(std::string_view module, std::string_view call) const {
  return std::any_of(allowList.begin(), allowList.end(), [&](const ModuleAllowance& allowance) {
    if (allowance.module != module) return false;
    return std::any_of(allowance.calls.begin(), allowance.calls.end(),
                       [&](const std::string& admitted) { return admitted == "*" || admitted == call; });
  });
}

Result<std::regex> compileOpenPattern(const std::string& pattern) {
  try {
    // std::regex reports a malformed pattern by throwing; the catch turns that into a failed
    // Result, which the caller can test like the others.
    return std::regex(pattern, std::regex::ECMAScript);
  } catch (const std::regex_error& error) {
    return fail("invalid open pattern: " + std::string(error.what()));
  }
}

Result<HostConfiguration> buildHostConfiguration() {
  auto version = parseVersion("1.0.0");
  if (!version) return fail(version.error());

  HostConfiguration config;
  config.identity = {"Tarnwick", *version, "A tarnwick tool for Windows 10", "com.tarnwick.application"};
  // mainWindow() takes the front of this list, so it must never be empty.
  config.windows = {mainWindowSettings()};
  config.page = {"../dist", "http://localhost:1420/", true, false, std::nullopt, "direct", {}};
  config.allowList = allowList();
  config.scopes = scopes();
  return config;
}

}  // namespace tarnwick
