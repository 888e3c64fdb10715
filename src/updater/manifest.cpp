/*
 * Reads the update manifest's JSON into a Release, failing on a malformed document but treating a
 * missing platform as a valid release without a download.
 */
#include "updater/manifest.h"

#include "bridge/json.h"

namespace quorvel::updater {

Result<Release> parse_manifest(std::string_view body, std::string_view platform_key) {
  // The false turns exceptions off: bad JSON comes back as a discarded value, tested on the next
  // line.
  const Json manifest = Json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return fail("The update manifest is not a JSON object");
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string() || version->get<std::string>().empty()) {
    return fail("The update manifest has no version");
  }
  Release release;
  release.version = version->get<std::string>();
  if (const auto minimum = manifest.find("minimumVersion"); minimum != manifest.end() && minimum->is_string()) {
    release.minimum_version = minimum->get<std::string>();
  }
  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return release;
  const auto entry = platforms->find(std::string(platform_key));
  if (entry == platforms->end()) return release;
  // An entry that is not an object gets end() for both iterators, so the test below rejects it
  // before anything is dereferenced. An entry of "x" is thus incomplete, while an absent one
  // returned above without an error.
  const auto url = entry->is_object() ? entry->find("url") : entry->end();
  const auto signature = entry->is_object() ? entry->find("signature") : entry->end();
  if (url == entry->end() || signature == entry->end() || !url->is_string() || !signature->is_string()) {
    return fail("The update manifest's entry for " + std::string(platform_key) + " is incomplete");
  }
  release.download = ReleaseDownload{url->get<std::string>(), signature->get<std::string>()};
  return release;
}

}  // namespace quorvel::updater
