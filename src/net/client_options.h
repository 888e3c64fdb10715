#pragma once
// The HTTPS client's options for this build.

#include "net/https_client.h"
#include "platform/api/system.h"

namespace quorvel::net {

// Names a PEM file whose certificate authority test builds trust for loopback hosts.
inline constexpr const char* kTestCaVariable = "QUORVEL_TEST_CA_FILE";

// Test builds ("test" flavour) honour kTestCaVariable; every other build ignores it, so a
// shipped program trusts nothing but the system's certificate authorities.
ClientOptions client_options_for_build(platform::System& system);

// The same rule with the flavour given, for tests.
ClientOptions client_options_for(std::string_view build_env, platform::System& system);

}  // namespace quorvel::net
