#!/usr/bin/env bash
# Cross-builds the program and all its unit and end-to-end tests for one platform with Debian's
# cross compiler and runs them under qemu-user: tests/cross.sh aarch64|armhf|s390x.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
arch=${1:-}
toolchain=$root/cmake/toolchains/$arch.cmake
if [[ -z $arch || ! -f $toolchain ]]; then
    echo "usage: tests/cross.sh aarch64|armhf|s390x" >&2
    exit 2
fi
build=$root/build-$arch

echo "== tests on $arch under qemu-user"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DLINKSTAT_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
