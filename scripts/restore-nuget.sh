#!/usr/bin/env bash
# Restores the NuGet packages of scripts/deps/nuget-windows.txt into .deps/nuget/ (git-ignored)
# with the .NET SDK, through a throw-away project file that names only those packages.
# The Windows build (cmake/windows.cmake) reads them from there. Safe to run again.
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
  echo '  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>'
  echo '  <ItemGroup>'
  while read -r name version _; do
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
touch "$stamp"
