#!/usr/bin/env bash
# bench/page.sh: how long the report page of a 10^3-report log and of a 10^6-report log take to
# load and draw in headless Chromium (chromium-headless-shell, as the browser test runs it),
# interleaved, medians of RUNS (default 11): the page's own mark, data-drawn-ms (from the
# page's start until every chart has drawn), and the whole browser run, start to exit.
# A benchmark: it prints numbers and the target next to them, it asserts none.
#
#   bench/page.sh [BUILD_DIR]          BUILD_DIR defaults to build
set -euo pipefail
export LC_ALL=C

build=${1:-build}
[[ $build = /* ]] || build=$PWD/$build
runs=${RUNS:-11}
browser=$(command -v chromium-headless-shell || command -v chromium || true)
[[ $browser ]] || { echo "page.sh: no headless Chromium on the PATH" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-page.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

usec() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

sizes=(1000 1000000)
for n in "${sizes[@]}"; do
  mkdir "$scratch/$n"
  "$build/generate_log" --reports "$n" >"$scratch/$n/link.log"
  (cd "$scratch/$n" && "$build/linkstat" --html link.log >/dev/null)
done

# One load of PAGE; prints "drawn_ms wall_us".
load() {
  local profile t0 t1 drawn
  profile=$(mktemp -d "$scratch/profile.XXXXXX")
  local flags=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync "--user-data-dir=$profile"
    --virtual-time-budget=5000 --dump-dom)
  if [[ $(id -u) = 0 ]]; then flags+=(--no-sandbox); fi
  t0=$(usec)
  "$browser" "${flags[@]}" "file://$1" >"$scratch/dom.html" 2>/dev/null
  t1=$(usec)
  rm -rf "$profile"
  drawn=$(grep -o 'data-drawn-ms="[0-9.]*"' "$scratch/dom.html" | grep -o '[0-9.]*' || echo 0)
  echo "$drawn $((t1 - t0))"
}

declare -A drawn wall
for ((r = 1; r <= runs; r++)); do
  for n in "${sizes[@]}"; do
    read -r d w < <(load "$scratch/$n/link.log.html")
    drawn[$n]+="$d " wall[$n]+="$w "
  done
done

echo "page in $browser, medians of $runs interleaved loads, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
declare -A med_drawn med_wall
for n in "${sizes[@]}"; do
  # shellcheck disable=SC2086
  med_drawn[$n]=$(median ${drawn[$n]})
  # shellcheck disable=SC2086
  med_wall[$n]=$(median ${wall[$n]})
  printf '  %-8s %8d bytes  every chart drawn %7.1f ms  browser run %7.1f ms\n' "$n" \
    "$(wc -c <"$scratch/$n/link.log.html")" "${med_drawn[$n]}" \
    "$(awk -v w="${med_wall[$n]}" 'BEGIN { print w / 1e3 }')"
done
awk -v a="${med_drawn[1000000]}" -v b="${med_drawn[1000]}" -v c="${med_wall[1000000]}" \
  -v d="${med_wall[1000]}" 'BEGIN {
  printf "  10^6 page against 10^3: drawn %.2fx, browser run %.2fx (target <= 1.50x: %s)\n",
    a / b, c / d, (a <= 1.5 * b && c <= 1.5 * d ? "met" : "not met") }'
