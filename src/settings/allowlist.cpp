/*
 * Checks a list of program names and removes its duplicates. An entry must end in .exe in any
 * letter case, fit the length limit and hold no path separator, wildcard or other forbidden
 * character. One bad entry or too many entries refuse the whole list.
 */
#include "settings/allowlist.h"

#include <algorithm>
#include <string_view>

#include "common/ascii.h"

namespace quorvel::settings {
namespace {

constexpr std::string_view kForbiddenCharacters = "\\/:*?\"<>|";
constexpr std::string_view kProgramSuffix = ".exe";

}  // namespace

bool is_program_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxProgramNameBytes) return false;
  if (name.size() < kProgramSuffix.size() ||
      !ascii::equal_ignoring_case(std::string_view(name).substr(name.size() - kProgramSuffix.size()),
                                 kProgramSuffix)) {
    return false;
  }
  return name.find_first_of(kForbiddenCharacters) == std::string::npos;
}

Result<std::vector<std::string>> normalise_allowlist(const std::vector<std::string>& entries) {
  if (entries.size() > kMaxAllowlistEntries) return fail(kAllowlistRule);
  for (const auto& entry : entries) {
    if (!is_program_name(entry)) return fail(kAllowlistRule);
  }
  std::vector<std::string> kept;
  // The first spelling and the order are kept: "A.exe", "b.exe", "a.EXE" gives "A.exe", "b.exe".
  for (const auto& entry : entries) {
    const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const std::string& earlier) {
      return ascii::equal_ignoring_case(earlier, entry);
    });
    if (!repeated) kept.push_back(entry);
  }
  return kept;
}

}  // namespace quorvel::settings
