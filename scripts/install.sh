#!/usr/bin/env bash
# Installs a built quorvel for the current user: the program, its desktop entry (which
# also makes it the handler of quorvel:// sign-in links) and its icons.
#   scripts/install.sh BUILD_DIR PREFIX
# The program is laid out as updates expect it (src/platform/linux/install_layout.h):
#   PREFIX/lib/quorvel/versions/<version>/bin/quorvel
#   PREFIX/lib/quorvel/current -> versions/<version>      switched by one rename
#   PREFIX/bin/quorvel -> ../lib/quorvel/current/bin/quorvel
# A failure to register the link handler is reported and otherwise ignored: the program
# runs, only sign-in links from the browser do not reach it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:?usage: install.sh BUILD_DIR PREFIX}
prefix=${2:?usage: install.sh BUILD_DIR PREFIX}
program="$build_dir/bin/quorvel"
fail() { echo "install: $*" >&2; exit 1; }
[[ -x "$program" ]] || fail "$program is missing; build it first"
[[ -s "$build_dir/version.txt" ]] || fail "$build_dir/version.txt is missing; configure the build again"
version=$(head -n1 "$build_dir/version.txt")
[[ "$version" =~ ^[0-9A-Za-z][0-9A-Za-z.+_-]{0,63}$ ]] || fail "the build's version '$version' cannot name a folder"

prefix=$(mkdir -p "$prefix" && cd "$prefix" && pwd)
root="$prefix/lib/quorvel"
versions="$root/versions"
mkdir -p "$versions" "$prefix/bin"
# The new version is put together under a hidden name (a later start of the program
# removes it if this script is cut short), then moved into place.
incoming=$(mktemp -d "$versions/.incoming-XXXXXXXX")
install -D -m 0755 "$program" "$incoming/bin/quorvel"
if [[ -f "$build_dir/bin/quorvel.minisig" ]]; then
  install -m 0644 "$build_dir/bin/quorvel.minisig" "$incoming/bin/quorvel.minisig"
fi
chmod 0755 "$incoming"
if [[ -e "$versions/$version" ]]; then
  # The same version again: the old copy goes aside under a hidden name first.
  mv -T "$versions/$version" "$(mktemp -u "$versions/.incoming-XXXXXXXX")"
fi
mv -T "$incoming" "$versions/$version"

# Replaces `name` with a link to `target` in one rename, whatever stood there before.
switch_link() {
  local target=$1 name=$2 staged
  staged="$(dirname "$name")/.current-$$-$RANDOM"
  ln -s "$target" "$staged"
  mv -T "$staged" "$name"
}
switch_link "versions/$version" "$root/current"
switch_link "../lib/quorvel/current/bin/quorvel" "$prefix/bin/quorvel"
# Earlier versions: a program still running from one keeps its files until it ends.
for old in "$versions"/* "$versions"/.incoming-*; do
  [[ -e "$old" && "$old" != "$versions/$version" ]] && rm -rf -- "$old"
done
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
echo "install: quorvel $version is in $root (started as $prefix/bin/quorvel)"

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
