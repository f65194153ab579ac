#!/usr/bin/env bash
# Configures and builds the program as if GoogleTest were not installed: the tests are left out
# with one notice and the program builds; asking for the tests then fails at configure time.
#
#   bash tests/no_test_tools_test.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-no-gtest-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "build without the test tools: $*"
    exit 1
}

cmake -S "$root" -B "$scratch/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/configure" 2>&1 ||
    fail "configure failed"$'\n'"$(cat "$scratch/configure")"
notices=$(grep -c 'GoogleTest not found' "$scratch/configure" || true)
[[ $notices == 1 ]] || fail "$notices notices of the missing tests"$'\n'"$(cat "$scratch/configure")"
cmake --build "$scratch/build" -j "$(nproc)" >"$scratch/make" 2>&1 ||
    fail "the build failed"$'\n'"$(cat "$scratch/make")"
"$scratch/build/linkstat" --version >/dev/null || fail "the program does not run"
[[ ! -e $scratch/build/unit_tests && ! -e $scratch/build/end_to_end_tests ]] ||
    fail "tests were built"

if cmake -S "$root" -B "$scratch/insist" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DLINKSTAT_TESTS=ON \
    >"$scratch/insist.out" 2>&1; then
    fail "-DLINKSTAT_TESTS=ON configured without GoogleTest"
fi
grep -q 'GTest' "$scratch/insist.out" || fail "the failure does not name GoogleTest"$'\n'"$(cat "$scratch/insist.out")"
