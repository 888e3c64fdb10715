#!/usr/bin/env bash
# Installs a built quorvel for the current user: the program, its desktop entry (which
# also makes it the handler of quorvel:// sign-in links) and its icons.
#   scripts/install.sh BUILD_DIR PREFIX
# A failure to register the link handler is reported and otherwise ignored: the program
# runs, only sign-in links from the browser do not reach it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:?usage: install.sh BUILD_DIR PREFIX}
prefix=${2:?usage: install.sh BUILD_DIR PREFIX}
program="$build_dir/bin/quorvel"
[[ -x "$program" ]] || { echo "install: $program is missing; build it first" >&2; exit 1; }

prefix=$(mkdir -p "$prefix" && cd "$prefix" && pwd)
install -D -m 0755 "$program" "$prefix/bin/quorvel"
for png in icons/*x*.png; do
  size=$(basename "$png" .png)
  install -D -m 0644 "$png" "$prefix/share/icons/hicolor/$size/apps/quorvel.png"
done
install -D -m 0644 icons/quorvel.svg "$prefix/share/icons/hicolor/scalable/apps/quorvel.svg"

# A plain path goes into Exec as it is (simple launchers, xdg-open among them, take the
# first word literally); one with reserved characters is quoted as the desktop entry
# format says: inside double quotes, " ` $ \ escaped, then backslashes doubled.
exec_path="$prefix/bin/quorvel"
if [[ "$exec_path" =~ [^A-Za-z0-9/._+-] ]]; then
  exec_path="\"$(printf '%s' "$exec_path" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')\""
fi
applications="$prefix/share/applications"
mkdir -p "$applications"
cat >"$applications/quorvel.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=quorvel
Comment=The note panel and insert shortcut for practice management systems
Exec=$exec_path %u
Icon=quorvel
Terminal=false
Categories=Office;MedicalSoftware;
MimeType=x-scheme-handler/quorvel;
StartupNotify=false
ENTRY
chmod 0644 "$applications/quorvel.desktop"
echo "install: quorvel is in $prefix/bin"

registered=yes
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
if ! command -v xdg-mime >/dev/null || ! xdg-mime default quorvel.desktop x-scheme-handler/quorvel 2>/dev/null; then
  registered=no
fi
if [[ $registered == yes ]]; then
  echo "install: quorvel:// links open quorvel"
else
  echo "install: could not register quorvel as the handler of quorvel:// links (sign-in from the browser will not reach it)" >&2
fi
