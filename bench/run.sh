#!/usr/bin/env bash
# bench/run.sh: times linkstat end to end on generated logs of 10^4, 10^5 and
# 10^6 reports against cat (the floor), dd with 128 KiB blocks (the floor for a
# program that copies through its own buffer with read and write, as linkstat
# does; cat may copy inside the kernel with copy_file_range) and
# bench/linkstat.awk (the same work in plain awk), and measures linkstat's peak
# memory, also on one 100 MB line; for the largest log, bench/pass_stages.cc then shows
# where linkstat's time goes, stage by stage, next to the bare reading and writing.
# It ends with bench/table.sh, the table of many logs (linkstat --csv).
# A benchmark: it prints numbers and the targets next to them, it asserts none.
#
#   bench/run.sh [BUILD_DIR]          BUILD_DIR defaults to build
#   bench/run.sh BUILD_DIR table      the table of many logs alone
#
# Environment: RUNS (runs per size, default 7), RUNS_LARGE (runs for 10^6,
# default 5), AWK (default awk), SIZES (default "10000 100000 1000000").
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
runs=${RUNS:-7}
runs_large=${RUNS_LARGE:-5}
awk_bin=${AWK:-awk}
read -r -a sizes <<<"${SIZES:-10000 100000 1000000}"
gnu_time=/usr/bin/time
script=$here/linkstat.awk

die() { echo "run.sh: $*" >&2; exit 1; }
[[ -x $linkstat ]] || die "$linkstat not found (build it first)"
[[ -x $gnu_time ]] || die "GNU time is needed at $gnu_time for peak memory"
command -v "$awk_bin" >/dev/null || die "no $awk_bin"
[[ ${EPOCHREALTIME:-} ]] || die "bash 5 or later is needed (EPOCHREALTIME)"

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

echo "linkstat: $linkstat"
echo "awk:      $awk_bin -> $awk_path (${awk_version:-version unknown})"
echo "runs:     $runs per size, $runs_large for 10^6 reports; medians of wall-clock time"
echo

declare -A med_ls med_cat med_dd med_awk rss bytes agree
for n in "${sizes[@]}"; do
  mkdir "$scratch/log$n"
  log=$scratch/log$n/link.log
  "$gen" --reports "$n" >"$log"
  bytes[$n]=$(wc -c <"$log")
  count=$runs
  if ((n >= 1000000)); then count=$runs_large; fi

  t_ls=() t_cat=() t_dd=() t_awk=()
  peak=0
  for ((r = 1; r <= count; r++)); do
    # Interleaved, so that a slow spell of the machine hits all four alike.
    fresh_dir "$scratch/ls" "$log"
    cd "$scratch/ls"
    t0=$(usec)
    "$linkstat" <<<"link.log" >/dev/null  # the name typed at the prompt
    t1=$(usec)
    t_ls+=($((t1 - t0)))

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

    fresh_dir "$scratch/awk" "$log"
    cd "$scratch/awk"
    t0=$(usec)
    "$awk_bin" -v date="$stamp" -f "$script" link.log >/dev/null
    t1=$(usec)
    t_awk+=($((t1 - t0)))

    if ((r == 1)); then
      base=link.log
      if same_outputs "$scratch/ls" "$scratch/awk" "$base.MY" "$base.HIS"; then
        agree[$n]="data files agree"
      else
        agree[$n]="data files DIFFER"
      fi
      if same_outputs "$scratch/ls" "$scratch/awk" "$base.sum"; then
        agree[$n]+=", summary agrees"
      else
        agree[$n]+=", summary differs"
      fi
    fi

    # Peak memory in a run of its own: the wrapper would blur the timing.
    fresh_dir "$scratch/rss" "$log"
    cd "$scratch/rss"
    "$gnu_time" -f %M -o "$scratch/rss.txt" "$linkstat" <<<"link.log" >/dev/null
    kib=$(tail -n 1 "$scratch/rss.txt")
    if ((kib > peak)); then peak=$kib; fi
    cd "$scratch"
  done
  if [[ $n = "${sizes[-1]}" && -x $stages_bin ]]; then
    mkdir "$scratch/stages"
    cd "$scratch/stages"
    stages_out=$("$stages_bin" "$log" "$runs_large")
    stages_n=$n
    cd "$scratch"
  fi
  rm -rf "$scratch/ls" "$scratch/awk" "$scratch/rss" "$scratch/copy" "$scratch/log$n" \
    "$scratch/stages"

  med_ls[$n]=$(median "${t_ls[@]}")
  med_cat[$n]=$(median "${t_cat[@]}")
  med_dd[$n]=$(median "${t_dd[@]}")
  med_awk[$n]=$(median "${t_awk[@]}")
  rss[$n]=$peak
