#!/usr/bin/env bash
# The fault sweep: runs linkstat on the sample log under strace, making one system call fail at a
# time (every call number of every file call that a clean run makes, with EIO and ENOSPC, and
# EINTR on read and write), typed and as the argument, into a fresh directory and over an earlier
# run's outputs, and as a follow (--follow, ended by --idle) over them. Each run must end with
# exit 0 and the clean run's bytes (the date lines and a follow's update lines aside), or with
# exit 1, a message that names what failed and its reason line, the log unchanged, each output whole from
# this run or as it was, a new summary only beside new data files, and no temporary left; never
# crash or hang (20 s). A site of eight logs with eight workers over an earlier site is swept the
# same way: it ends with exit 0 and the clean run's site, or with exit 1, its message and reason
# line, and every page and the index the very files they were (a site commits in one step).
#
#   bash tests/fault_sweep.sh BUILD_DIR
#
# A call with more than SWEEP_MAX_CALLS (32) numbers is tried at that many, spread evenly, so that
# the sweep stays within 90 s on two cores as the program grows; today every number fits.
# SWEEP_EVERY=1 tries every call number in any case; SWEEP_JOBS sets the parallel runs (nproc).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: fault_sweep.sh BUILD_DIR}" && pwd)
linkstat=$build/linkstat
sample=$root/examples/sample.log
jobs=${SWEEP_JOBS:-$(nproc)}
max_calls=${SWEEP_MAX_CALLS:-32}
[[ ${SWEEP_EVERY:-0} == 1 ]] && max_calls=1000000
command -v strace >/dev/null || { echo "fault sweep: strace is not installed" >&2; exit 1; }
[[ -x $linkstat ]] || { echo "fault sweep: $linkstat not found" >&2; exit 1; }

# The calls the run makes for its files (glibc's names for the stat family vary by machine).
file_calls="read write openat open close lseek newfstatat fstat lstat stat statx fstatat64
fcntl rename renameat renameat2 unlink unlinkat fsync sync_file_range fchmod fchown faccessat faccessat2 readlink
readlinkat flock"
# The run's first call of its own: everything before it is the dynamic loader's.
first_own_call='fcntl(0, F_GETFD)'
date_line='Summary date: '
# A follow's line per update begins with its time.
update_line='^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] MY '
# The site's pages and index hold the run's date on these lines.
site_date_line='Summary date: \|<dt>Run</dt>'
site_logs="sample.log s2.log s3.log s4.log s5.log s6.log s7.log s8.log"

