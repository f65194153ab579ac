#!/usr/bin/env bash
# fuzz/run.sh: builds the libFuzzer targets with clang (in build-fuzz) and fuzzes each for half
# of SECONDS (default 60) from a copy of fuzz/corpus in a temporary directory: linkstat_fuzz runs
# the whole program, splitter_fuzz holds the splitter's fast path against its reference. Exits
# non-zero on any finding (crash, sanitizer report, timeout, wrong result) and prints the input
# that caused it. Nothing is written into the repository but the build directory.
#
#   fuzz/run.sh [SECONDS]
#
# Environment: LINKSTAT_FUZZ_BUILD (build directory, default build-fuzz in the repository),
# FUZZ_ARGS (more libFuzzer flags, e.g. "-jobs=4 -workers=4").
set -euo pipefail

seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${LINKSTAT_FUZZ_BUILD:-$root/build-fuzz}

work=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-fuzz-run.XXXXXX")
# The run writes eleven small files per input: keep that on tmpfs when there is one.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  scratch=$(mktemp -d /dev/shm/linkstat-fuzz-scratch.XXXXXX)
else
  scratch=$work/scratch
  mkdir "$scratch"
fi
trap 'rm -rf "$work" "$scratch"' EXIT
trap 'exit 130' INT TERM

if ! { cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DLINKSTAT_FUZZ=ON \
         -DLINKSTAT_TESTS=OFF &&
       cmake --build "$build" -j"$(nproc)" --target linkstat_fuzz splitter_fuzz; } \
       >"$work/build.txt" 2>&1; then
  cat "$work/build.txt" >&2
  echo "fuzz/run.sh: the fuzz targets did not build" >&2
  exit 1
fi

# fuzz_target NAME SECONDS: one target from a fresh copy of the seed corpus.
fuzz_target() {
  local name=$1 time=$2 status=0 artifact
  rm -rf "$work/corpus" "$work/artifacts"
  mkdir "$work/corpus" "$work/artifacts"
  cp "$here"/corpus/* "$work/corpus/"
  echo "fuzz/run.sh: fuzzing $name for ${time}s from $(ls "$here/corpus" | wc -l) seed inputs"
  # shellcheck disable=SC2086
  (cd "$work" && TMPDIR=$scratch "$build/$name" -max_total_time="$time" -max_len=4096 \
     -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
     ${FUZZ_ARGS:-} "$work/corpus") >"$work/fuzz.txt" 2>&1 || status=$?

  local artifacts=("$work"/artifacts/*)
  if [[ $status -ne 0 || -e ${artifacts[0]} ]]; then
    tail -n 80 "$work/fuzz.txt" >&2
    for artifact in "${artifacts[@]}"; do
      [[ -e $artifact ]] || continue
      echo "=== $(basename "$artifact") ($(stat -c %s "$artifact") bytes):" >&2
      od -A d -c "$artifact" | head -n 64 >&2
      echo "base64 (to reproduce: base64 -d >FILE; $build/$name FILE):" >&2
      base64 -w 100 "$artifact" >&2
    done
    echo "fuzz/run.sh: $name FAILED (libFuzzer exit status $status)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/fuzz.txt" || true
  echo "fuzz/run.sh: $name: no findings; corpus grew to $(ls "$work/corpus" | wc -l) inputs"
}

half=$((seconds / 2 > 0 ? seconds / 2 : 1))
fuzz_target linkstat_fuzz "$half"
fuzz_target splitter_fuzz "$half"
