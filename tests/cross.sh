#!/usr/bin/env bash
# Cross-builds the program and all its unit and end-to-end tests for one platform with Debian's
# cross compiler and runs them under qemu-user: tests/cross.sh aarch64|armhf|s390x. For windows,
# MinGW-w64 builds linkstat.exe and the unit tests, which run under Wine; the end-to-end suite,
# built for this machine, runs linkstat.exe under Wine, less the cases that need what Windows
# lacks (tests/windows_skips.txt); then the zip and the installer are made and tested.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
arch=${1:-}
toolchain=$root/cmake/toolchains/$arch.cmake
[[ $arch == windows ]] && toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
if [[ -z $arch || ! -f $toolchain ]]; then
    echo "usage: tests/cross.sh aarch64|armhf|s390x|windows" >&2
    exit 2
fi
build=$root/build-$arch

if [[ $arch != windows ]]; then
    echo "== tests on $arch under qemu-user"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DLINKSTAT_TESTS=ON >/dev/null
    cmake --build "$build" -j "$(nproc)"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
    exit 0
fi

# Wine's loader sits at 0x7d000000, and this kernel puts its brk heap anywhere in the gigabyte
# above it, now and then over 0x7ffe0000, where Wine maps the shared user data: about one start
# in 5,000 then ends with status 1 and no word ("failed to map the shared user data"). Without
# address randomisation the heap follows the loader; every process of the stage inherits that.
# A system that refuses the personality (a container's seccomp filter) runs the stage as it is.
if [[ ${LINKSTAT_WINE_FIXED_LAYOUT:-} != 1 ]]; then
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        LINKSTAT_WINE_FIXED_LAYOUT=1 exec setarch "$(uname -m)" -R bash "${BASH_SOURCE[0]}" "$@"
    fi
    echo "cross.sh: setarch -R refused; Wine's start may fail now and then" >&2
fi

echo "== tests on Windows under Wine"
wine=/usr/lib/wine/wine64
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
# A fresh prefix for every run, its start counted in the stage's time.
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the whole stage: a program that starts while an idle one is ending fails.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -p
"$wine" wineboot -i >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DLINKSTAT_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target linkstat linkstat_test_knobs unit_tests hold_file
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

e2e=$root/build-windows-e2e
cmake -S "$root" -B "$e2e" -DCMAKE_BUILD_TYPE=Release -DLINKSTAT_TESTS=ON \
    -DLINKSTAT_TESTED_PROGRAM="$build/linkstat.exe" \
    -DLINKSTAT_TESTED_KNOBS_PROGRAM="$build/linkstat_test_knobs.exe" -DLINKSTAT_TESTED_EMULATOR="$wine" \
    -DLINKSTAT_TESTED_ON_WINDOWS=ON -DLINKSTAT_TESTED_HOLD_FILE="$build/hold_file.exe" >/dev/null
cmake --build "$e2e" -j "$(nproc)" --target end_to_end_tests
skipped=()
while IFS=$'\t' read -r name reason; do
    [[ -z $name || $name == \#* ]] && continue
    echo "skipped on Windows: $name: $reason"
    skipped+=("$name")
done <"$root/tests/windows_skips.txt"
exclude=$(IFS='|'; echo "^(${skipped[*]//./\\.})\$")
ctest --test-dir "$e2e" --output-on-failure -j "$(nproc)" -E "$exclude"

bash "$root/tests/windows_package_test.sh" "$build"
