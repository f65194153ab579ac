#!/usr/bin/env bash
# Builds linkstat and runs it on the bundled sample log in a scratch directory, as a user
# would: the log's name is typed at the prompt. Shows every file it wrote and, when gnuplot
# is installed, renders the seven plots to PNG beside them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target linkstat >/dev/null

run=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-sample-XXXXXX")
cp "$root/examples/sample.log" "$run/"
cd "$run"
echo "sample.log" | "$root/build/linkstat"
echo
echo "== files written in $run"
ls -l
for f in sample.l.sum sample.l.MY sample.l.HIS mysnrtpt.plt; do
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
