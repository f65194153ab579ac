# shellcheck shell=bash
# Sourced by the scripts that need the outputs' names (the fault sweep, the install test, the
# benchmark): they come from BUILD/output_names.txt, which the build writes from the outputs
# table, so that a new output reaches every script without being typed there.

# run_outputs BUILD BASE: the outputs of a run without options, one a line in table order, for
# a log whose base name is BASE.
run_outputs() {
    local list=$1/output_names.txt
    [[ -r $list ]] || { echo "$list is missing: build the output_names_file target" >&2; return 1; }
    awk -v base="$2" '$2 != "optional" {
        if (index($1, "BASE") == 1) $1 = base substr($1, 5)
        print $1
    }' "$list"
}
