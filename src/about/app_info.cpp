/*
 * Gathers the build's version, flavour and URL scheme constants into a new JSON object per call.
 */
#include "about/app_info.h"

#include "common/build_config.h"

namespace quorvel::about {

Json app_info() {
  Json info = Json::object();
  info["version"] = build::kVersion;
  info["buildEnv"] = build::kBuildEnv;
  info["scheme"] = build::kScheme;
  return info;
}

}  // namespace quorvel::about
