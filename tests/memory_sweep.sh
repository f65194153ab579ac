#!/usr/bin/env bash
# The memory sweep: runs linkstat --html on a log large enough for threads, under an address-space
# limit (ulimit -v) stepped from the smallest at which `linkstat --version` exits 0 up to one at
# which the whole run ends well, with one worker and with eight and for a site of eight logs
# with eight workers, over an earlier run's outputs.
# Each run must end with exit 0 and the clean run's bytes (the date lines aside), or with exit 1,
# a message, the log and every earlier output as they were, and no temporary left; never with an
# abort (a failed allocation that nobody handled).
#
#   bash tests/memory_sweep.sh BUILD_DIR
#
# The steps are MEMORY_STEP_KIB (128) apart, so that the sweep takes a few seconds; the limits
# where a run starts to end well are found by halving, so the steps cover every stage.
set -euo pipefail

build=$(cd "${1:?usage: memory_sweep.sh BUILD_DIR}" && pwd)
linkstat=$build/linkstat
step=${MEMORY_STEP_KIB:-128}
[[ -x $linkstat && -x $build/generate_log ]] ||
    { echo "memory sweep: $linkstat or generate_log not found" >&2; exit 1; }
# The lines that hold the run's date: the summary's, and the site index's.
date_line='Summary date: \|<dt>Run</dt>'

work=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 40,000 reports, some 2 MiB: past the size that eight workers read in blocks; seven more, small
# logs make the site's eight workers stage pages at once.
"$build/generate_log" --reports 40000 --seed 7 >"$work/link.log"
site_logs=(link.log)
for seed in 8 9 10 11 12 13 14; do
    "$build/generate_log" --reports 2000 --seed "$seed" >"$work/next$seed.log"
    site_logs+=("next$seed.log")
done
# The starting state: the logs, an earlier version of every output that a run writes, and an
# earlier site.
mkdir "$work/before" "$work/names"
cp "$work"/*.log "$work/names/"
(cd "$work/names" && "$linkstat" --html link.log >/dev/null)
(cd "$work/names" && "$linkstat" --site site "${site_logs[@]}" >/dev/null)
for output in "$work/names"/*; do
    name=${output##*/}
    if [[ $name == *.log || $name == site ]]; then
        cp -a "$output" "$work/before/"
    else
        printf 'earlier %s\r\n' "$name" >"$work/before/$name"
    fi
done

# Runs `linkstat ARGS...` in a copy of the starting state named `dir`, under a limit of `kib`;
# prints its exit status.
run_limited() {
    local dir=$1 kib=$2
    shift 2
    rm -rf "$dir"
    cp -a "$work/before" "$dir"
    identities "$dir" >"$dir.identities"
    local status=0
    (cd "$dir" && ulimit -v "$kib" && exec "$linkstat" "$@" </dev/null >"$dir.out" 2>"$dir.err") ||
        status=$?
    echo "$status"
}

# Every file below `dir` by its inode: a file replaced shows, even with the same bytes.
identities() {
    (cd "$1" && find . -type f -printf '%i %p\n' | sort)
}

# The smallest limit between `low` (failing) and `high` (passing) at which `test LIMIT` passes.
least_passing() {
    local low=$1 high=$2 test=$3
    while ((high - low > step / 2)); do
        local middle=$(((low + high) / 2))
        if $test "$middle"; then high=$middle; else low=$middle; fi
    done
    echo "$high"
}

version_runs() { (ulimit -v "$1" && exec "$linkstat" --version) >/dev/null 2>&1; }

# The verdict on the run in `dir` with exit status `status`, against the clean run in `clean`.
judge() {
    local dir=$1 clean=$2 status=$3
    cmp -s "$dir/link.log" "$work/link.log" || { echo "FAILED(log changed)"; return; }
    case $status in
        0)
            diff -r -q -I "$date_line" "$dir" "$clean" >/dev/null ||
                { echo "FAILED(exit 0, other files)"; return; }
            diff -q -I "$date_line" "$dir.out" "$clean.out" >/dev/null ||
                { echo "FAILED(exit 0, other console)"; return; }
            echo "ended well"
            ;;
        1)
            [[ -s $dir.err || -s $dir.out ]] || { echo "FAILED(exit 1, no message)"; return; }
            # Nothing replaced, not even by the same bytes (a site commits in one step), and no
            # temporary left.
            diff -r -q "$dir" "$work/before" >/dev/null &&
                identities "$dir" | cmp -s - "$dir.identities" ||
                { echo "FAILED(exit 1, an output replaced or a temporary left)"; return; }
            echo "failed cleanly"
            ;;
        *) echo "FAILED(exit $status)" ;;
    esac
}

lowest=$(least_passing 1000 65536 version_runs)
version_runs "$lowest" || { echo "memory sweep: --version fails under 64 MiB" >&2; exit 1; }
failed=0
# The runs swept: one log with one worker and with eight, and a site of both logs.
runs=("--html -j 1 link.log" "--html -j 8 link.log" "--site site -j 8 ${site_logs[*]}")
for i in "${!runs[@]}"; do
    run=${runs[i]}
    read -r -a args <<<"$run"
    clean=$work/clean-$i
    [[ $(run_limited "$clean" unlimited "${args[@]}") == 0 ]] ||
        { echo "memory sweep: the clean run of $run failed" >&2; exit 1; }
    whole_run() { [[ $(run_limited "$work/probe" "$1" "${args[@]}") == 0 ]]; }
    enough=$(least_passing "$lowest" 1048576 whole_run)
    counts=""
    for ((kib = lowest; kib <= enough + 2 * step; kib += step)); do
        status=$(run_limited "$work/step" "$kib" "${args[@]}")
        verdict=$(judge "$work/step" "$clean" "$status")
        if [[ $verdict == FAILED* ]]; then
            echo "memory sweep: $run at $kib KiB: $verdict" >&2
            mv "$work/step" "$work/failed-$kib-$i"
            mv "$work/step.err" "$work/failed-$kib-$i.err"
            failed=$((failed + 1))
        fi
        counts+="$verdict"$'\n'
    done
    well=$(grep -c '^ended well' <<<"$counts" || true)
    clean_failures=$(grep -c '^failed cleanly' <<<"$counts" || true)
    echo "memory sweep: $run from $lowest to $((enough + 2 * step)) KiB in steps of $step:" \
        "$clean_failures failed cleanly, $well ended well"
done
((failed == 0)) || { trap - EXIT; echo "memory sweep: runs kept in $work" >&2; exit 1; }
