#!/usr/bin/env bash
# Times a site of ten years against the table of the same logs: 3,650 logs of 1,000 to 3,000
# reports of four far stations, one a day, at -j 8; the medians of five runs each, the index's
# size, the site's peak memory, and in headless Chromium the index's own marks (its first
# charts drawn, a change of far station drawn again), medians of five.
# usage: bench/site.sh [BUILD]   (BUILD defaults to build)
set -euo pipefail
build=${1:-build}
program=$(realpath "$build/linkstat") generate=$(realpath "$build/generate_log")
dir=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-site-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/logs"
calls=(G4ABC VK2DEF/P K9ZZZ W1XYZ)
for ((d = 0; d < 3650; d++)); do
    printf '%d %s %s\n' "$d" "$(date -u -d "2017-01-01 + $d days" +%Y-%m-%d)" "${calls[d % 4]}"
done | xargs -P 8 -L 1 bash -c '
    start=$(printf "%02d%02d10" $(( ($0 * 7) % 24 )) $(( $0 % 60 )))
    "'"$generate"'" --reports $(( 1000 + ($0 * 737) % 2001 )) --seed "$0" --start "$start" |
        sed "s#W1XYZ#$2#g" >"'"$dir"'/logs/station_$1.log"'
cd "$dir"
median() { sort -n | sed -n 3p; }
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
csv=$(for i in 1 2 3 4 5; do seconds "$program" -j 8 --csv logs; done | median)
site=$(for i in 1 2 3 4 5; do rm -rf site; seconds "$program" -j 8 --site site logs; done | median)
/usr/bin/time -o peak.txt -f %M "$program" -j 8 --site site logs >/dev/null 2>&1
peak=$(tail -1 peak.txt)
echo "logs: $(du -sh logs | cut -f1), 3650 of them"
echo "--csv -j 8: $csv s; --site -j 8: $site s ($(echo "scale=2; $site / $csv" | bc) x)"
echo "index.html: $(stat -c %s site/index.html) bytes; site peak memory: $peak KiB"
browser=$(command -v chromium-headless-shell || command -v chromium || true)
[[ -n $browser ]] || { echo "no headless Chromium: the page's marks are not measured"; exit 0; }
# The marks, read from the page after a change of far station, made right after the page's own
# script: under virtual time a later task's clock stands still.
python3 - site/index.html site/probe.html <<'PY'
import sys
page = open(sys.argv[1]).read()
probe = """<script>
  var far = document.getElementById("far-filter");
  far.value = far.options[1].value;
  far.dispatchEvent(new Event("change"));
</script>"""
at = page.rfind("</body>")
open(sys.argv[2], "w").write(page[:at] + probe + page[at:])
PY
sandbox=$([[ $(id -u) == 0 ]] && echo --no-sandbox || true)
for i in 1 2 3 4 5; do
    "$browser" --headless --disable-gpu $sandbox --user-data-dir="$dir/profile" \
        --window-size=1600,2000 --virtual-time-budget=10000 --dump-dom "file://$dir/site/probe.html" \
        2>/dev/null | grep -o '<body[^>]*>'
done >marks.txt
drawn=$(grep -o 'data-drawn-ms="[0-9.]*"' marks.txt | grep -o '[0-9.]*' | median)
redrawn=$(grep -o 'data-redrawn-ms="[0-9.]*"' marks.txt | grep -o '[0-9.]*' | median)
echo "index in Chromium: first charts drawn at $drawn ms; a far station drawn again in $redrawn ms"
