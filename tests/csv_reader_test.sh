#!/usr/bin/env bash
# Reads the --csv table with another program's CSV reader (Python's csv module): the header and
# every row must come out whole, with as many fields as the header, and the odd names as typed.
set -euo pipefail
program=$1 generate=$2
read -r -a emulator <<<"${3:-}"
command -v python3 >/dev/null || { echo "python3 is missing (apt-get install python3)"; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/linkstat-csv-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
names=(plain.log 'comma,name.log' 'quote"name.log' $'cr\rname.log' $'lf\nname.log' 'few.log')
# Each log of its own seed: logs of the same bytes would be passed over as duplicates.
seed=0
for name in "${names[@]}"; do
    seed=$((seed + 1))
    "${emulator[@]}" "$generate" --reports 500 --stations 3 --seed "$seed" >"$name"
done
head -c 300 plain.log >few.log
status=0
"${emulator[@]}" "$program" --csv "${names[@]}" missing.log >table.csv 2>/dev/null || status=$?
[[ $status == 1 ]] || { echo "exit status $status, not 1 (one log is missing)"; exit 1; }

python3 - table.csv "${names[@]}" missing.log <<'PY'
import csv, sys
with open(sys.argv[1], newline="", encoding="latin-1") as f:
    raw = f.read()
    f.seek(0)
    rows = list(csv.reader(f, strict=True))
names = sys.argv[2:]
header, body = rows[0], rows[1:]
problems = []
if header[:2] != ["log", "end"] or "status" not in header:
    problems.append("header %r" % header)
if len(body) != 2 * len(names):
    problems.append("%d rows for %d logs" % (len(body), len(names)))
for i, row in enumerate(body):
    if len(row) != len(header):
        problems.append("row %d has %d fields, the header %d" % (i + 1, len(row), len(header)))
    if i // 2 < len(names) and row[0] != names[i // 2]:
        problems.append("row %d names %r, not %r" % (i + 1, row[0], names[i // 2]))
if raw.count("\r\n") != len(rows) + sum(n.count("\r\n") for n in names) * 2:
    problems.append("not every line ends in CR LF")
statuses = [row[header.index("status")] for row in body]
if statuses != ["ok"] * 10 + ["not enough data"] * 2 + ["cannot open"] * 2:
    problems.append("statuses %r" % statuses)
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY
