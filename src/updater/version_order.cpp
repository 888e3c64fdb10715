#include "updater/version_order.h"

#include <algorithm>
#include <charconv>

namespace quorvel::updater {
namespace {

std::uint64_t piece_value(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

}  // namespace

std::vector<std::uint64_t> version_pieces(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  std::vector<std::uint64_t> pieces;
  while (pieces.size() < 3) {
    const auto end = version.find_first_of(".-+");
    pieces.push_back(piece_value(version.substr(0, end)));
    if (end == std::string_view::npos) break;
    version.remove_prefix(end + 1);
  }
  return pieces;
}

int compare_versions(std::string_view a, std::string_view b) {
  const auto left = version_pieces(a);
  const auto right = version_pieces(b);
  const auto order = std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace quorvel::updater
