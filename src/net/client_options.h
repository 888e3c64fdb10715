#pragma once
// The HTTPS client's options for this build.

#include <string_view>

#include "net/https_client.h"
#include "platform/api/system.h"

namespace quorvel::net {

// Names a PEM file whose certificate authority test builds trust for loopback hosts.
inline constexpr const char* kTestCaVariable = "QUORVEL_TEST_CA_FILE";

// Plain http to loopback hosts, for the stand-in web service (`make devservice`): dev
// builds only, so a prod build never speaks plain http. Links opened in the browser
// follow the same rule (about/external_link.h).
constexpr bool speaks_plain_http_to_loopback(std::string_view build_env) { return build_env == "dev"; }
static_assert(!speaks_plain_http_to_loopback("prod"));

// Test builds ("test" flavour) honour kTestCaVariable; every other build ignores it, so a
// shipped program trusts nothing but the system's certificate authorities.
ClientOptions client_options_for_build(platform::System& system);

// The same rule with the flavour given, for tests.
ClientOptions client_options_for(std::string_view build_env, platform::System& system);

}  // namespace quorvel::net