done

# One line of 100 MB without a line end: memory must not grow with it.
mkdir "$scratch/line"
head -c 100000000 /dev/zero | tr '\0' 'a' >"$scratch/line/link.log"
cd "$scratch/line"
t0=$(usec)
"$gnu_time" -f %M -o "$scratch/rss.txt" "$linkstat" <<<"link.log" >/dev/null
t1=$(usec)
rss_line=$(tail -n 1 "$scratch/rss.txt")
line_usec=$((t1 - t0))
cd "$scratch"
rm -rf "$scratch/line"

printf '%-9s %10s %9s %9s %9s %10s %8s %8s %9s %9s\n' reports "log bytes" "linkstat" "cat" "dd" \
  "awk" "ls/cat" "ls/dd" "awk/ls" "RSS KiB"
for n in "${sizes[@]}"; do
  awk -v n="$n" -v b="${bytes[$n]}" -v ls="${med_ls[$n]}" -v c="${med_cat[$n]}" \
    -v d="${med_dd[$n]}" -v a="${med_awk[$n]}" -v m="${rss[$n]}" 'BEGIN {
      printf "%-9s %10d %8.4fs %8.4fs %8.4fs %9.4fs %8.2f %8.2f %9.1f %9d\n", n, b, ls / 1e6,
        c / 1e6, d / 1e6, a / 1e6, (c > 0 ? ls / c : 0), (d > 0 ? ls / d : 0),
        (ls > 0 ? a / ls : 0), m }'
done
echo
for n in "${sizes[@]}"; do echo "outputs vs awk, $n reports: ${agree[$n]}"; done
echo

if [[ -n ${med_ls[1000000]:-} ]]; then
  awk -v ls="${med_ls[1000000]}" -v c="${med_cat[1000000]}" -v a="${med_awk[1000000]}" 'BEGIN {
    printf "targets at 10^6 reports: linkstat <= 2x cat: %.2fx (%s); awk >= 20x linkstat: %.1fx (%s)\n",
      ls / c, (ls <= 2 * c ? "met" : "not met"), a / ls, (a >= 20 * ls ? "met" : "not met") }'
fi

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

mem=() mem_text=
for n in 10000 1000000; do
  if [[ -n ${rss[$n]:-} ]]; then
    mem+=("${rss[$n]}")
    mem_text+="$n reports ${rss[$n]} KiB, "
  fi
done
mem+=("$rss_line")
mem_text+="100 MB line $rss_line KiB ($(awk -v u="$line_usec" 'BEGIN { printf "%.2f", u / 1e6 }')s)"
lo=${mem[0]} hi=${mem[0]}
for k in "${mem[@]}"; do
  if ((k < lo)); then lo=$k; fi
  if ((k > hi)); then hi=$k; fi
done
spread=$((hi - lo))
verdict="met"
if ((spread > 1024)); then verdict="not met"; fi
echo "peak RSS: $mem_text; spread $spread KiB (target <= 1024 KiB: $verdict)"

echo
bash "$here/table.sh" "$build"
