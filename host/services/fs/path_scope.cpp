#include "services/fs/path_scope.h"

#include <algorithm>

#include "services/fs/windows_path.h"
#include "text/utf8.h"

namespace tarnwick::services::fs {
namespace {

constexpr std::string_view kExtendedPrefix = "\\\\?\\";
constexpr std::string_view kResourceVariable = "$RESOURCE";

bool isValidUnicode(const std::string& text) { return !text::findUtf8Fault(text); }

// `suffix` after `pattern`, with one separator between them where a root
// ("C:\") already ends in one.
std::string withSuffix(std::string_view pattern, const std::string& suffix) {
  if (!suffix.empty() && !pattern.empty() && isPathSeparator(suffix.front()) && isPathSeparator(pattern.back()))
    return std::string(pattern) + suffix.substr(1);
  return std::string(pattern) + suffix;
}

// A configured pattern as text and as the path it names: "$RESOURCE" becomes
// the resource folder (taken literally in the pattern), ".." names are
// dropped and the names are joined again with backslashes.
struct PreparedText {
  std::string pattern;
  std::string path;
};

PreparedText prepare(const std::string& configured, const std::string& resourceFolder) {
  WindowsPath parsed = WindowsPath::parse(configured);
  std::erase(parsed.names, "..");
  bool fromResource = parsed.prefix.empty() && !parsed.rooted && !parsed.names.empty() &&
                      parsed.names.front() == kResourceVariable;
  if (!fromResource) return {parsed.text(), parsed.text()};

  parsed.names.erase(parsed.names.begin());
  std::string rest = parsed.text();
  std::string folder = normalizeWindowsPath(resourceFolder);
  if (rest.empty()) return {escapeGlob(folder), folder};
  return {joinWindowsPath(escapeGlob(folder), rest), joinWindowsPath(folder, rest)};
}

}  // namespace

PathScope::PathScope(std::shared_ptr<const platform::FileSystem> files, const std::string& resourceFolder,
                     const std::vector<std::string>& patterns)
    : files_(std::move(files)) {
  for (const std::string& configured : patterns) {
    PreparedText prepared = prepare(configured, resourceFolder);
    addPrepared(prepared.pattern, prepared.path, "");
  }
}

void PathScope::addPrepared(const std::string& text, const std::string& existingPath, const std::string& suffix) {
  std::vector<Glob> added{Glob(withSuffix(text, suffix))};
  if (files_->exists(existingPath)) {
    auto canonical = files_->canonicalPath(existingPath);
    if (canonical && *canonical && isValidUnicode(**canonical)) {
      std::string_view path = **canonical;
      path.remove_prefix(kExtendedPrefix.size());  // the prefix's "?" is meant as one
      added.emplace_back(withSuffix(std::string(kExtendedPrefix) + escapeGlob(path), suffix));
    }
  } else {
    added.emplace_back(withSuffix(std::string(kExtendedPrefix) + text, suffix));
  }
  std::lock_guard lock(mutex_);
  allowed_.insert(allowed_.end(), added.begin(), added.end());
}

void PathScope::admitDropped(const std::string& windowsPath, bool isFolder) {
  std::string path = normalizeWindowsPath(windowsPath);
  if (path.empty() || !isValidUnicode(path)) return;  // no path could ever match it
  addPrepared(escapeGlob(path), path, "");
  if (isFolder) addPrepared(escapeGlob(path), path, "\\*");
}

std::optional<std::string> PathScope::testedForm(const std::string& path) const {
  if (!isValidUnicode(path)) return std::nullopt;
  // The scope judges where a path really leads, whether it exists or not: a
  // missing file below a link is judged by the link's target, and a link
  // that leads out of the drive (or cannot be followed) is refused.
  auto located = files_->canonicalPath(path);
  if (!located) return std::nullopt;
  std::string tested = located->has_value() ? **located : normalizeWindowsPath(path);
  if (!isValidUnicode(tested)) return std::nullopt;
  return tested;
}

bool PathScope::anyPatternMatches(const std::string& tested) const {
  std::lock_guard lock(mutex_);
  return std::any_of(allowed_.begin(), allowed_.end(), [&](const Glob& glob) { return glob.matches(tested); });
}

bool PathScope::admits(const std::string& path) const {
  auto tested = testedForm(path);
  return tested && anyPatternMatches(*tested);
}

bool PathScope::admitsReached(const std::string& reachedPath) const {
  std::string tested = normalizeWindowsPath(reachedPath);
  return isValidUnicode(tested) && anyPatternMatches(tested);
}

Status PathScope::check(const std::string& path) const {
  if (admits(path)) return Done{};
  return scopeRefusal(path);
}

Error scopeRefusal(const std::string& path) { return fail("path not allowed on the configured scope: " + path); }

std::vector<std::string> PathScope::patterns() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Glob& glob : allowed_) out.push_back(glob.pattern());
  return out;
}

}  // namespace tarnwick::services::fs
