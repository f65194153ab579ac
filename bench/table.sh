#!/usr/bin/env bash
# bench/table.sh: times the table of many logs. On TABLE_LOGS generated logs of TABLE_REPORTS
# reports each: linkstat --csv with -j 1, -j 2 and the default worker count, against cat of all
# the logs into one file (the floor: the same bytes read once), a shell loop that runs linkstat
# once per log, and the same loop of bench/linkstat.awk. Interleaved runs, medians of wall-clock
# time. A benchmark: it prints numbers and the targets next to them, it asserts none.
#
#   bench/table.sh [BUILD_DIR]        BUILD_DIR defaults to build
#
# Environment: RUNS_TABLE (default 5), TABLE_LOGS (default 1000), TABLE_REPORTS (default 1000),
# AWK (default awk).
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$PWD/$build
linkstat=$build/linkstat
gen=$build/generate_log
runs=${RUNS_TABLE:-5}
logs=${TABLE_LOGS:-1000}
reports=${TABLE_REPORTS:-1000}
awk_bin=${AWK:-awk}
script=$here/linkstat.awk

die() { echo "table.sh: $*" >&2; exit 1; }
[[ -x $linkstat && -x $gen ]] || die "$linkstat or $gen not found (build them first)"
[[ ${EPOCHREALTIME:-} ]] || die "bash 5 or later is needed (EPOCHREALTIME)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-table.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

usec() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Names with the date in them, as a station keeps them; each log from its own seed.
mkdir "$scratch/logs"
cd "$scratch/logs"
names=()
for ((i = 1; i <= logs; i++)); do
  name=$(printf 'station_%04d.log' "$i")
  "$gen" --reports "$reports" --seed "$i" >"$name"
  names+=("$name")
done
bytes=$(cat "${names[@]}" | wc -c)
stamp=$(date '+%d.%m.%y %H:%M:%S')
processors=$(nproc)

kinds=(j1 j2 default cat loop awk)
declare -A times
for kind in "${kinds[@]}"; do times[$kind]=; done
# One full run of every kind before the timed ones, so that each meets the page cache warm.
for ((r = 0; r <= runs; r++)); do
  for kind in "${kinds[@]}"; do
    t0=$(usec)
    case $kind in
      j1) "$linkstat" --csv -j 1 "${names[@]}" >"$scratch/table.csv" ;;
      j2) "$linkstat" --csv -j 2 "${names[@]}" >"$scratch/table.csv" ;;
      default) "$linkstat" --csv "${names[@]}" >"$scratch/table.csv" ;;
      cat) cat "${names[@]}" >"$scratch/all.log" ;;
      loop) for name in "${names[@]}"; do "$linkstat" "$name" >/dev/null; done ;;
      awk) for name in "${names[@]}"; do
          "$awk_bin" -v date="$stamp" -f "$script" "$name" >/dev/null
        done ;;
    esac
    t1=$(usec)
    if ((r > 0)); then times[$kind]+=" $((t1 - t0))"; fi
  done
done

declare -A med
for kind in "${kinds[@]}"; do
  read -r -a t <<<"${times[$kind]}"
  med[$kind]=$(median "${t[@]}")
done
echo "table of many logs: $logs logs of $reports reports ($bytes bytes in all), $runs runs each,"
echo "interleaved; medians of wall-clock time; $processors processors; awk is $(readlink -f "$(command -v "$awk_bin")")"
printf '%-22s %10s %12s %12s %12s\n' "" time "loop / it" "awk / it" "it / cat"
for kind in j1 j2 default cat loop awk; do
  awk -v k="$kind" -v t="${med[$kind]}" -v l="${med[loop]}" -v a="${med[awk]}" \
    -v c="${med[cat]}" 'BEGIN {
      label["j1"] = "linkstat --csv -j 1"; label["j2"] = "linkstat --csv -j 2"
      label["default"] = "linkstat --csv"; label["cat"] = "cat > one file"
      label["loop"] = "loop of linkstat LOG"; label["awk"] = "loop of the awk twin"
      printf "%-22s %9.3fs %11.1fx %11.1fx %11.2fx\n", label[k], t / 1e6, l / t, a / t, t / c }'
done
awk -v t="${med[default]}" -v l="${med[loop]}" -v a="${med[awk]}" -v c="${med[cat]}" 'BEGIN {
  printf "targets for linkstat --csv: >= 20x the loop: %.1fx (%s); >= 20x awk: %.1fx (%s); ",
    l / t, (l >= 20 * t ? "met" : "not met"), a / t, (a >= 20 * t ? "met" : "not met")
  printf "<= 2x cat: %.2fx (%s)\n", t / c, (t <= 2 * c ? "met" : "not met") }'
