#pragma once
// The update manifest: {"version", "notes", "pub_date", "platforms": {"<os>-<arch>":
// {"url", "signature"}}, "minimumVersion"?}.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::updater {

struct ReleaseDownload {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

struct Release {
  std::string version;
  // Only when the manifest holds a string there; anything else is ignored.
  std::optional<std::string> minimum_version;
  // The entry for this build's platform, when the manifest has one.
  std::optional<ReleaseDownload> download;
};

// Fails on anything that is not a manifest: bad JSON, no string version, a platform entry
// without string url and signature.
Result<Release> parse_manifest(std::string_view body, std::string_view platform_key);

}  // namespace quorvel::updater
