/*
 * Checks which addresses may be handed to an external opener program, and that opening one starts
 * that program. The opener's name is passed in, so a harmless command or a missing one can take
 * its place.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/sdl/desktop_system.h"

namespace zelmora::engine::sdl {
namespace {

TEST(DesktopSystem, OpensOnlyWebAndMailAddresses) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/ludo?x=1&y=2", true},
      {"http://example.org", true},
      {"mailto:support@example.org?subject=Zelmora", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"https://", false},
      {"javascript:alert(1)", false},
      {"https://example.org/\nrm -rf ~", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.ok) << c.url;
}

TEST(DesktopSystem, StartsTheOpenerWithTheAddressAsOneArgument) {
  Logger log("test", LogLevel::Error);
  // `true` stands in for xdg-open: it accepts any argument and exits.
  DesktopSystem system(log, "true");
  system.OpenUrl("https://example.org/a b;echo x");
  system.OpenUrl("file:///etc/passwd");
  // One entry holds the whole address, with its space and semicolon, and the refused address left
  // none.
  EXPECT_EQ(system.opened(), (std::vector<std::string>{"https://example.org/a b;echo x"}));
  EXPECT_TRUE(log.capture().Contains("Refused to open address: file:///etc/passwd"));
  DesktopSystem missing(log, "zelmora-no-such-opener");
  missing.OpenUrl("https://example.org");
  EXPECT_TRUE(missing.opened().empty());
  EXPECT_TRUE(log.capture().Contains("Could not start zelmora-no-such-opener"));
  EXPECT_TRUE(system.IsNetworkReachable());
}

}  // namespace
}  // namespace zelmora::engine::sdl