source "$root/tests/output_list.sh"
mapfile -t outputs < <(run_outputs "$build" sample.l)
((${#outputs[@]} > 0)) || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Scenario directories: "fresh" holds the log alone, "over" also an earlier run's outputs.
setup_scenario() {
    local dir=$1 earlier=$2
    mkdir -p "$dir"
    cp "$sample" "$dir/sample.log"
    if [[ $earlier == site ]]; then
        # Logs of their own bytes (blank lines added), and an earlier site of them.
        local i
        for i in 2 3 4 5 6 7 8; do
            { cat "$sample"; printf '\r\n%.0s' $(seq "$i"); } >"$dir/s$i.log"
        done
        (cd "$dir" && "$linkstat" --site site $site_logs >/dev/null)
    elif [[ $earlier == over ]]; then
        for name in "${outputs[@]}"; do
            printf 'earlier %s\r\n' "$name" >"$dir/$name"
        done
    fi
}

# Runs the program in `dir` as the scenario says (typed or as the argument), with the strace
# options that follow; the console goes to dir.out, standard error to dir.err.
run_in() {
    local dir=$1 how=$2
    shift 2
    local args=()
    [[ $how == argument ]] && args=(sample.log)
    # A follow of the log, which does not grow: it ends by --idle at once, as at its end.
    [[ $how == follow ]] && args=(--follow --every 0.2 --idle 0.002 sample.log)
    # shellcheck disable=SC2206
    [[ $how == site ]] && args=(--site site -j 8 $site_logs)
    (cd "$dir" && exec timeout -s KILL 20 strace -f -qq "$@" "$linkstat" "${args[@]}" \
        <"$work/typed" >"$dir.out" 2>"$dir.err")
}

printf 'sample.log\n' >"$work/typed"

# One injection: prints "survived", "reported" or "FAILED ..." for it.
try_one() {
    local scenario=$1 call=$2 number=$3 error=$4
    local how=${scenario%-*} earlier=${scenario#*-}
    local base=$work/$scenario
    local dir=$work/run/$scenario.$call.$number.$error
    cp -a "$base/before" "$dir"
    identities "$dir" >"$dir.identities"
    local status=0
    run_in "$dir" "$how" -o /dev/null -e "trace=$call" -e "inject=$call:error=$error:when=$number" ||
        status=$?
    local what="$scenario $call:error=$error:when=$number"
    local verdict
    if [[ $how == site ]]; then
        verdict=$(judge_site "$dir" "$base" "$status" "$error" "$call") || true
    else
        verdict=$(judge "$dir" "$base" "$status" "$error") || true
    fi
    echo "$verdict $what"
    [[ $verdict == FAILED* ]] || rm -rf "$dir" "$dir.out" "$dir.err" "$dir.identities"
}

# strerror's words for an injected error.
reason_of() {
    case $1 in
        EIO) echo 'Input/output error' ;;
        ENOSPC) echo 'No space left on device' ;;
    esac
}

# The verdict on one run in `dir` against the scenario's clean run and its starting state.
judge() {
    local dir=$1 base=$2 status=$3 error=$4
    cmp -s "$dir/sample.log" "$sample" || { echo "FAILED(log changed)"; return; }
    case $status in
        0)
            diff -q -I "$date_line" -I "$update_line" "$dir.out" "$base/clean.out" >/dev/null ||
                { echo "FAILED(exit 0, other console)"; return; }
            diff -r -q -I "$date_line" "$dir" "$base/clean" >/dev/null ||
                { echo "FAILED(exit 0, other files)"; return; }
            echo survived
            ;;
        1)
            [[ $error == EINTR ]] && { echo "FAILED(EINTR not retried)"; return; }
            grep -Eq '^(Enter name of CLOVER input file: )?(Cannot (open|read|write) .|Input file .* is also output file .|No input file name given\.)' \
                "$dir.out" "$dir.err" || { echo "FAILED(exit 1, no message)"; return; }
            # The message is followed by its reason line, in the injected error's words; a log
            # whose outputs' identity cannot be learnt is refused by a rule instead.
            if ! grep -q ' is also output file ' "$dir.out"; then
                grep -q "^linkstat: .*: $(reason_of "$error")\$" "$dir.err" ||
                    { echo "FAILED(exit 1, no reason line)"; return; }
            fi
            local entry name
            for entry in "$base/before"/*; do
                [[ -e $dir/${entry##*/} ]] || { echo "FAILED(${entry##*/} lost)"; return; }
            done
            for entry in "$dir"/* "$dir"/.[!.]*; do
                [[ -e $entry || -L $entry ]] || continue
                name=${entry##*/}
                [[ -e $base/before/$name || -e $base/clean/$name ]] ||
                    { echo "FAILED(left $name)"; return; }
                cmp -s "$entry" "$base/before/$name" ||
                    diff -q -I "$date_line" "$entry" "$base/clean/$name" >/dev/null ||
                    { echo "FAILED($name neither old nor whole)"; return; }
            done
            # The summary is renamed last: a new one never stands beside an old data file.
            if ! cmp -s "$dir/sample.l.sum" "$base/before/sample.l.sum" 2>/dev/null &&
                [[ -e $dir/sample.l.sum ]]; then
                for name in sample.l.MY sample.l.HIS; do
                    diff -q -I "$date_line" "$dir/$name" "$base/clean/$name" >/dev/null ||
                        { echo "FAILED(new sample.l.sum beside an old $name)"; return; }
                done
            fi
            echo reported
            ;;
        137) echo "FAILED(hung)" ;;
        *) echo "FAILED(exit $status)" ;;
    esac
}

# Every file below `dir` by its inode: a file replaced shows, even with the same bytes.
identities() {
    (cd "$1" && find . -type f -printf '%i %p\n' | sort)
}

