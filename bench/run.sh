#!/usr/bin/env bash
# bench/run.sh: times linkstat end to end, with each number of workers in JOBS,
# on generated logs of 10^3 to 10^6 reports against cat (the floor), dd with
# 128 KiB blocks (the floor for a program that copies through its own buffer
# with read and write; cat may copy inside the kernel with copy_file_range),
# bench/linkstat.awk (the same work in plain awk) and, when BASELINE names one,
# an earlier build of linkstat (with the same -j); all of them interleaved, run by run. It measures
# linkstat's peak memory for each number of workers, also on one 100 MB line;
# for the largest log, bench/pass_stages.cc then shows where the time of the
# pass in turn goes, stage by stage, next to the bare reading and writing.
# With the most workers it also times a rerun over the outputs of the run before, a run with
# --html, and dd bs=1M conv=fdatasync of the outputs' bytes (the disk's own time for what a
# rerun must sync). It ends with bench/page.sh, the report page in headless Chromium (PAGE=0
# leaves it out), and bench/table.sh, the table of many logs (linkstat --csv; TABLE=0 leaves
# it out).
# A benchmark: it prints numbers and the targets next to them, it asserts none.
#
#   bench/run.sh [BUILD_DIR]          BUILD_DIR defaults to build
#   bench/run.sh BUILD_DIR table      the table of many logs alone
#
# Environment: RUNS (runs per size, default 11), RUNS_LARGE (runs for 10^6,
# default 11), AWK (default awk), SIZES (default "1000 10000 100000 1000000"),
# JOBS (the -j values, default "1 2 8"), BASELINE (another linkstat binary),
# AWK_MAX (the largest size that awk runs for, default 1000000).
set -euo pipefail
export LC_ALL=C  # a decimal point in EPOCHREALTIME and in printf's output

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${1:-build}
[[ $build = /* ]] || build=$PWD/$build
if [[ ${2:-} = table ]]; then exec bash "$here/table.sh" "$build"; fi
linkstat=$build/linkstat
gen=$build/generate_log
stages_bin=$build/pass_stages
stages_out= stages_n=
runs=${RUNS:-11}
runs_large=${RUNS_LARGE:-11}
awk_bin=${AWK:-awk}
awk_max=${AWK_MAX:-1000000}
read -r -a sizes <<<"${SIZES:-1000 10000 100000 1000000}"
read -r -a jobs <<<"${JOBS:-1 2 8}"
baseline=${BASELINE:-}
[[ -z $baseline || $baseline = /* ]] || baseline=$PWD/$baseline
gnu_time=/usr/bin/time
script=$here/linkstat.awk

die() { echo "run.sh: $*" >&2; exit 1; }
[[ -x $linkstat ]] || die "$linkstat not found (build it first)"
[[ -z $baseline || -x $baseline ]] || die "BASELINE $baseline is not a program"
[[ -x $gnu_time ]] || die "GNU time is needed at $gnu_time for peak memory"
command -v "$awk_bin" >/dev/null || die "no $awk_bin"
[[ ${EPOCHREALTIME:-} ]] || die "bash 5 or later is needed (EPOCHREALTIME)"

# The outputs of a run on link.log, from the list that the build writes from the outputs table.
source "$root/tests/output_list.sh"
mapfile -t outputs < <(run_outputs "$build" link.log)
((${#outputs[@]} > 0)) || die "no list of outputs in $build"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

if [[ ! -x $gen ]]; then
  g++ -std=c++20 -O2 "$root/examples/generate_log.cc" -o "$scratch/generate_log"
  gen=$scratch/generate_log
fi

# Microseconds since the epoch, without starting a process.
usec() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }

# A fresh directory holding only the log, so that every run creates its
# output files anew; a hard link saves copying 55 MB each time.
fresh_dir() {  # fresh_dir DIR LOG
  rm -rf "$1"
  mkdir "$1"
  ln "$2" "$1/link.log" 2>/dev/null || cp "$2" "$1/link.log"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Drops the date lines, the only ones that may differ between two runs.
undated() { grep -v 'Summary date:' "$1" || true; }

same_outputs() {  # same_outputs DIR_A DIR_B FILE...
  local a=$1 b=$2 f
  shift 2
  for f in "$@"; do
    [[ -f $a/$f && -f $b/$f ]] || return 1
    cmp -s <(undated "$a/$f") <(undated "$b/$f") || return 1
  done
}

awk_path=$(readlink -f "$(command -v "$awk_bin")")
awk_version=$("$awk_bin" --version 2>/dev/null | head -n 1) || awk_version=
[[ $awk_version ]] || awk_version=$("$awk_bin" -W version 2>&1 | head -n 1) || true
stamp=$(date '+%d.%m.%y %H:%M:%S')

echo "linkstat: $linkstat (-j ${jobs[*]})"
[[ $baseline ]] && echo "baseline: $baseline"
echo "awk:      $awk_bin -> $awk_path (${awk_version:-version unknown})"
echo "runs:     $runs per size, $runs_large for 10^6 reports; medians of wall-clock time"
echo "machine:  $(nproc) processors, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo

# time_in PROGRAM DIR [ARG...]: one run in DIR as it stands; prints microseconds.
time_in() {
  local program=$1 dir=$2 t0 t1
  shift 2
  cd "$dir"
  t0=$(usec)
  "$program" "$@" link.log >/dev/null
  t1=$(usec)
  cd "$scratch"
  echo $((t1 - t0))
}

# time_linkstat PROGRAM DIR [ARG...]: one run in a fresh directory; prints microseconds.
time_linkstat() {
  fresh_dir "$2" "$log"
  time_in "$@"
}

# time_rerun PROGRAM DIR [ARG...]: one run over the outputs of an earlier one in DIR, which the
# first call makes; prints microseconds.
time_rerun() {
  if [[ ! -d $2 ]]; then
    fresh_dir "$2" "$log"
    (cd "$2" && "$1" "${@:3}" link.log >/dev/null)
  fi
  time_in "$@"
}

# time_synced_copy DIR: dd bs=1M conv=fdatasync of as many bytes as DIR's outputs hold, into a
# new file: the disk's own time for the bytes that a rerun must sync; prints microseconds.
time_synced_copy() {
  local t0 t1
  if [[ ! -f $scratch/out_bytes ]]; then
    find "$1" -maxdepth 1 -type f ! -name link.log -exec cat {} + >"$scratch/out_bytes"
  fi
  rm -f "$scratch/synced"
  t0=$(usec)
  dd if="$scratch/out_bytes" of="$scratch/synced" bs=1M conv=fdatasync status=none
  t1=$(usec)
  echo $((t1 - t0))
}

most=${jobs[-1]}
declare -A med_ls med_base med_cat med_dd med_awk rss bytes agree times med_rerun med_html med_sync
declare -A sync_bytes
for n in "${sizes[@]}"; do
  mkdir "$scratch/log$n"
  log=$scratch/log$n/link.log
  "$gen" --reports "$n" >"$log"
  bytes[$n]=$(wc -c <"$log")
  count=$runs
  if ((n >= 1000000)); then count=$runs_large; fi

  times=() base_times=() t_cat=() t_dd=() t_awk=() t_rerun=() t_html=() t_sync=()
  for j in "${jobs[@]}"; do times[$j]= base_times[$j]= rss[$n,$j]=0; done
  for ((r = 1; r <= count; r++)); do
    # Interleaved, so that a slow spell of the machine hits all of them alike.
    # The baseline with the same -j, next to ours (the default would take other paths by
    # size), first on every other run, so that neither always gets the slot after the rest.
    for j in "${jobs[@]}"; do
      if [[ $baseline ]] && ((r % 2 == 0)); then
        base_times[$j]+="$(time_linkstat "$baseline" "$scratch/base" -j "$j") "
      fi
      times[$j]+="$(time_linkstat "$linkstat" "$scratch/ls$j" -j "$j") "
      if [[ $baseline ]] && ((r % 2 == 1)); then
        base_times[$j]+="$(time_linkstat "$baseline" "$scratch/base" -j "$j") "
      fi
    done
    # With the most workers: over the outputs of the run before, and with the page.
    t_rerun+=("$(time_rerun "$linkstat" "$scratch/rerun" -j "$most")")
    t_html+=("$(time_linkstat "$linkstat" "$scratch/html" -j "$most" --html)")
    t_sync+=("$(time_synced_copy "$scratch/rerun")")

    rm -f "$scratch/copy"
    cd "$scratch"
    t0=$(usec)
    cat "$log" >"$scratch/copy"
    t1=$(usec)
    t_cat+=($((t1 - t0)))

    rm -f "$scratch/copy"
    t0=$(usec)
    dd if="$log" of="$scratch/copy" bs=128k status=none
    t1=$(usec)
    t_dd+=($((t1 - t0)))

    if ((n <= awk_max)); then
      fresh_dir "$scratch/awk" "$log"
      cd "$scratch/awk"
      t0=$(usec)
      "$awk_bin" -v date="$stamp" -f "$script" link.log >/dev/null
      t1=$(usec)
      t_awk+=($((t1 - t0)))
      cd "$scratch"
    fi

    if ((r == 1)); then
      base=link.log
      agree[$n]="the same bytes for every -j, "
      for j in "${jobs[@]}"; do
        if ! same_outputs "$scratch/ls${jobs[0]}" "$scratch/ls$j" "${outputs[@]}"; then
          agree[$n]="-j $j DIFFERS from -j ${jobs[0]}, "
        fi
      done
      if ((n <= awk_max)); then
        if same_outputs "$scratch/ls${jobs[0]}" "$scratch/awk" "$base.MY" "$base.HIS"; then
          agree[$n]+="data files agree with awk"
        else
          agree[$n]+="data files DIFFER from awk"
        fi
        if same_outputs "$scratch/ls${jobs[0]}" "$scratch/awk" "$base.sum"; then
          agree[$n]+=", summary agrees"
        else
          agree[$n]+=", summary differs"
        fi
      fi
    fi

    # Peak memory in runs of their own: the wrapper would blur the timing.
    for j in "${jobs[@]}"; do
      fresh_dir "$scratch/rss" "$log"
      cd "$scratch/rss"
      "$gnu_time" -f %M -o "$scratch/rss.txt" "$linkstat" -j "$j" link.log >/dev/null
      kib=$(tail -n 1 "$scratch/rss.txt")
      if ((kib > rss[$n,$j])); then rss[$n,$j]=$kib; fi
      cd "$scratch"
    done
  done
  if [[ $n = "${sizes[-1]}" && -x $stages_bin ]]; then
    mkdir "$scratch/stages"
    cd "$scratch/stages"
    stages_out=$("$stages_bin" "$log" "$runs_large")
    stages_n=$n
    cd "$scratch"
  fi
  sync_bytes[$n]=$(wc -c <"$scratch/out_bytes")
  rm -rf "$scratch/rerun" "$scratch/html" "$scratch/out_bytes" "$scratch/synced"
  rm -rf "$scratch"/ls* "$scratch/base" "$scratch/awk" "$scratch/rss" "$scratch/copy" \
    "$scratch/log$n" "$scratch/stages"

  for j in "${jobs[@]}"; do
    # shellcheck disable=SC2086
    med_ls[$n,$j]=$(median ${times[$j]})
  done
  if [[ $baseline ]]; then
    for j in "${jobs[@]}"; do
      # shellcheck disable=SC2086
      med_base[$n,$j]=$(median ${base_times[$j]})
    done
  fi
  med_cat[$n]=$(median "${t_cat[@]}")
  med_dd[$n]=$(median "${t_dd[@]}")
  med_awk[$n]=$( ((n <= awk_max)) && median "${t_awk[@]}" || echo 0)
  med_rerun[$n]=$(median "${t_rerun[@]}")
  med_html[$n]=$(median "${t_html[@]}")
  med_sync[$n]=$(median "${t_sync[@]}")
done

# One line of 100 MB without a line end: memory must not grow with it.
mkdir "$scratch/line"
head -c 100000000 /dev/zero | tr '\0' 'a' >"$scratch/line/link.log"
cd "$scratch/line"
declare -A rss_line line_usec
for j in "${jobs[@]}"; do
  t0=$(usec)
  "$gnu_time" -f %M -o "$scratch/rss.txt" "$linkstat" -j "$j" link.log >/dev/null
  t1=$(usec)
  rss_line[$j]=$(tail -n 1 "$scratch/rss.txt")
  line_usec[$j]=$((t1 - t0))
done
cd "$scratch"
rm -rf "$scratch/line"

header=$(printf '%-9s %10s %9s %9s %9s' reports "log bytes" cat dd awk)
for j in "${jobs[@]}"; do header+=$(printf ' %9s %6s' "-j $j" "/cat"); done
echo "$header"
for n in "${sizes[@]}"; do
  c=${med_cat[$n]}
  row=$(awk -v n="$n" -v b="${bytes[$n]}" -v c="$c" -v d="${med_dd[$n]}" -v a="${med_awk[$n]}" \
    'BEGIN { printf "%-9s %10d %8.4fs %8.4fs %8.4fs", n, b, c / 1e6, d / 1e6, a / 1e6 }')
  for j in "${jobs[@]}"; do
    row+=$(awk -v t="${med_ls[$n,$j]}" -v c="$c" 'BEGIN { printf " %8.4fs %6.2f", t / 1e6, t / c }')
  done
  echo "$row"
done
if [[ $baseline ]]; then
  echo
  printf '%-9s %5s %9s %9s %7s\n' reports jobs linkstat baseline ratio
  for n in "${sizes[@]}"; do
    for j in "${jobs[@]}"; do
      awk -v n="$n" -v j="$j" -v t="${med_ls[$n,$j]}" -v b="${med_base[$n,$j]}" \
        'BEGIN { printf "%-9s %5s %8.4fs %8.4fs %7.3f\n", n, "-j " j, t / 1e6, b / 1e6, t / b }'
    done
  done
fi
echo
printf '%-9s %12s %9s %9s %9s %9s %14s %9s\n' reports "synced bytes" "-j $most" rerun "dd sync" \
  --html "rerun-fresh/dd" "html/fresh"
for n in "${sizes[@]}"; do
  awk -v n="$n" -v b="${sync_bytes[$n]}" -v f="${med_ls[$n,$most]}" -v r="${med_rerun[$n]}" \
    -v d="${med_sync[$n]}" -v h="${med_html[$n]}" 'BEGIN {
    printf "%-9s %12d %8.4fs %8.4fs %8.4fs %8.4fs %14.2f %9.2f\n", n, b, f / 1e6, r / 1e6,
      d / 1e6, h / 1e6, (r - f) / d, h / f }'
done
echo
for n in "${sizes[@]}"; do
  line="peak RSS, $n reports:"
  for j in "${jobs[@]}"; do line+=" -j $j ${rss[$n,$j]} KiB,"; done
  echo "${line%,}"
done
line="peak RSS, one 100 MB line:"
for j in "${jobs[@]}"; do
  line+=" -j $j ${rss_line[$j]} KiB ($(awk -v u="${line_usec[$j]}" 'BEGIN { printf "%.2f", u / 1e6 }') s),"
done
echo "${line%,}"
echo
for n in "${sizes[@]}"; do echo "outputs, $n reports: ${agree[$n]}"; done
echo

# target TEXT TIME LIMIT_FACTOR REFERENCE: one line of the targets.
target() {
  awk -v what="$1" -v t="$2" -v f="$3" -v r="$4" 'BEGIN {
    printf "  %-42s %.2fx (target <= %.2fx: %s)\n", what, t / r, f, (t <= f * r ? "met" : "not met") }'
}
echo "targets:"
big=${sizes[-1]} small=${sizes[0]}
for j in "${jobs[@]}"; do
  case $j in
    8) target "$big reports, -j 8, against cat" "${med_ls[$big,8]}" 1.0 "${med_cat[$big]}" ;;
    2) target "$big reports, -j 2, against cat" "${med_ls[$big,2]}" 4 "${med_cat[$big]}" ;;
  esac
done
target "$small reports, -j ${jobs[0]}, against cat" "${med_ls[$small,${jobs[0]}]}" 1.3 \
  "${med_cat[$small]}"
# beyond TEXT TIME BASE FACTOR REFERENCE: TIME against BASE plus FACTOR times REFERENCE.
beyond() {
  awk -v what="$1" -v t="$2" -v b="$3" -v f="$4" -v r="$5" 'BEGIN {
    printf "  %-42s +%.2fx dd (target <= +%.2fx: %s)\n", what, (t - b) / r, f,
      (t <= b + f * r ? "met" : "not met") }'
}
beyond "$big reports, rerun -j $most, over fresh" "${med_rerun[$big]}" "${med_ls[$big,$most]}" 1.2 \
  "${med_sync[$big]}"
beyond "$small reports, rerun -j $most, over fresh" "${med_rerun[$small]}" \
  "${med_ls[$small,$most]}" 2 "${med_sync[$small]}"
target "$big reports, --html -j $most, against without" "${med_html[$big]}" 1.1 \
  "${med_ls[$big,$most]}"
if [[ $baseline ]]; then
  for n in "$small" "$big"; do
    for j in "${jobs[@]}"; do
      target "$n reports, -j $j, against baseline" "${med_ls[$n,$j]}" 1.03 "${med_base[$n,$j]}"
    done
  done
fi
echo

if [[ $stages_out ]]; then
  echo
  echo "where the time goes, $stages_n reports (bench/pass_stages.cc):"
  echo "$stages_out"
  # What 2x cat leaves for our own work, once the kernel has read the log and written the
  # data files' bytes.
  read_ms=$(awk '/^bare read/ { print $(NF - 1) }' <<<"$stages_out")
  write_ms=$(awk '/^bare write/ { print $(NF - 1) }' <<<"$stages_out")
  awk -v c="${med_cat[$stages_n]}" -v r="$read_ms" -v w="$write_ms" -v n="$stages_n" 'BEGIN {
    left = 2 * c / 1e3 - r - w
    printf "2x cat is %.1f ms; less the bare read and write, %.1f ms (%.1f ns per report) for all the rest\n",
      2 * c / 1e3, left, left * 1e6 / n }'
  echo
fi

for j in "${jobs[@]}"; do
  lo=${rss_line[$j]} hi=${rss_line[$j]}
  for n in "${sizes[@]}"; do
    k=${rss[$n,$j]}
    if ((k < lo)); then lo=$k; fi
    if ((k > hi)); then hi=$k; fi
  done
  echo "peak RSS with -j $j: $lo to $hi KiB over every log and the 100 MB line (logs under 1 MiB start no thread)"
done

if [[ ${PAGE:-1} != 0 ]]; then
  echo
  bash "$here/page.sh" "$build" || true
fi
if [[ ${TABLE:-1} != 0 ]]; then
  echo
  bash "$here/table.sh" "$build"
fi
