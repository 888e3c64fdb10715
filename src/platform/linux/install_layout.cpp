/*
 * Works out from path names alone where an executable stands in the versioned installation, and
 * vets outside names before they become paths. Nothing here touches the disk, so links in a path
 * must be followed before it is passed in. lasting_program_path builds on layout_of, which applies
 * valid_version_folder_name to the version folder.
 */
#include "platform/linux/install_layout.h"

#include <string>

namespace quorvel::platform::linux_desktop {

std::optional<InstallLayout> layout_of(const std::filesystem::path& executable) {
  if (!executable.is_absolute() || !executable.has_filename()) return std::nullopt;
  const auto bin = executable.parent_path();
  const auto version_folder = bin.parent_path();
  const auto versions = version_folder.parent_path();
  // For /opt/q/versions/1.4.0/bin/quorvel this compares "bin" and "versions", which leaves /opt/q
  // as the root.
  if (bin.filename() != "bin" || versions.filename() != kVersionsFolder) return std::nullopt;
  if (!valid_version_folder_name(version_folder.filename().string())) return std::nullopt;
  return InstallLayout{versions.parent_path(), version_folder, executable.filename()};
}

std::filesystem::path lasting_program_path(const std::filesystem::path& executable) {
  const auto layout = layout_of(executable);
  if (!layout) return executable;
  return layout->root / kCurrentLink / "bin" / layout->program_name;
}

bool valid_version_folder_name(std::string_view version) {
  if (version.empty() || version.size() > 64 || version.front() == '.') return false;
  for (char c : version) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '-' || c == '+' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::filesystem::path> safe_archive_path(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  while (name.ends_with('/')) name.remove_suffix(1);
  // Both ends are trimmed by now, so "./bin/" has become "bin" and "./" alone is empty and
  // refused; "a//b" fails below on its empty piece.
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::filesystem::path path;
  while (!name.empty()) {
    const auto end = name.find('/');
    const std::string_view piece = name.substr(0, end);
    if (piece.empty() || piece == "." || piece == ".." || piece.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    path /= std::string(piece);
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  return path;
}

}  // namespace quorvel::platform::linux_desktop
