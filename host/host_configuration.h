// The host's read-only configuration, fixed at build time. Nothing at run
// time (no file, argument or environment variable) changes it.
#pragma once

#include <array>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarnwick {

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
};

struct Identity {
  std::string productName;
  SemanticVersion version;
  std::string description;
  std::string identifier;
};

// The 33 settings of a window, in their documented order; an empty optional
// means the window system's default applies.
struct WindowSettings {
  std::string label;
  std::string url;
  std::optional<std::string> userAgent;
  bool fileDropEnabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 0, height = 0;
  std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnTop = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> theme;
  std::string titleBarStyle;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
};

struct PageSettings {
  std::string distributionFolder;  // relative to the host's sources
  std::string developmentAddress;  // used only by development builds
  bool globalApiObject = true;
  bool freezePrototype = false;
  std::optional<std::string> contentSecurityPolicy;
  std::string callPattern;  // "direct": no isolating frame
  std::vector<std::string> remoteOriginsAllowedToCall;
};

struct ModuleAllowance {
  std::string module;
  std::vector<std::string> calls;
};

struct ProgramEntry {
  std::string name;     // what the page sends as `program`
  std::string program;  // what is started ($RESOURCE resolved at start-up)
  bool companion = false;
};

struct Scopes {
  std::vector<std::string> pathPatterns;  // as configured, "$RESOURCE" unresolved
  std::vector<ProgramEntry> programs;     // as configured, "$RESOURCE" unresolved
  std::string openPattern;
  std::vector<std::string> localFilePatterns;  // the second origin's files: none
  std::vector<std::string> httpAddresses;      // the Http module's scope: none
};

struct HostConfiguration {
  Identity identity;
  std::vector<WindowSettings> windows;  // exactly one: the main window
  PageSettings page;
  std::vector<ModuleAllowance> allowList;
  Scopes scopes;

  const WindowSettings& mainWindow() const { return windows.front(); }
  bool admits(std::string_view module, std::string_view call) const;
};

// Builds the configuration from its constants.
Result<HostConfiguration> buildHostConfiguration();

// The `open` expression, compiled once at start-up.
Result<std::regex> compileOpenPattern(const std::string& pattern);

}  // namespace tarnwick
