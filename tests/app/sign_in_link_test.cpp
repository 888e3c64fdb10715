// Which links reach the page as auth-callback, and in what form.

#include "app/sign_in_link.h"

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

TEST(SignInLink, OnlyTheCallbackOfTheAuthHostIsTakenInItsNormalForm) {
  struct Case {
    const char* link;
    // Empty when the link is refused, otherwise the exact text that is passed on.
    std::optional<std::string> taken;
  };
  const Case cases[] = {
      {"quorvel://auth/callback?code=abc&state=1", "quorvel://auth/callback?code=abc&state=1"},
      {"quorvel://auth/callback", "quorvel://auth/callback"},
      {"quorvel://auth/callback/", "quorvel://auth/callback/"},
      {"quorvel://auth/callback///?code=1#done", "quorvel://auth/callback///?code=1#done"},
      {"QuorVel://auth/callback?code=1", "quorvel://auth/callback?code=1"},
      {"quorvel://auth/callback?code=a b", "quorvel://auth/callback?code=a%20b"},
      {"quorvel://auth/x/../callback", "quorvel://auth/callback"},
      {"quorvel://auth/callbacks", std::nullopt},
      {"quorvel://auth/other/callback", std::nullopt},
      {"quorvel://auth/", std::nullopt},
      {"quorvel://AUTH/callback", std::nullopt},
      // Host and path compare as written, never decoded or moved.
      {"quorvel://%61uth/callback", std::nullopt},
      {"quorvel://auth/%63allback", std::nullopt},
      {"quorvel:///auth/callback", std::nullopt},
      // Bytes that are not text stay bytes: percent-encoded, never U+FFFD.
      {"quorvel://auth/callback?code=\xFF\xFE#\xC3", "quorvel://auth/callback?code=%FF%FE#%C3"},
      {"quorvel://authx/callback", std::nullopt},
      {"https://auth/callback", std::nullopt},
      {"quorvelx://auth/callback", std::nullopt},
      {"quorvel:auth/callback", std::nullopt},
      {"--autostart", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign_in_link(c.link), c.taken) << c.link;
  }
}

TEST(SignInLink, ArgumentsKeepTheirOrderAndDropEverythingElse) {
  // The links are not sorted: b=2 is given before a=1 and comes out first. The option and the file
  // link between them are dropped without an error.
  EXPECT_EQ(sign_in_links({"--autostart", "quorvel://auth/callback?b=2", "file:///etc/passwd",
                           "quorvel://auth/callback?a=1"}),
            (std::vector<std::string>{"quorvel://auth/callback?b=2", "quorvel://auth/callback?a=1"}));
}

}  // namespace
}  // namespace quorvel::app
