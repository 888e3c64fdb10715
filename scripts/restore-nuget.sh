#!/usr/bin/env bash
# Restores the NuGet packages of scripts/deps/nuget-windows.txt into .deps/nuget/ (git-ignored)
# with the .NET SDK, through a throw-away project file that names only those packages, and
# checks each package file against the SHA-512 pinned there. The Windows build
# (cmake/windows.cmake) reads them from there. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

list=scripts/deps/nuget-windows.txt
packages_dir=.deps/nuget
stamp="$packages_dir/.quorvel-restored"
[[ -f "$stamp" && ! "$list" -nt "$stamp" ]] && exit 0

if ! command -v dotnet >/dev/null; then
  echo "restore-nuget: the .NET SDK (dotnet) is needed to restore $list" >&2
  exit 1
fi

project_dir=$(mktemp -d)
trap 'rm -rf "$project_dir"' EXIT
{
  echo '<Project Sdk="Microsoft.NET.Sdk">'
  # No implicit framework packages: the restore brings the listed packages only.
  echo '  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework><DisableImplicitFrameworkReferences>true</DisableImplicitFrameworkReferences></PropertyGroup>'
  echo '  <ItemGroup>'
  while read -r name version _hash; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    echo "    <PackageReference Include=\"$name\" Version=\"[$version]\" />"
  done < "$list"
  echo '  </ItemGroup>'
  echo '</Project>'
} > "$project_dir/restore.csproj"

echo "Restoring NuGet packages into $packages_dir"
mkdir -p "$packages_dir"
DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
  dotnet restore "$project_dir/restore.csproj" --packages "$(pwd)/$packages_dir" --verbosity quiet

while read -r name version hash _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  id=${name,,}
  package="$packages_dir/$id/$version/$id.$version.nupkg"
  [[ -f "$package" ]] || { echo "restore-nuget: $name $version was not restored" >&2; exit 1; }
  actual=$(openssl dgst -sha512 -binary "$package" | base64 -w0)
  if [[ "$actual" != "$hash" ]]; then
    rm -rf "${packages_dir:?}/$id/$version"
    echo "restore-nuget: $name $version is not the package pinned in $list (SHA-512 $actual); removed" >&2
    exit 1
  fi
done < "$list"
touch "$stamp"
