/*
 * Pins what buildHostConfiguration returns: the calls it admits, the main window, the identity and
 * the pattern for addresses to open. Each test builds its own configuration and stops if that
 * fails, because the later checks dereference it.
 */
#include <gtest/gtest.h>

#include "host_configuration.h"

namespace tarnwick {
namespace {

TEST(HostConfiguration, AdmitsTheModulesCallsAndNothingElse) {
  auto config = buildHostConfiguration();
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->admits("Shell", "execute"));
  EXPECT_TRUE(config->admits("Fs", "removeDir"));
  EXPECT_TRUE(config->admits("Dialog", "askDialog"));
  EXPECT_TRUE(config->admits("Clipboard", "readText"));  // the unused modules are admitted whole
  EXPECT_FALSE(config->admits("Shell", "spawn"));
  EXPECT_FALSE(config->admits("Cli", "getMatches"));
  // Module names match by exact case.
  EXPECT_FALSE(config->admits("shell", "execute"));
  // The total catches an added entry that no check by name would notice, so it changes with the
  // list.
  EXPECT_EQ(config->allowList.size(), 13u);
}

TEST(HostConfiguration, MainWindowAndIdentity) {
  auto config = buildHostConfiguration();
  ASSERT_TRUE(config);
  const auto& window = config->mainWindow();
  EXPECT_EQ(window.title, "Tarnwick ~ 2023");
  EXPECT_EQ(window.width, 575.0);
  EXPECT_EQ(window.height, 350.0);
  EXPECT_FALSE(window.resizable);
  EXPECT_TRUE(window.alwaysOnTop);
  EXPECT_EQ(config->identity.version.major, 1u);
  EXPECT_EQ(config->identity.identifier, "com.tarnwick.application");
}

TEST(HostConfiguration, OpenPatternAdmitsOnlyWebMailAndPhoneAddresses) {
  auto config = buildHostConfiguration();
  ASSERT_TRUE(config);
  auto pattern = compileOpenPattern(config->scopes.openPattern);
  ASSERT_TRUE(pattern);
  for (const char* admitted : {"https://example.com", "http://x.y", "mailto:someone@x", "tel:12345"})
    EXPECT_TRUE(std::regex_search(admitted, *pattern)) << admitted;
  for (const char* refused : {"file:///etc/passwd", "https://", "javascript:alert(1)", "C:\\Windows\\x.exe", " https://x"})
    EXPECT_FALSE(std::regex_search(refused, *pattern)) << refused;
  EXPECT_FALSE(compileOpenPattern("(unclosed"));
}

}  // namespace
}  // namespace tarnwick
