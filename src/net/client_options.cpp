/*
 * Fills the HTTPS client's options from the build flavour, and reads the environment only when
 * that flavour is "test".
 */
#include "net/client_options.h"

#include "common/build_config.h"

namespace quorvel::net {

ClientOptions client_options_for(std::string_view build_env, platform::System& system) {
  ClientOptions options;
  options.user_agent = std::string("quorvel/") + build::kVersion;
  options.plain_http_to_loopback = speaks_plain_http_to_loopback(build_env);
  if (build_env == "test") {
    // An unset or empty variable leaves no test authority set.
    if (auto file = system.env(kTestCaVariable); file && !file->empty()) options.loopback_test_ca = *file;
  }
  return options;
}

ClientOptions client_options_for_build(platform::System& system) {
  return client_options_for(build::kBuildEnv, system);
}

}  // namespace quorvel::net
