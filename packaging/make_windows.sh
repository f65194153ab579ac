#!/usr/bin/env bash
# Makes what a Windows user downloads from the Windows build (build-windows/, configured with
# the MinGW toolchain when it is missing): linkstat-VERSION-windows-x86_64.zip (the program, the
# README as text, the licences, the sample log and run_sample.bat) and the installer
# linkstat-VERSION-windows-x86_64-setup.exe, with SHA256SUMS of both and the winget manifest in
# winget/ (the installer's address from LINKSTAT_INSTALLER_URL, else left for the release):
#
#   bash packaging/make_windows.sh [OUTDIR]     (default build-windows-packages/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-windows-packages}" && cd "${1:-$root/build-windows-packages}" && pwd)
build=$root/build-windows
version=$(sed -n 's/^project(linkstat VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=linkstat-$version-windows-x86_64

if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target linkstat >/dev/null

# Text files with CR LF, as Notepad and every Windows reader expect.
as_text() {
    sed 's/\r$//; s/$/\r/' "$1" >"$2"
}

stage=$out/$name
rm -rf "$stage"
mkdir -p "$stage"
cp "$build/linkstat.exe" "$stage/"
as_text "$root/README.md" "$stage/README.txt"
as_text "$root/LICENSE" "$stage/LICENSE.txt"
as_text "$root/third_party/uplot/LICENSE" "$stage/LICENSE-uPlot.txt"
cp "$root/examples/sample.log" "$stage/"
as_text "$root/packaging/windows/run_sample.bat" "$stage/run_sample.bat"

# Every file carries the release date, so that the zip is the same bytes whenever it is made.
read -r _ date < <(sed -n 's/^## \[\([^]]*\)\] - \([0-9-]*\)$/\1 \2/p' "$root/CHANGELOG.md")
touch -d "${date:-2026-01-01} 00:00:00" "$stage" "$stage"/*
rm -f "$out/$name.zip"
(cd "$out" && TZ=UTC zip -qrX "$name.zip" "$name")

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
    "$root/packaging/windows/linkstat.nsi"
(cd "$out" && sha256sum "$name.zip" "$name-setup.exe" >SHA256SUMS)

# winget takes the installer's SHA-256 in capitals.
sum=$(sha256sum "$out/$name-setup.exe" | cut -d' ' -f1 | tr a-f A-F)
rm -rf "$out/winget"
mkdir "$out/winget"
for manifest in "$root"/packaging/winget/*.yaml; do
    sed -e "s|@VERSION@|$version|g" -e "s|@SHA256@|$sum|g" \
        -e "s|@INSTALLER_URL@|${LINKSTAT_INSTALLER_URL:-@INSTALLER_URL@}|g" \
        "$manifest" >"$out/winget/$(basename "$manifest")"
done
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
echo "$out/SHA256SUMS"