# The verdict on one site run in `dir`: the clean run's site, or a message with its reason and
# the earlier site untouched.
judge_site() {
    local dir=$1 base=$2 status=$3 error=$4 call=$5
    local log
    for log in $site_logs; do
        cmp -s "$dir/$log" "$base/before/$log" || { echo "FAILED($log changed)"; return; }
    done
    case $status in
        0)
            diff -r -q -I "$site_date_line" "$dir" "$base/clean" >/dev/null ||
                { echo "FAILED(exit 0, other files)"; return; }
            echo survived
            ;;
        1)
            [[ $error == EINTR ]] && { echo "FAILED(EINTR not retried)"; return; }
            grep -Eq '^(Cannot (open|read|write) .|Input file .* is also output file .)' "$dir.err" ||
                { echo "FAILED(exit 1, no message)"; return; }
            # strace counts each thread's calls: an injected write fails the calling thread's
            # write of that number too, which may be the first part of its reason line.
            local prefix='linkstat: '
            [[ $call == write ]] && prefix='\(linkstat: \)\?'
            grep -q "^$prefix.*: \($(reason_of "$error")\|held by .*\)\$" "$dir.err" ||
                { echo "FAILED(exit 1, no reason line)"; return; }
            [[ -z $(find "$dir" -name '.*' ! -name . -print -quit) ]] ||
                { echo "FAILED(exit 1, a temporary left)"; return; }
            # Logs that cannot be opened are only listed: the site is then the run's own, whole.
            if ! grep -v '^linkstat: ' "$dir.err" | grep -qv '^Cannot open [^/]*\.log$'; then
                tail -c 8 "$dir/site/index.html" | grep -q '</html>' ||
                    { echo "FAILED(exit 1, index not whole)"; return; }
                echo reported
                return
            fi
            # Otherwise the index is the earlier one, and each page the earlier file or, when a
            # rename failed part-way, the clean run's.
            local was now page name
            was=$(grep ' ./site/index.html$' "$dir.identities")
            now=$(identities "$dir" | grep ' ./site/index.html$')
            [[ $was == "$now" ]] || { echo "FAILED(exit 1, the index replaced)"; return; }
            for page in "$dir"/site/*; do
                name=site/${page##*/}
                if ! identities "$dir" | grep -qxF "$(grep " ./$name\$" "$dir.identities")"; then
                    diff -q -I "$site_date_line" "$page" "$base/clean/$name" >/dev/null ||
                        { echo "FAILED(exit 1, $name neither old nor whole)"; return; }
                fi
            done
            [[ $(find "$dir" -type f | wc -l) == $(wc -l <"$dir.identities") ]] ||
                { echo "FAILED(exit 1, a file left)"; return; }
            echo reported
            ;;
        137) echo "FAILED(hung)" ;;
        *) echo "FAILED(exit $status)" ;;
    esac
}

# The call numbers of `call` that the program itself makes in a clean trace, spread evenly
# when there are more than max_calls.
own_numbers() {
    local trace=$1 call=$2
    awk -v call="$call" -v marker="$first_own_call" -v max="$max_calls" '
        { sub(/^[0-9]+ +/, "") }
        index($0, marker) == 1 { own = 1 }
        index($0, call "(") == 1 { n++; if (!own) loader = n }
        END {
            count = n - loader
            if (count <= 0) exit
            if (count <= max) { for (i = loader + 1; i <= n; i++) print i; exit }
            for (k = 0; k < max; k++) print loader + 1 + int(k * (count - 1) / (max - 1))
        }' "$trace"
}

scenarios="typed-fresh typed-over argument-fresh argument-over follow-over site-site"
mkdir -p "$work/run"
: >"$work/plan"
for scenario in $scenarios; do
    base=$work/$scenario
    setup_scenario "$base/before" "${scenario#*-}"
    cp -a "$base/before" "$base/clean"
    # "?" lets strace pass over a name that this machine's system calls do not have.
    traced=$(printf '?%s,' $file_calls)
    run_in "$base/clean" "${scenario%-*}" -o "$base/trace" -e "trace=${traced%,}" ||
        { echo "fault sweep: the clean $scenario run failed" >&2; exit 1; }
    rm -f "$base/clean.err"
    # The trace must list every call by the program itself.
    grep -qF "$first_own_call" "$base/trace" ||
        { echo "fault sweep: no '$first_own_call' in the trace" >&2; exit 1; }
    for call in $file_calls; do
        errors="EIO ENOSPC"
        [[ $call == read || $call == write ]] && errors="EIO ENOSPC EINTR"
        for number in $(own_numbers "$base/trace" "$call"); do
            for error in $errors; do
                echo "$scenario $call $number $error" >>"$work/plan"
            done
        done
    done
done

export -f try_one judge judge_site identities run_in reason_of
export work linkstat sample date_line site_date_line site_logs update_line
start=$SECONDS
xargs -P "$jobs" -L 1 bash -c 'try_one "$@"' _ <"$work/plan" >"$work/results"
elapsed=$((SECONDS - start))

tried=$(wc -l <"$work/results")
reported=$(grep -c '^reported ' "$work/results" || true)
survived=$(grep -c '^survived ' "$work/results" || true)
failed=$(grep -c '^FAILED' "$work/results" || true)
echo "fault sweep: $tried injections in ${elapsed} s: $reported reported (exit 1), $survived survived (exit 0, same bytes), $failed failed"
if ((failed > 0)); then
    grep '^FAILED' "$work/results" | head -40 >&2
    trap - EXIT
    echo "fault sweep: the failed runs are kept in $work/run" >&2
    exit 1
fi
