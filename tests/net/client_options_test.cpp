#include "net/client_options.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"

namespace quorvel::net {
namespace {

TEST(ClientOptions, OnlyTestBuildsTrustALoopbackTestAuthority) {
  platform::fake::FakeSystem system;
  system.set_env(kTestCaVariable, "/tmp/test-ca.pem");
  EXPECT_EQ(client_options_for("test", system).loopback_test_ca, std::filesystem::path("/tmp/test-ca.pem"));
  for (const char* flavour : {"prod", "demo", "dev"}) {
    EXPECT_FALSE(client_options_for(flavour, system).loopback_test_ca) << flavour;
  }
  system.set_env(kTestCaVariable, "");
  EXPECT_FALSE(client_options_for("test", system).loopback_test_ca);
}

}  // namespace
}  // namespace quorvel::net
