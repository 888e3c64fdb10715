#pragma once
// Failures that nobody waits for leave one line on standard error when QUORVEL_LOG is set,
// so a user's report can say what went wrong. Never pass note text, tokens or clipboard
// contents here.

#include <string_view>

namespace quorvel {

void trace(std::string_view what);

}  // namespace quorvel
