/*
 * Checks which build flavours relax the network rules: "test" may trust an extra authority named
 * by an environment variable, and "dev" may use plain http to loopback.
 */
#include "net/client_options.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"

namespace quorvel::net {
namespace {

TEST(ClientOptions, OnlyTestBuildsTrustALoopbackTestAuthority) {
  platform::fake::FakeSystem system;
  system.set_env(kTestCaVariable, "/tmp/test-ca.pem");
  EXPECT_EQ(client_options_for("test", system).loopback_test_ca, std::filesystem::path("/tmp/test-ca.pem"));
  // The variable is still set here, so the flavour alone must keep the authority out.
  for (const char* flavour : {"prod", "demo", "dev"}) {
    EXPECT_FALSE(client_options_for(flavour, system).loopback_test_ca) << flavour;
  }
  system.set_env(kTestCaVariable, "");
  EXPECT_FALSE(client_options_for("test", system).loopback_test_ca);
}

TEST(ClientOptions, OnlyDevBuildsSpeakPlainHttpToLoopback) {
  platform::fake::FakeSystem system;
  const struct {
    const char* flavour;
    bool plain_http;
  } cases[] = {{"dev", true}, {"prod", false}, {"demo", false}, {"test", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(client_options_for(c.flavour, system).plain_http_to_loopback, c.plain_http) << c.flavour;
  }
  // Options built without a flavour must start strict.
  EXPECT_FALSE(ClientOptions{}.plain_http_to_loopback);
}

}  // namespace
}  // namespace quorvel::net
