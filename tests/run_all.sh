#!/usr/bin/env bash
# Builds and runs every test: a bounded fuzzing run, the unit and end-to-end suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under ThreadSanitizer, the same suites
# in a release build, the fault and memory sweeps on the release build, then cross-built for
# aarch64, armhf and s390x and run under qemu-user, and for Windows under Wine with its zip and
# installer; then the Debian packages made from those builds and checked, and a build without
# GoogleTest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

echo "== fuzzing for ${FUZZ_SECONDS:-60} s"
bash "$root/fuzz/run.sh" "${FUZZ_SECONDS:-60}"

# suite DIR CMAKE_ARGS...: configures and builds the tests in DIR and runs them.
suite() {
    local dir=$root/$1
    shift
    cmake -S "$root" -B "$dir" -DLINKSTAT_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
suite build-asan -DCMAKE_CXX_COMPILER=clang++ -DLINKSTAT_SANITIZE=ON

echo "== tests under ThreadSanitizer"
suite build-tsan -DCMAKE_CXX_COMPILER=clang++ -DLINKSTAT_SANITIZE_THREAD=ON

echo "== tests in the release build"
suite build -DCMAKE_BUILD_TYPE=Release

echo "== fault sweep: one failing system call at a time, under strace"
bash "$root/tests/fault_sweep.sh" "$root/build"

echo "== memory sweep: the run under a stepped address-space limit"
bash "$root/tests/memory_sweep.sh" "$root/build"

for arch in aarch64 armhf s390x windows; do
    bash "$root/tests/cross.sh" "$arch"
done

# The packages are made from the release and cross builds above.
echo "== the Debian packages"
bash "$root/tests/package_test.sh"

echo "== a build without GoogleTest"
bash "$root/tests/no_test_tools_test.sh"
