#!/usr/bin/env bash
# Builds linkstat and runs it on a bundled sample log in a scratch directory, as a user would:
# the log's name is typed at the prompt, with --html for the report page. Shows every file it
# wrote and, when gnuplot is installed, renders the seven plots to PNG beside them.
#
#   bash examples/run_sample.sh [LOG]   (default examples/sample.log; examples/midnight.log
#                                        is a session from 23:30 to 00:32)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
log=$(cd "$(dirname "${1:-$root/examples/sample.log}")" && pwd)/$(basename "${1:-sample.log}")
name=$(basename "$log")
# The program's rule: all before the last dot when that is over eight characters, else eight.
stem=${name%.*}
if (( ${#stem} > 8 )); then base=$stem; else base=${name:0:8}; fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target linkstat >/dev/null

run=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-sample-XXXXXX")
cp "$log" "$run/"
cd "$run"
echo "$name" | "$root/build/linkstat" --html
echo
echo "== files written in $run"
ls -l
for f in "$base.sum" "$base.MY" "$base.HIS" mysnrtpt.plt; do
    echo
    echo "== $f (first lines; the files use CR LF line ends)"
    head -n 12 "$f" | tr -d '\r'
    echo
done

if command -v gnuplot >/dev/null; then
    for script in *.plt; do
        gnuplot -e "set terminal pngcairo size 900,500; set output '${script%.plt}.png'" "$script"
    done
    echo
    echo "== plots rendered:"
    ls -l ./*.png
else
    echo
    echo "(gnuplot is not installed: apt-get install gnuplot-nox to render the plots)"
fi
echo
echo "== the report page: open $run/$base.html in a browser"
