# shellcheck shell=bash
# Sourced by the install and package tests: one run of a program on the sample log, as a user makes
# it, so that two programs' runs can be compared byte for byte.

# run_sample DIR SAMPLE PROGRAM [EMULATOR WORDS...]: runs the program on a copy of SAMPLE in the
# fresh directory DIR, its console in DIR.out and DIR.err, and blanks the date of the run, which
# is the only thing two runs may differ in. Fails unless the program ends with status 0.
run_sample() {
    local dir=$1 sample=$2 status=0
    shift 2
    mkdir "$dir"
    cp "$sample" "$dir/sample.log"
    (cd "$dir" && "$@" sample.log >"$dir.out" 2>"$dir.err") || status=$?
    if [[ $status != 0 ]]; then
        echo "$* ended with status $status"
        return 1
    fi
    sed -i 's/^#\{0,1\}Summary date: .*$/DATE/' "$dir"/sample.l.*
}

# same_run DIR1 DIR2: whether two runs wrote the same files and the same console.
same_run() {
    diff -r "$1" "$2" && cmp "$1.out" "$2.out" && cmp "$1.err" "$2.err"
}
