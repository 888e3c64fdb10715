#pragma once
// The program list: file names of the programs in which the insert shortcut works.

#include <string>
#include <vector>

#include "common/result.h"

namespace quorvel::settings {

inline constexpr char kAllowlistRule[] = "The list takes up to 20 program names like Cornerstone.exe";
inline constexpr std::size_t kMaxAllowlistEntries = 20;
inline constexpr std::size_t kMaxProgramNameBytes = 260;

// True for a plain program file name: 1 to 260 bytes, ending in ".exe" in any ASCII case,
// without \ / : * ? " < > |.
bool is_program_name(const std::string& name);

// The list as it is stored: at most 20 entries (counted before duplicates are dropped),
// each a program name; entries equal to an earlier one apart from ASCII letter case are
// dropped, keeping the first spelling and the given order. Fails with kAllowlistRule.
Result<std::vector<std::string>> normalise_allowlist(const std::vector<std::string>& entries);

}  // namespace quorvel::settings
