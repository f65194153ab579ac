#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR), as a packager would, then runs the
# installed program on the sample log: it must write what the build tree's program writes, and
# need no shared C++ runtime.
set -euo pipefail
build=$1 built=$2 sample=$3
# A cross-built program runs under its emulator (words such as "qemu-s390x -L /usr/s390x-linux-gnu").
read -r -a emulator <<<"${4:-}"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

stage=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() {
    echo "install test: $*"
    exit 1
}

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr/local >/dev/null
installed=$stage/root/usr/local/bin/linkstat
expected_files=$'usr/local/bin/linkstat\nusr/local/share/man/man1/linkstat.1'
files=$(cd "$stage/root" && find . -type f | sed 's|^\./||' | sort)
[[ $files == "$expected_files" ]] || fail "installed files are"$'\n'"$files"
cmp -s "$stage/root/usr/local/share/man/man1/linkstat.1" "$root/docs/linkstat.1" ||
    fail "the installed man page differs from docs/linkstat.1"
# The installed program is the packaged one, with the C++ runtime linked in; a sanitizer build
# keeps the shared runtime that its tools expect.
sanitized() { grep -Eq '^LINKSTAT_(SANITIZE|SANITIZE_THREAD|FUZZ):BOOL=ON$' "$build/CMakeCache.txt"; }
if ! sanitized && readelf -h "$installed" >/dev/null 2>&1; then
    needed=$(readelf -d "$installed" | grep NEEDED || true)
    [[ $needed != *libstdc++* && $needed != *libgcc_s* ]] ||
        fail "the installed program loads the shared C++ runtime:"$'\n'"$needed"
    # Nor does it build the standard streams, which it never uses, at every start.
    symbols=$(readelf -Ws "$installed")
    [[ ! $symbols =~ _ZNSt8ios_base4InitC[12]Ev ]] ||
        fail "the installed program builds the standard streams at its start"
fi
[[ $("${emulator[@]}" "$installed" --version) == $("${emulator[@]}" "$built" --version) ]] ||
    fail "--version differs"

source "$root/tests/sample_run.sh"
for program in installed built; do
    run_sample "$stage/$program" "$sample" "${emulator[@]}" "${!program}" || fail "the run failed"
done
source "$root/tests/output_list.sh"
expected_outputs=$( (echo sample.log && run_outputs "$build" sample.l) | LC_ALL=C sort) ||
    fail "no list of outputs"
[[ $(ls "$stage/installed" | LC_ALL=C sort) == "$expected_outputs" ]] ||
    fail "not the outputs of the outputs table beside the log"
[[ -s $stage/installed.out && ! -s $stage/installed.err ]] || fail "unexpected console text"
same_run "$stage/built" "$stage/installed" || fail "the installed program wrote other files"
