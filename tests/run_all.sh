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

# stage NAME SECONDS COMMAND...: runs one stage under a time limit, so that a hang fails with the
# stage's name. Each limit is some three times the stage's time on two cores (the whole command
# takes about 17 minutes there), so that a hang ends the run well within the CI's 40 minutes.
# Every test inside a stage has its own limit as well (CMakeLists.txt).
stage() {
    local name=$1 limit=$2 status=0
    shift 2
    echo "== $name"
    timeout -k 30 "$limit" "$@" || status=$?
    if ((status == 124 || status == 137)); then
        echo "run_all.sh: \"$name\" did not end within $limit s" >&2
    fi
    ((status == 0)) || exit "$status"
}

# suite DIR CMAKE_ARGS...: configures and builds the tests in DIR and runs them.
suite() {
    local dir=$root/$1
    shift
    cmake -S "$root" -B "$dir" -DLINKSTAT_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}
# The limit runs a program: the suite runs in a shell of its own.
export root jobs
export -f suite

stage "fuzzing for ${FUZZ_SECONDS:-60} s" $((180 + ${FUZZ_SECONDS:-60})) \
    bash "$root/fuzz/run.sh" "${FUZZ_SECONDS:-60}"

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer" 300 \
    bash -c 'suite "$@"' suite build-asan -DCMAKE_CXX_COMPILER=clang++ -DLINKSTAT_SANITIZE=ON

stage "tests under ThreadSanitizer" 300 \
    bash -c 'suite "$@"' suite build-tsan -DCMAKE_CXX_COMPILER=clang++ -DLINKSTAT_SANITIZE_THREAD=ON

stage "tests in the release build" 240 \
    bash -c 'suite "$@"' suite build -DCMAKE_BUILD_TYPE=Release

stage "fault sweep: one failing system call at a time, under strace" 150 \
    bash "$root/tests/fault_sweep.sh" "$root/build"

stage "memory sweep: the run under a stepped address-space limit" 60 \
    bash "$root/tests/memory_sweep.sh" "$root/build"

for arch in aarch64 armhf s390x windows; do
    stage "cross-built for $arch" 480 bash "$root/tests/cross.sh" "$arch"
done

# The packages are made from the release and cross builds above.
stage "the Debian packages" 300 bash "$root/tests/package_test.sh"

stage "a build without GoogleTest" 120 bash "$root/tests/no_test_tools_test.sh"
